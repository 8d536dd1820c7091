// The sign-up server's matches, chat lines, item actions and loot notices.
#include <algorithm>

#include "base/LogThread.h"
#include "lobby/RoomState.h"
#include "room/GameModule.h"
#include "skin/MsgBoxCodes.h"
#include "util/ResourceCache.h"

namespace {

// Keeps the stored matches in step with the sign-up server and hands chat, item and loot messages
// to the windows they concern. A match record starts as a copy of the record stored under its item
// id, takes the state the message carries, and is filed twice: in the room store under its own id
// and in the item's match list. The two must change together, which DropMatches does for a whole
// item. Afterwards the match page is reloaded when matches came or went, or only refreshed when
// values changed. The other messages reach game windows through GetGameDlg, and the side panel
// when it has a chat view.
int64_t MakeUserId(int32_t high, int32_t low) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint32_t>(low));
}

// The match state an entry carries.
void TakeMatchState(RoomInfo& record, const MatchEntry& entry) {
    // Only the changing values are taken over; ids, names and the sign-up flag stay as the record
    // has them. The entry's value5 is not stored, as it serves only as the show flags for
    // ShowsMatch.
    record.signups = entry.value1;
    record.online = entry.value2;
    record.status = entry.status;
    record.lefttime = entry.value3;
    record.starttime = entry.value4;
}

bool InIdList(const MatchIdList& ids, int32_t id) {
    // The count comes with the message, so it is held within the array: -3 becomes 0 and finds
    // nothing, and a count above kMaxIds stops at the array's end.
    const int count = std::clamp<int>(ids.count, 0, MatchIdList::kMaxIds);
    return std::find(ids.ids, ids.ids + count, id) != ids.ids + count;
}

constexpr int kChatChannelTable = 7;

}  // namespace

// Each status has its own bit, and a sign-up overrides the bit for status 2 only. With showFlags
// 5, statuses 1 and 3 are kept, and status 2 only if the user has signed up.
bool CRoomState::ShowsMatch(int status, int showFlags, bool signedUp) {
    switch (status) {
        case 1:
            return (showFlags & 1) != 0;
        case 2:
            return (showFlags & 2) != 0 || signedUp;
        case 3:
            return (showFlags & 4) != 0;
        default:
            return false;
    }
}

void CRoomState::DropMatches(int itemId) {
    // The list is the only source of the ids here, so the records go first and the list is cleared
    // last.
    for (int32_t matchId : m_rooms.GetMatchList(itemId)) m_rooms.RemoveRoomInfo(matchId);
    m_rooms.ClearMatchList(itemId);
}

// For matches that were added or removed; RefreshMatchList serves when only the values of the
// listed ones changed.
void CRoomState::ReloadMatchList() {
    if (m_views.roomPages != nullptr && m_views.roomPages->HasMatchList()) {
        m_views.roomPages->LoadMatches();
    }
}

void CRoomState::RefreshMatchList() {
    if (m_views.roomPages != nullptr && m_views.roomPages->HasMatchList()) {
        m_views.roomPages->RefreshStatus();
    }
}

void CRoomState::OnMSGSSMATCHLIST(int itemId, const MatchList& list, const MatchIdList& ids) {
    // The message replaces the item's matches as a whole, so one that is no longer named
    // disappears.
    DropMatches(itemId);
    const int count = std::clamp<int>(list.count, 0, MatchList::kMaxMatches);
    for (int i = 0; i < count; ++i) {
        const MatchEntry& entry = list.matches[i];
        // The item's own record serves as the template; the copy then gets the match's id and
        // state.
        RoomInfo record = m_rooms.GetRoomInfo(entry.itemId);
        record.roomid = entry.roomId;
        TakeMatchState(record, entry);
        // Set before the show rule is asked, because a signed-up match of status 2 is kept even
        // without its bit.
        record.bsignup = InIdList(ids, entry.roomId);
        if (!ShowsMatch(entry.status, entry.value5, record.bsignup)) continue;
        m_rooms.AddRoomInfo(entry.roomId, record);
        m_rooms.AddMatchId(entry.itemId, entry.roomId);
    }
    if (m_views.roomPages != nullptr) m_views.roomPages->ShowPage(2, GameClassInfo{}, RoomInfo{});
}

