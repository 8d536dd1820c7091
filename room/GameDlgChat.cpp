// CGameDlg: the chat lines it shows, its phrases' sounds and the seat bubbles.
#include <QStringList>

#include "room/BtnDlg.h"
#include "room/BubbleDlg.h"
#include "room/FaceDlg.h"
#include "room/GameChatDlg.h"
#include "room/GameChatRules.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "room/InputDlg.h"
#include "skin/RichEditCtrlEx.h"
#include "util/Path.h"
#include "util/SkinIni.h"

// Handles a received chat line in a fixed order: the pane, then the module for kind 12, then the
// phrase sound, and the bubble last, because the bubble is the step most often skipped by an early
// return.
void CGameDlg::OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                         int64_t senderId, int64_t /*secondId*/) {
    if (const auto line = ChatLineText(kind, name, text)) AddColoredLine(*line, kind);
    // Kind 12 ends here even when no module window exists, so it never reaches the sound or the
    // bubble.
    if (kind == 12) {
        if (m_gameWnd != nullptr) m_gameWnd->OnChatMsg(kind, text);
        return;
    }
    // The key becomes a folder name in the path, so IsSingleName has to accept it first. With
    // number 7 the file is 7.mp3 in the game's pun folder. This comes before the bubble option is
    // read, so the sound plays with bubbles switched off too.
    if (kind == 8 && IsSingleName(m_gamekey)) {
        PlaySound(ToFsPath(GetExeDir() + "games\\" + m_gamekey + "\\sound\\pun\\" +
                           std::to_string(number) + ".mp3"));
    }
    if (!ChatKindHasBubble(kind) || !m_owner.BubbleOption()) return;
    // An unknown id gives a default record rather than a null, so the seats can be read without a
    // check.
    const RoomPlayerInfo sender = m_owner.GetRoomPlayer(m_roomId, senderId);
    const RoomPlayerInfo self = m_owner.GetRoomPlayer(m_roomId, m_owner.UserId());
    const RoomInfo room = m_owner.GetRoomInfo(m_roomId);
    ShowBubble(BubblePosition(self.game.seatIndex, sender.game.seatIndex, sender.game.status,
                              room.playernum),
               text);
}

void CGameDlg::ShowBubble(int position, const std::string& text) {
    CBubbleDlg* bubble = Bubble(position);
    if (bubble == nullptr) return;
    bubble->SetText(text);
    // The anchor counts from the corner of geometry(), which leaves out the window frame. With
    // that corner at (300, 200), an anchor of (40, 60) puts the bubble at (340, 260).
    const QPoint at = geometry().topLeft() + BubbleAnchor(position);
    bubble->Show(true, at.x(), at.y());
}

// The map keeps ownership. The pointer is good only until the next BuildBubbles, which destroys
// the old bubbles, so don't store it.
CBubbleDlg* CGameDlg::Bubble(int position) const {
    const auto it = m_bubbles.find(position);
    return it != m_bubbles.end() ? it->second.get() : nullptr;
}

QPoint CGameDlg::BubbleAnchor(int position) const {
    const auto it = m_bubbleAnchors.find(position);
    return it != m_bubbleAnchors.end() ? it->second : QPoint();
}

// An entry's place in the skin's "bubbles" value is the position it serves: the first entry
// answers position 0, the second position 1. Reordering the entries in a skin therefore moves the
// bubbles to other seats.
void CGameDlg::BuildBubbles(const std::string& skinDir) {
    const std::string ini = skinDir + "config.ini";
    const COLORREF background = IniReadColor("bubble", "bkgcolor", ini);
    const COLORREF colour = IniReadColor("bubble", "textcolor", ini);
    const int alpha = IniReadInt("bubble", "alpha", ini);
    const std::vector<BubbleEntry> entries = ParseBubbles(IniReadString("bubble", "bubbles", ini));
    // Both maps are emptied together and refilled under the same keys. Without this, a skin with
    // fewer entries would keep bubbles and anchors of the previous one.
    m_bubbles.clear();
    m_bubbleAnchors.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const BubbleEntry& e = entries[i];
        auto bubble = std::make_unique<CBubbleDlg>(this);
        bubble->Init(skinDir, e.frame, background, colour, alpha, e.area.left, e.area.top,
                     e.area.right, e.area.bottom, m_owner.LobbySkinFolder() + "gif\\");
        m_bubbles[static_cast<int>(i)] = std::move(bubble);
        m_bubbleAnchors[static_cast<int>(i)] = QPoint(e.anchorX, e.anchorY);
    }
}

namespace {

std::string WaitLine(int seconds) {
    // The number goes in by text replacement, not printf, so the format must contain a literal
    // "%d" for the seconds to appear.
    return QString::fromUtf8(kChatWaitFormat).replace("%d", QString::number(seconds)).toStdString();
}
}  // namespace

