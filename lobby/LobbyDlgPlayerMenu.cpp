// The main window's room side panel and speaker dialog (their creators, skins and end), the
// faces chosen in its face picker and the commands of its player menu.
#include <type_traits>

#include "lobby/LobbyDlg.h"
#include "lobby/PlayerMenuRules.h"
#include "lobby/RoomState.h"
#include "room/FaceDlg.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/SpeakerDlg.h"
#include "service/BagDlg.h"
#include "skin/MenuDlg.h"
#include "skin/MsgBoxCodes.h"

namespace {

// The chat line, menu and picker are held raw or owned, by their creators.
template <class P>
auto* RawOf(const P& p) {
    // The choice must be made at compile time: a raw pointer has no get(), and an owning pointer
    // cannot be returned as a raw one. The branch not taken is never instantiated for the type.
    if constexpr (std::is_pointer_v<P>) {
        return p;
    } else {
        return p.get();
    }
}

}  // namespace

// What the side panel asks of the main window.
class CLobbyDlg::RoomRightHost : public IRoomRightOwner {
  public:
    // Holds the lobby by reference, so the host must not outlive it; the lobby owns the host,
    // which keeps that true.
    explicit RoomRightHost(CLobbyDlg& lobby) : m_lobby(lobby) {}
    int64_t UserId() const override { return m_lobby.m_self.UserId(); }
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const override {
        return m_lobby.GetRoomPlayer(roomId, userId);
    }
    // A level alone is not enough: an expired membership keeps its level but counts as inactive.
    bool IsVipActive() const override { return m_lobby.m_vipLevel != 0 && !m_lobby.m_vipExpired; }
    CMenuDlg* PlayerMenu() const override { return RawOf(m_lobby.m_menuDlg); }
    CInputDlg* ChatLine() const override { return RawOf(m_lobby.m_inputDlg); }
    QWidget* FacePicker() const override { return RawOf(m_lobby.m_faceDlg); }
    void OpenSpeaker(int kind, int itemId) override {
        if (!m_lobby.m_speakerDlg) return;
        // Without a bag the count is 0, and the dialog still opens.
        const int owned = m_lobby.m_bagDlg ? m_lobby.m_bagDlg->GetPropCount(itemId) : 0;
        m_lobby.m_speakerDlg->Open(kind, owned);
    }

  private:
    CLobbyDlg& m_lobby;
};

// These deletes need the complete types. RoomRightHost is defined only in this file, so its owner
// in the class must destroy it through a deleter whose body is here.
void CLobbyDlg::PanelDeleter::operator()(CRoomRightWnd* panel) const { delete panel; }
void CLobbyDlg::PanelDeleter::operator()(CSpeakerDlg* dlg) const { delete dlg; }
void CLobbyDlg::PanelDeleter::operator()(RoomRightHost* host) const { delete host; }

void CLobbyDlg::CreateSpeakerDlg() {
    m_speakerDlg.reset(new CSpeakerDlg(this));
    m_speakerDlg->hide();
    // Room id 0 stands for not being in a room. The callbacks capture this, which holds because
    // the lobby owns the dialog.
    m_speakerDlg->SetCalls(SpeakerCalls{[this] { return IsInRoom() ? GetCurRoomId() : 0; },
                                        [this](int roomId, int kind, const std::string& text) {
                                            const int64_t id = m_self.UserId();
                                            // The 64-bit id is sent as two 32-bit halves, low half
                                            // first: 0x100000005 goes out as 5 and 1. The values
                                            // after these two are left to their defaults.
                                            RequestChatMsg(roomId, kind, m_self.base.nickname.Str(),
                                                           text, static_cast<int32_t>(id),
                                                           static_cast<int32_t>(id >> 32));
                                        },
                                        this});
    m_speakerDlg->BuildControls(m_skinFolder + "speaker\\");
}

void CLobbyDlg::CreateRoomRightWnd() {
    // The host comes first because the panel is given a raw pointer to it.
    m_roomRightHost.reset(new RoomRightHost(*this));
    m_roomRightWnd.reset(new CRoomRightWnd(m_roomRightHost.get(), this));
    m_roomRightWnd->setObjectName(QString::number(CRoomRightWnd::kWindowId));
    m_roomRightWnd->hide();
    m_roomRightWnd->BuildControls(m_skinFolder + "roomright\\");
    m_roomRightWnd->move(797, 192);
    // The room state's side panel unless a test put another.
    RoomViews views = Rooms().Views();
    // A panel already set in the views is kept; otherwise the changed copy of the views must be
    // handed back through SetViews to take effect.
    if (views.sidePanel == nullptr) {
        views.sidePanel = m_roomRightWnd.get();
        m_roomState->SetViews(views);
    }
}

void CLobbyDlg::ReloadRoomRightSkins(const std::string& skinFolder) {
    if (m_speakerDlg) m_speakerDlg->ReloadSkin(skinFolder + "speaker\\");
    if (m_roomRightWnd) m_roomRightWnd->ReloadSkin(skinFolder + "roomright\\");
}

void CLobbyDlg::DestroyRoomRightWnd() {
    // The room state holds a raw pointer to the panel, so it is cleared before the panel is
    // deleted. The comparison leaves a side panel set by someone else in place.
    if (m_roomState && m_roomState->Views().sidePanel == m_roomRightWnd.get()) {
        RoomViews views = m_roomState->Views();
        views.sidePanel = nullptr;
        m_roomState->SetViews(views);
    }
    // The panel goes before the host, since it holds a pointer to the host.
    m_roomRightWnd.reset();
    m_roomRightHost.reset();
    m_speakerDlg.reset();
}

// Inserts the face as a text code into the chat line, so face 12 becomes [:12]. With no chat line,
// or a hidden one, the choice is dropped.
void CLobbyDlg::OnFace(int face) {
    CInputDlg* line = RawOf(m_inputDlg);
    if (line == nullptr || line->isHidden()) return;
    line->InsertText("[:" + std::to_string(face) + "]");
}

void CLobbyDlg::OnPlayerMenu(int64_t target, int command) {
    // The commands need a room id, which comes from the side panel; a missing or hidden panel
    // therefore counts as not being in a room.
    if (!m_roomRightWnd || m_roomRightWnd->isHidden()) {
        ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "该功能只能在房间中使用");
        return;
    }
    const int room = m_roomRightWnd->RoomId();
    const int64_t self = m_self.UserId();
    // The rules are decided outside this class from both players' records in the room. The
    // answer's text and act are independent: either, both or neither may be set, and act 0 sends
    // nothing.
    const PlayerMenuAnswer answer = LobbyPlayerMenuAnswer(
        command, target == self, GetRoomPlayer(room, self), GetRoomPlayer(room, target));
    if (!answer.text.empty()) ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, answer.text);
    if (answer.act != 0) RequestPlayerAct(room, answer.act, target);
}

LRESULT CLobbyDlg::OnPlayerMenuMsg(LPARAM lParam) {
    if (lParam != 0) {
        // lParam carries the address of the sender's choice, which must stay alive for the
        // duration of the call. It is read here and not kept.
        const auto* choice = reinterpret_cast<const PlayerMenuChoice*>(lParam);
        OnPlayerMenu(choice->Context64(), choice->id);
    }
    return 0;
}