void CRoomState::OnMSGSSMATCHSTATUS(const MatchList& list) {
    bool changed = false;
    const int count = std::clamp<int>(list.count, 0, MatchList::kMaxMatches);
    for (int i = 0; i < count; ++i) {
        const MatchEntry& entry = list.matches[i];
        LogFormat(LOG_DEBUG, "CLobbyDlg::OnMSGSSMATCHSTATUS itemid = %d, roomid = %d, status = %d",
                  entry.itemId, entry.roomId, entry.status);
        if (m_rooms.HasRoom(entry.roomId)) {
            RoomInfo record = m_rooms.GetRoomInfo(entry.roomId);
            TakeMatchState(record, entry);
            // An item of matchtype 0 shows one match at a time and skips the show rule; the other
            // types are kept or dropped by it.
            if (record.matchtype == 0) {
                UpdateRoomInfo(entry.roomId, record);
                if (record.status == 3) {
                    m_rooms.RemoveMatchId(record.itemid, record.roomid);
                    RoomInfo next = record;
                    // At status 3 the next match takes the place at once under a made-up id: item
                    // 42 files it as 100042, open for sign-up at status 1. When the server names
                    // the real match, that id is not in the store, so the branch for unknown
                    // matches below replaces this one.
                    next.roomid = record.itemid + kNextMatchOffset;
                    next.status = 1;
                    next.bsignup = false;
                    m_rooms.AddMatchId(record.itemid, next.roomid);
                    m_rooms.AddRoomInfo(next.roomid, next);
                    changed = true;
                }
            } else if (ShowsMatch(entry.status, entry.value5, record.bsignup)) {
                UpdateRoomInfo(entry.roomId, record);
            } else {
                m_rooms.RemoveRoomInfo(entry.roomId);
                m_rooms.RemoveMatchId(record.itemid, record.roomid);
                changed = true;
            }
            continue;
        }
        // The match is unknown, so the record is again the item's template.
        RoomInfo record = m_rooms.GetRoomInfo(entry.itemId);
        if (record.matchtype == 0) {
            record.roomid = entry.roomId;
            record.status = 1;
            // Clears the earlier match or the one filed under the made-up id, so that the new
            // match is the only one in the item's list.
            DropMatches(entry.itemId);
            m_rooms.AddRoomInfo(entry.roomId, record);
            m_rooms.AddMatchId(entry.itemId, entry.roomId);
            // Here an item may list several matches, so the new one joins the others; an unknown
            // match of any other status is ignored.
            changed = true;
        } else if (entry.status == 1 || entry.status == 2) {
            record.itemid = entry.itemId;
            record.roomid = entry.roomId;
            TakeMatchState(record, entry);
            m_rooms.AddRoomInfo(entry.roomId, record);
            m_rooms.AddMatchId(entry.itemId, entry.roomId);
            changed = true;
        }
    }
    // The page is updated once after the whole message, not for each entry; a single added or
    // removed match calls for the reload.
    if (changed) {
        ReloadMatchList();
    } else {
        RefreshMatchList();
    }
}

void CRoomState::OnMSGSSSIGNUPNUMBER(const SignUpNumberList& list) {
    const int count = std::clamp<int>(list.count, 0, SignUpNumberList::kMaxEntries);
    for (int i = 0; i < count; ++i) {
        const SignUpNumberEntry& entry = list.entries[i];
        LogFormat(LOG_DEBUG, "CLobbyDlg::OnMSGSSSIGNUPNUMBER itemid = %d, roomid = %d, number = %d",
                  entry.itemId, entry.roomId, entry.number);
        // Numbers for matches that were not kept are skipped; storing them would create records
        // without a name or type.
        if (!m_rooms.HasRoom(entry.roomId)) continue;
        RoomInfo record = m_rooms.GetRoomInfo(entry.roomId);
        record.signups = entry.number;
        UpdateRoomInfo(entry.roomId, record);
    }
    RefreshMatchList();
}

// Connects to the match's game server only when the match is stored, the user has signed up for it
// and no client for it exists yet; otherwise the message is only logged.
void CRoomState::OnMSGSSJOINMS(int matchId) {
    const RoomInfo record = m_rooms.GetRoomInfo(matchId);
    if (record.roomid == 0) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMSGSSJOINMS 没有对应的比赛 matchid = %d", matchId);
    } else if (!record.bsignup) {
        LogFormat(LOG_ERROR,
                  "CLobbyDlg::OnMSGSSJOINMS 比赛状态不对 matchid = %d, bsignup = %d, lefttime = %d",
                  matchId, 0, record.lefttime);
    } else if (m_host.HasGameClient(matchId)) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMSGSSJOINMS 该比赛已经存在 matchid = %d", matchId);
    } else {
        ReconnectGameSvr(matchId);
    }
}