void CGameDlg::OnChatInput(const std::string& text, int kind) {
    // The length is tested before the gate, so a line that is too long gets its message box
    // without the gate being asked.
    if (ChatTooLong(text)) {
        m_owner.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, kChatTooLongText);
        return;
    }
    // Pass returns 0 to let the line through; any other value is the wait in seconds. The notice
    // is added to this window's own pane and nothing is sent.
    if (const int wait = m_chatGate.Pass(m_owner.ChatInterval())) {
        AddColoredLine(WaitLine(wait), kChatWaitChannel);
        return;
    }
    const RoomPlayerInfo self = m_owner.GetRoomPlayer(m_roomId, m_owner.UserId());
    m_owner.RequestChatMsg(m_roomId, kind, self.nickname.Str(), m_owner.UserId(), 0, 0, text);
}

void CGameDlg::OnPhraseChosen(int kind, int number) {
    const RoomPlayerInfo self = m_owner.GetRoomPlayer(m_roomId, m_owner.UserId());
    const auto phrase = m_phrases.find(number);
    // A number that is not in the phrase list still goes out, with an empty text.
    const std::string text = phrase != m_phrases.end() ? phrase->second : std::string();
    // This is the same gate that typed lines pass, so a phrase and a typed line count against one
    // interval.
    if (const int wait = m_chatGate.Pass(m_owner.ChatInterval())) {
        AddColoredLine(WaitLine(wait), kChatWaitChannel);
        return;
    }
    m_owner.RequestChatMsg(m_roomId, kind, self.nickname.Str(), m_owner.UserId(), 0,
                           PhraseVoice(self.flag, number), text);
}

void CGameDlg::OnFace(int face) {
    if (!m_inputLine) return;
    // InsertText does not show the line, so a hidden one is toggled first. Face 5 is then appended
    // as "[:5]", or not at all if the whole code would not fit.
    if (m_inputLine->isHidden()) ToggleInputLine(false);
    m_inputLine->InsertText("[:" + std::to_string(face) + "]");
}

void CGameDlg::OnStripCommand(int id) {
    // In match rooms commands 1003 to 1005 do nothing; showing, hiding and clearing the chat pane
    // work in every room type.
    const bool tools = m_roomtype != ROOMTYPE_MATCH;
    switch (id) {
        case 1001:
        case 1002:
            if (m_chatPane) m_chatPane->setVisible(id == 1001);
            break;
        case 1003:
            if (tools) ToggleInputLine(false);
            break;
        case 1004:
            if (tools && m_strip) {
                const QRect strip = m_strip->frameGeometry();
                ShowPhraseList(strip.left(), strip.top() + strip.height() - 32);
            }
            break;
        case 1005:
            if (tools && m_facePicker && m_strip) {
                // The same button opens and closes the picker.
                if (m_facePicker->isVisible()) {
                    m_facePicker->hide();
                } else {
                    const QRect strip = m_strip->frameGeometry();
                    // The picker's right edge meets the strip's left edge and its bottom lies 30
                    // pixels above the strip's bottom. For a strip at (800, 600) of height 40 and
                    // a 300 by 200 picker, that is (500, 410).
                    m_facePicker->move(strip.left() - m_facePicker->width(),
                                       strip.top() + strip.height() - 30 - m_facePicker->height());
                    m_facePicker->show();
                }
            }
            break;
        case 1006:
            if (m_chatPane && m_chatPane->ChatView()) m_chatPane->ChatView()->Clear();
            break;
        default:
            break;
    }
}

void CGameDlg::OnPlayerMenu(int64_t target, int command) {
    constexpr int kFace = 1;
    // The action number sent with the request. It is separate from the menu's command for the same
    // thing, which is 5 below.
    constexpr int kKickAction = 2;
    const bool self = target == m_owner.UserId();
    auto box = [&](const char* text) {
        m_owner.ShowMsgBox(MsgBoxCode::Notice, kFace, MsgBoxButtons::Ok, text);
    };
    switch (command) {
        case 1:
            box(self ? "不能加自己为好友" : "该功能正在开发中，敬请期待");
            break;
        case 3:
            box(self ? "不能把自己加入黑名单" : "该功能正在开发中，敬请期待");
            break;
        case 5: {
            if (self) {
                box("不能把自己踢出桌子");
                break;
            }
            // The target's record is read at the click, not when the menu opened, so the decision
            // uses his present state. An empty string means the kick may be requested; otherwise
            // the string is the text to show.
            const std::string refusal =
                KickRefusal(m_owner.UserVipLevel(), m_owner.GetRoomPlayer(m_roomId, target));
            if (refusal.empty()) {
                m_owner.RequestPlayerAct(m_roomId, kKickAction, target);
            } else {
                m_owner.ShowMsgBox(MsgBoxCode::Notice, kFace, MsgBoxButtons::Ok, refusal);
            }
            break;
        }
        default:
            break;
    }
}
