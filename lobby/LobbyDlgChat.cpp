// The lobby's own chat line: where it shows and its lines; and the items used from the bag.
#include <QKeyEvent>
#include <QTimer>

#include "lobby/GameDlgView.h"
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyPropUse.h"
#include "lobby/RoomState.h"
#include "room/GameDlg.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/RoomWnd.h"
#include "room/SpeakerDlg.h"
#include "service/BagDlg.h"
#include "skin/MsgBoxCodes.h"
#include "util/ResourceCache.h"

namespace {

// The room's own line: a player's line in the room's chat view ("[%s]：%s"), which every
// player of the room sees when the game server relays it. The game windows keep theirs.
constexpr int kChatLineChannel = 1;
// The line under the room page: its left plus 15, its bottom less 26, 45 narrower, 25 high.
constexpr int kLineLeft = 15;
constexpr int kLineAbove = 26;
constexpr int kLineNarrower = 45;
constexpr int kLineHeight = 25;

}  // namespace

Rect CLobbyDlg::ChatLineRect() const {
    if (m_roomWnd == nullptr) return {};
    const QPoint page = m_roomWnd->mapToGlobal(QPoint(0, 0));
    const int left = page.x() + kLineLeft;
    const int top = page.y() + m_roomWnd->height() - kLineAbove;
    return Rect{left, top, left + m_roomWnd->width() - kLineNarrower, top + kLineHeight};
}

CGameDlg* CLobbyDlg::ShownGameWindow() const {
    if (!m_roomState) return nullptr;  // asked before any room: nothing to make for it
    for (IGameView* view : m_roomState->GetGameDlgs()) {
        auto* game = dynamic_cast<CGameDlgView*>(view);
        if (game != nullptr && game->Dlg().isVisible() && !game->Dlg().isMinimized()) {
            return &game->Dlg();
        }
    }
    return nullptr;
}

bool CLobbyDlg::ChatLineWanted() const {
    const bool mainScreen = isVisible() && !isMinimized() && !size().isEmpty();
    // A game window over the lobby has its own line: the lobby's would float on top of it.
    return mainScreen && m_inputDlg != nullptr && IsInRoom() && m_roomWnd->isVisible() &&
           m_roomRightWnd != nullptr && m_roomRightWnd->isVisible() && ShownGameWindow() == nullptr;
}

void CLobbyDlg::UpdateChatLine() {
    if (m_inputDlg == nullptr) return;
    if (!ChatLineWanted()) {
        // Its text waits for the room to show again; leaving the room empties it.
        if (m_inputDlg->isVisible()) m_inputDlg->hide();
        return;
    }
    if (m_inputDlg->isVisible()) {
        MoveAttachedWnds();
    } else {
        m_inputDlg->Show(true, kChatLineChannel, std::string(), ChatLineRect());
    }
}

void CLobbyDlg::ScheduleChatLineUpdate() {
    // After the change under way is over: the side panel shows before the table page does.
    if (m_chatLineUpdatePending) return;
    m_chatLineUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_chatLineUpdatePending = false;
        UpdateChatLine();
    });
}

void CLobbyDlg::WatchChatLineViews(const QObject* watched, QEvent::Type type) {
    const bool shown = type == QEvent::Show || type == QEvent::Hide;
    const bool state = shown || type == QEvent::WindowStateChange;
    if (!state || watched == nullptr) return;
    if ((watched == this) || (shown && (watched == m_roomWnd || watched == m_roomRightWnd.get())) ||
        IsGameWindow(watched)) {
        ScheduleChatLineUpdate();
    }
}

bool CLobbyDlg::IsGameWindow(const QObject* watched) const {
    if (!m_roomState || !watched->isWidgetType() ||
        !static_cast<const QWidget*>(watched)->isWindow()) {
        return false;
    }
    for (IGameView* view : m_roomState->GetGameDlgs()) {
        const auto* game = dynamic_cast<const CGameDlgView*>(view);
        if (game != nullptr && &game->Dlg() == watched) return true;
    }
    return false;
}

void CLobbyDlg::MoveAttachedWnds() {
    if (m_inputDlg != nullptr && m_inputDlg->isVisible()) {
        m_inputDlg->setGeometry(ChatLineRect().ToQRect());
    }
}

void CLobbyDlg::moveEvent(QMoveEvent* event) {
    CSkinWindow<QDialog>::moveEvent(event);
    MoveAttachedWnds();
}

void CLobbyDlg::SetChatClock(std::function<uint32_t()> seconds) {
    m_lobbyChatGate = CChatGate(std::move(seconds));
}

void CLobbyDlg::OnChatInput(const std::string& text, int kind) {
    // The limit counts the bytes the line takes on the wire (GBK).
    if (ChatTooLong(text)) {
        ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, kChatTooLongText);
        return;
    }
    const int roomId = IsInRoom() ? GetCurRoomId() : 0;
    if (const int wait = m_lobbyChatGate.Pass(m_chatInterval)) {
        if (m_roomRightWnd && m_roomRightWnd->HasChatView()) {
            const std::string line = QString::fromUtf8(kChatWaitFormat)
                                         .replace("%d", QString::number(wait))
                                         .toStdString();
            m_roomRightWnd->AppendChat(line, GetChannelColor(kChatWaitChannel));
        }
        return;
    }
    const int64_t userId = m_self.UserId();
    RequestChatMsg(roomId, kind, m_self.base.nickname.Str(), text, static_cast<int32_t>(userId),
                   static_cast<int32_t>(userId >> 32));
}

void CLobbyDlg::OnUseProp(int itemId) {
    const PropInfo prop = GetPropInfo(itemId);
    const bool inTableView = IsInRoom();
    switch (LobbyPropUseOf(itemId, prop.type, inTableView)) {
        case LobbyPropUse::kNone:
            return;
        case LobbyPropUse::kNeedRoom:
            ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "该道具只能在房间中使用");
            return;
        case LobbyPropUse::kNeedTable:
            ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "该道具只能在游戏桌面使用");
            return;
        case LobbyPropUse::kBigSpeaker:
        case LobbyPropUse::kSmallSpeaker:
            // The horn's editor, with the count of that horn in the bag.
            if (m_speakerDlg) {
                const int owned = m_bagDlg ? m_bagDlg->GetPropCount(itemId) : 0;
                m_speakerDlg->Open(itemId == 21 ? 3 : 4, owned);
            }
            return;
        case LobbyPropUse::kRoomUse:
            RequestRoomUseProp(GetCurRoomId(), itemId, m_self.areaId, m_self.userNumber);
            return;
        case LobbyPropUse::kLobbyUse:
            RequestLobbyUseProp(itemId, m_self.areaId, m_self.userNumber);
            return;
    }
}
