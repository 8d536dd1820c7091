// The lobby's own chat line and the items used from the bag.
#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyPropUse.h"

namespace {

constexpr int kNoticeCode = 3;
constexpr int kButtonOk = 1;

}  // namespace

void CLobbyDlg::SetChatClock(std::function<uint32_t()> seconds) {
    m_lobbyChatGate = CChatGate(std::move(seconds));
}

void CLobbyDlg::OnChatInput(const std::string& text, int kind) {
    // The limit counts the bytes the line takes on the wire (GBK).
    if (ChatTooLong(text)) {
        ShowMsgBox(kNoticeCode, 0, kButtonOk, kChatTooLongText);
        return;
    }
    const int roomId = IsInRoom() ? GetCurRoomId() : 0;
    if (const int wait = m_lobbyChatGate.Pass(m_chatInterval)) {
        // The waiting line belongs in the room side panel's chat view; without the panel the
        // line is only dropped.
        LogFormat(LOG_DEBUG, "CLobbyDlg::OnChatInput %d seconds to wait", wait);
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
            ShowMsgBox(kNoticeCode, 1, kButtonOk, "该道具只能在房间中使用");
            return;
        case LobbyPropUse::kNeedTable:
            ShowMsgBox(kNoticeCode, 1, kButtonOk, "该道具只能在游戏桌面使用");
            return;
        case LobbyPropUse::kBigSpeaker:
        case LobbyPropUse::kSmallSpeaker:
            // The speaker dialog opens here once it exists.
            LogFormat(LOG_INFO, "CLobbyDlg::OnUseProp %d: no speaker dialog", itemId);
            return;
        case LobbyPropUse::kRoomUse:
            RequestRoomUseProp(GetCurRoomId(), itemId, m_self.areaId, m_self.userNumber);
            return;
        case LobbyPropUse::kLobbyUse:
            RequestLobbyUseProp(itemId, m_self.areaId, m_self.userNumber);
            return;
    }
}
