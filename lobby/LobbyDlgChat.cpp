// The lobby's own chat line and the items used from the bag.
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyPropUse.h"
#include "room/RoomRightWnd.h"
#include "room/SpeakerDlg.h"
#include "service/BagDlg.h"
#include "util/ResourceCache.h"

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
            ShowMsgBox(kNoticeCode, 1, kButtonOk, "该道具只能在房间中使用");
            return;
        case LobbyPropUse::kNeedTable:
            ShowMsgBox(kNoticeCode, 1, kButtonOk, "该道具只能在游戏桌面使用");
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