// The prefix tells which request failed and the code tells why: a withdrawal refused with 112111
// reads "退赛失败，未报名".
std::string CRoomState::MatchIOText(int result, bool signUp, int roomtype) {
    const std::string prefix = signUp ? "报名失败，" : "退赛失败，";
    switch (result) {
        case 100005:
            return prefix + "不在IP白名单列表中";
        case 112100:
            return prefix + "报名人数满";
        case 112101:
            return prefix + "已经报名";
        case 112102:
            return prefix + "报名准备中";
        case 112103:
            return prefix + "报名已结束";
        case 112104:
            return prefix + "报名费不够";
        case 112105:
            return prefix + "您的财富大于报名费限制";
        case 112106:
            return prefix + "报名条件失败";
        case 112110:
            return prefix + "不允许退赛";
        case 112111:
            return prefix + "未报名";
        case 113005:
            return prefix + (roomtype == ROOMTYPE_MATCH ? "不合法的比赛" : "不合法的房间");
        case 113006:
            return prefix + "请先退出财富房间再试";
        default:
            return prefix + "其他错误";
    }
}

// The four values are the item id, the match id, the direction (not 0 for a sign-up) and the
// result, where 0 is success.
void CRoomState::OnMSGSSRESMATCHIO(const MatchIOResult& answer) {
    const int itemId = answer.value[0];
    const int matchId = answer.value[1];
    const bool signUp = answer.value[2] != 0;
    const int result = answer.value[3];
    // Begins as the item's template, so that an unknown match still has a room type for the
    // refusal text.
    RoomInfo record = m_rooms.GetRoomInfo(itemId);
    // Only a stored match takes the answer's flag: an unknown match of a template that makes
    // no match of its own writes nothing, least of all into the template.
    bool stored = true;
    if (m_rooms.HasRoom(matchId)) {
        record = m_rooms.GetRoomInfo(matchId);
    } else if (record.matchtype == 0) {
        record.roomid = matchId;
        record.status = 1;
        DropMatches(itemId);
        m_rooms.AddRoomInfo(matchId, record);
        m_rooms.AddMatchId(itemId, matchId);
        ReloadMatchList();
    } else {
        stored = false;
    }
    std::string text;
    if (result == 0) {
        text = signUp ? "报名成功" : "退赛成功";
        record.bsignup = signUp;
        // The user is out of the match, so its client and window go too; the match page stays
        // where it is.
        if (!signUp) CloseGameRoom(matchId);
    } else {
        record.bsignup = !signUp;
        text = MatchIOText(result, signUp, record.roomtype);
    }
    if (stored) UpdateRoomInfo(record.roomid, record);
    RefreshMatchList();
    m_host.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, text);
    LogFormat(LOG_DEBUG, "%s reason = %d， roomid = %d", text.c_str(), result, matchId);
}

void CRoomState::OnMSGCHAT(int roomId, const ChatInfo& line) {
    std::string text = line.text.Str();
    // Masks the text in place, so the game windows, the side panel and the notice line below all
    // get the masked words.
    m_host.FilterWords(text);
    const std::string sender = line.sender.Str();
    // The high half comes second in this message, unlike in the item messages, where it comes
    // first. Halves 1 and 2 make 4294967298. Both halves are widened as unsigned, so a low half of
    // -1 does not spill into the high one.
    const int64_t senderId = MakeUserId(line.value2, line.value1);
    const int64_t secondId = MakeUserId(line.value4, line.value3);
    const int kind = line.kind;
    // By room id: a window may go while the line is handed round.
    const std::vector<int> rooms =
        kind >= 0 && kind <= 3 ? GameDlgRooms() : std::vector<int>{roomId};
    // Kinds 0 to 3 go to every open game window, any other kind only to the window of the room it
    // came from. Each window is looked up again just before use, as the list holds ids and not
    // pointers.
    for (int room : rooms) {
        if (IGameView* dlg = GetGameDlg(room)) {
            dlg->OnChatMsg(kind, sender, line.value5, text, senderId, secondId);
        }
    }
    IRoomSidePanel* panel = m_views.sidePanel;
    if (panel != nullptr && panel->HasChatView() && kind >= 0 && kind <= 5) {
        std::string shown;
        switch (kind) {
            case 0:
            case 2:
                shown = "[系统]：" + text;
                break;
            case 3:
                shown = "[大喇叭][" + sender + "]：" + text;
                break;
            case 4:
                shown = "[小喇叭][" + sender + "]：" + text;
                break;
            // Kinds 1 and 5 come here: plain lines with the sender's name and no label.
            default:
                shown = "[" + sender + "]：" + text;
                break;
        }
        panel->AppendChat(shown, GetChannelColor(kind));
    }
    if (kind == 2 && m_views.lobby != nullptr && m_views.lobby->HasNoticeLine()) {
        m_views.lobby->SetNoticeOnce(text);
    }
}

void CRoomState::OnMSGREFRESHPLAYERITEM(int roomId, const PropActInfo& act) {
    const int64_t acting = MakeUserId(act.value[0], act.value[1]);
    const int item = act.value[2];
    const int action = act.value[3];
    const int count = act.value[4];
    const int64_t target = MakeUserId(act.value[5], act.value[6]);
    const int64_t user = m_host.UserId();
    ILobbyPanels* lobby = m_views.lobby;
    // Without a bag only the counting is skipped; the message box and the effect at the table
    // still happen.
    const bool bag = lobby != nullptr && lobby->HasBag();
    switch (action) {
        case 0:
        case 3:
            if (acting == user && bag) lobby->AddProp(item, count);
            return;
        case 1:
            if (acting == user) {
                if (bag) lobby->SubProp(item, count);
                if (item == kResetCard) {
                    m_host.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok,
                                      "负分清零卡使用成功");
                }
            }
            // Runs for any player's use, not just the user's own, since the others at the table
            // see it too. The reset card, 23, lies outside the range and has no effect there.
            if (item >= 1 && item <= 20) ItemEffect(roomId, act);
            return;
        case 2:
            // The item passes from the acting player to the target, so the user's bag loses or
            // gains by the side he is on.
            if (acting == user) {
                if (bag) lobby->SubProp(item, count);
            } else if (target == user && bag) {
                lobby->AddProp(item, count);
            }
            return;
        default:
            return;
    }
}

void CRoomState::ItemEffect(int roomId, const PropActInfo& act) {
    IGameView* dlg = GetGameDlg(roomId);
    // Without the inner game window nothing is done at all, not even the chat line or the sound.
    if (dlg == nullptr || dlg->GameWnd() == nullptr) return;
    const int64_t actingId = MakeUserId(act.value[0], act.value[1]);
    const int64_t targetId = MakeUserId(act.value[5], act.value[6]);
    const std::string from = "[" + GetRoomPlayer(roomId, actingId).nickname.Str() + "]";
    const std::string to = "[" + GetRoomPlayer(roomId, targetId).nickname.Str() + "]";
    const int item = act.value[2];
    std::string line;
    switch (item) {
        case 1:
            line = from + "向" + to + "献上了一束鲜花";
            break;
        case 2:
            line = from + "向" + to + "扔了一个臭鸡蛋";
            break;
        case 3:
            line = from + "向" + to + "送出一个飞吻";
            break;
        case 4:
            line = from + "抽了一下美女屁屁，传出了惨烈的叫声";
            break;
        case 5:
            line = from + "向在座各位展示出土豪金手机";
            break;
        case 6:
            line = from + "燃放了美丽的烟花";
            break;
        case 7:
            line = from + "对" + to + "使用了魔法猪头";
            break;
        default:
            break;
    }
    // Items 8 to 20 have no sentence of their own, so no line is added, but the game window is
    // told and the sound is played all the same.
    if (!line.empty()) dlg->AddColoredLine(kChatChannelTable, line);
    dlg->GameWnd()->OnPropUsed(actingId, targetId, item);
    dlg->PlaySound(dlg->SkinFolder() + "..\\..\\prop\\" + std::to_string(item) + ".mp3");
}

void CRoomState::OnMSGSYSLOOTITEM(const LootItemInfo& notice) {
    IGameView* dlg = GetGameDlg(notice.roomId);
    // The room's window decides for the side panel as well: without it the notice is not shown
    // anywhere.
    if (dlg == nullptr) return;
    const std::string text = notice.text.Str();
    if (IRoomSidePanel* panel = m_views.sidePanel; panel != nullptr && panel->HasChatView()) {
        panel->AppendChat("[系统]：" + text, GetChannelColor(0));
    }
    dlg->AddColoredLine(0, text);
    if (dlg->GameWnd() != nullptr) dlg->GameWnd()->OnSystemLoot();
}
