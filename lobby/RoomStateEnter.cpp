// Entering and leaving rooms, and the game server's answers to the room requests.
#include "base/LogThread.h"
#include "lobby/RoomState.h"
#include "room/GameModule.h"
#include "skin/MsgBoxCodes.h"
#include "util/Path.h"
#include "util/ResourceCache.h"

namespace {

// Turns the game server's answers into opened and closed rooms. OnRoomResult starts from an
// answer: an accepted entry leads to EnterRoom for a table room or straight to OpenGameDlg for a
// match room, while a refused one tells the player and closes what was being opened. EnterRoom
// prepares the lobby's panels and then calls OpenGameDlg too, which files the window in
// m_gameDlgs. The closing paths here meet in CloseRoom, which CloseRoomWnd and CloseGameRoom call
// with m_roomLock held. BeginEntry and EntryTimedOut share m_entering, where a number for each
// attempt keeps an old timeout from ending a newer entry.
constexpr int MSGGSCLIENTENTER_ID = 13010;
constexpr int MSGPLAYERCHANGESEAT_ID = 13080;
constexpr int MSGPLAYERACT_ID = 13110;
constexpr int MSGGSGAMEREADY_ID = 13130;
constexpr int MSGTABLELIST_ID = 13050;
constexpr int MSGPLAYERLIST_ID = 13060;
// Tested before the text functions are asked: neither EnterResultText nor SeatResultText has a
// case for it, so without the test the player would read the default text with the bare number.
constexpr int kNoGold = 113016;

void LogReason(const std::string& text, int result) {
    LogFormat(LOG_DEBUG, "%s reason = %d", text.c_str(), result);
}

}  // namespace

// Each view is tested on its own because it may be absent; the preferences are sent even when no
// view is set.
void CRoomState::EnterRoom(int roomId) {
    const RoomInfo room = m_rooms.GetRoomInfo(roomId);
    if (m_views.lobby != nullptr) m_views.lobby->ShowWebPanels(false);
    // The side panel is what is used here, so it is the side panel that is asked for.
    if (IRoomSidePanel* panel = m_views.sidePanel) {
        panel->SetRoomId(roomId);
        panel->ShowPanel();
        if (panel->HasChatView()) panel->AppendChat(room.welcome, GetChannelColor(0));
    }
    if (m_views.roomPages != nullptr) m_views.roomPages->ShowPage(3, GameClassInfo{}, room);
    m_host.RequestRoomSet(roomId, m_preferences);
    OpenGameDlg(roomId);
}

// Leaves quietly when there is no window and none could be made. A table room's window is only
// made here; it is not shown.
void CRoomState::OpenGameDlg(int roomId) {
    const RoomInfo room = m_rooms.GetRoomInfo(roomId);
    IGameView* dlg = GetGameDlg(roomId);
    // A room has one game window: entering it again uses the one it has.
    if (dlg == nullptr && m_views.gameViews != nullptr) {
        const std::string skin = GetExeDir() + "games\\" + room.gamekey + "\\dlg\\";
        std::unique_ptr<IGameView> made =
            m_views.gameViews->CreateGameView(room, skin, room.gamename + " - " + room.roomname);
        // The raw pointer is taken before the move, which empties made but leaves the window
        // itself where it is. A failed creation is not filed, so no empty entry gets into the map
        // here.
        dlg = made.get();
        if (made) m_gameDlgs[roomId] = std::move(made);
    }
    if (dlg == nullptr) return;
    if (room.roomtype == ROOMTYPE_MATCH) {
        dlg->ShowGameWindow();
        if (dlg->GameWnd() != nullptr) dlg->GameWnd()->EnterTable(0, 0, false);
    }
}

// Takes no lock itself, so a new caller must hold m_roomLock as the two present ones do. Ending
// the entry means that a timeout still due for it finds nothing to do. The room's record in
// m_rooms is left alone.
void CRoomState::CloseRoom(int roomId) {
    EndEntry(roomId);
    m_players.erase(roomId);
    m_host.CloseGameClient(roomId);
    const auto found = m_gameDlgs.find(roomId);
    if (found == m_gameDlgs.end()) return;
    // Out of the map first: the window's destruction may call back into the room state.
    std::unique_ptr<IGameView> dlg = std::move(found->second);
    m_gameDlgs.erase(found);
    // The window is destroyed while the caller still holds m_roomLock; as that lock is recursive,
    // a callback on this thread may close a room again without blocking itself.
    dlg.reset();
}

// The way out of a table room: it takes back what EnterRoom showed in the side panel, the lobby
// and the pages, then drops the room.
void CRoomState::CloseRoomWnd(int roomId) {
    std::lock_guard lock(m_roomLock);
    if (IRoomSidePanel* panel = m_views.sidePanel) {
        panel->SetRoomId(0);
        panel->HidePanel();
        panel->ClearPlayers();
        panel->ClearChat();
    }
    if (m_views.lobby != nullptr) {
        m_views.lobby->ShowWebPanels(true);
        m_views.lobby->ResetChatLine();
    }
    if (IRoomPages* pages = m_views.roomPages) {
        const int page = pages->CurrentPage();
        // Page 3 is the one EnterRoom opens and page 2 the one OnMSGSSMATCHLIST opens; a player
        // who has gone to another page stays there.
        if (page == 3 || page == 2) pages->ShowPage(1, GameClassInfo{}, RoomInfo{});
    }
    CloseRoom(roomId);
}

// The way out of a match room: OpenGameDlg changed no panel or page for it, so none is put back.
void CRoomState::CloseGameRoom(int roomId) {
    std::lock_guard lock(m_roomLock);
    CloseRoom(roomId);
}

void CRoomState::ReconnectGameSvr(int roomId) {
    // While the wait window is up the call is dropped, not kept for later.
    if (m_host.IsWaitVisible()) return;
    m_host.ReconnectGameClient(roomId);
}

// The requests go out before the close, because closing takes away the client they are sent
// through. For a signed-up match, flags 7 withdraw, send player act 0 and then close. In other
// room types flag 4 has no effect.
void CRoomState::OnLeaveRoom(int roomId, int flags) {
    const RoomInfo room = m_rooms.GetRoomInfo(roomId);
    if (room.roomtype == ROOMTYPE_MATCH) {
        // Flag 4 signs up or withdraws by the stored flag; leaving (with 1) always withdraws.
        if ((flags & 4) != 0) m_host.RequestMatchIO(roomId, (flags & 1) == 0 && !room.bsignup);
        if ((flags & 2) != 0) m_host.RequestPlayerAct(roomId, 0, 0);
        if ((flags & 1) != 0) CloseGameRoom(roomId);
        return;
    }
    if ((flags & 2) != 0) m_host.RequestPlayerAct(roomId, 0, 0);
    if ((flags & 1) != 0) CloseRoomWnd(roomId);
}

int CRoomState::BeginEntry(int roomId) {
    // Entering the same room again overwrites the number: after attempts 1 and 2, a timeout for
    // attempt 1 finds 2 and returns.
    m_entering[roomId] = ++m_entryAttempts;
    return m_entryAttempts;
}

void CRoomState::EntryTimedOut(int roomId, int attempt) {
    const auto entering = m_entering.find(roomId);
    if (entering == m_entering.end() || entering->second != attempt) return;
    // Erased before the box is shown, so that IsEntering already says no to anything that asks in
    // the meantime.
    m_entering.erase(entering);
    const int roomtype = RoomType(roomId);
    LogFormat(LOG_WARN, "CLobbyDlg::EnterRoom no answer of the game server, roomid = %d", roomId);
    m_host.HideWait();
    m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kNoEntryText);
    if (roomtype == ROOMTYPE_MATCH) {
        CloseGameRoom(roomId);
    } else {
        CloseRoomWnd(roomId);
    }
}

void CRoomState::OnRoomInfo() {
    if (m_views.roomPages != nullptr) m_views.roomPages->ShowPage(1, GameClassInfo{}, RoomInfo{});
}

std::string CRoomState::EnterResultText(int result, int roomtype, const std::string& otherRoom) {
    switch (result) {
        case 113000:
            return "账号验证失败";
        case 113001:
            return "您不在房间白名单列表中";
        case 113002:
            return "获取游戏信息失败";
        case 113003:
            return "获取个人信息失败";
        case 113005:
            return roomtype == ROOMTYPE_NOTABLE || roomtype == ROOMTYPE_TABLE ? "不合法的房间"
                                                                              : "比赛不存在";
        case 113004:
            return "房间人满";
        case 113006:
            return "已经在<" + otherRoom + ">房间中";
        case 113041:
            return "帐号在其他地方登录\n请注意保护您的密码";
        case 113022:
            return "本桌其他玩家限制不与IP相同玩家一起游戏";
        case 113023:
            return "本桌限制相同IP玩家不能一起游戏";
        case 113024:
            return "本房间限制相同IP玩家不能一起游戏";
        case 113015:
            return "会员条件不满足";
        case 113017:
            return "积分条件不满足";
        case 113060:
            return "金币不足";
        case 100007:
            return "进入房间失败，密码错误";
        default:
            return "进入房间失败，reason = " + std::to_string(result);
    }
}

std::string CRoomState::SeatResultText(int result, int value3) {
    switch (result) {
        case 113032:
            return "您旁观的玩家离开";
        case 113019:
            return "您在" + std::to_string(value3) + "秒内没准备，系统重新配桌";
        case 113010:
            return "坐下失败，用户状态不合法";
        case 113042:
            return "您处于游戏托管中，请等待游戏结束";
        case 113018:
            return "您被系统强制托管";
        case 113011:
            return "请求的座位不合法";
        case 113012:
            return "座位已经有人了";
        case 113013:
            return "密码不正确";
        case 113022:
        case 113023:
        case 113024:
            // The room type passed here is arbitrary, since these three codes have one text for
            // every type.
            return EnterResultText(result, ROOMTYPE_TABLE, {});
        case 113015:
            return "需要会员玩家";
        case 113017:
            return "积分条件不满足";
        case 113030:
            return "该桌不支持旁观";
        case 113031:
            return "旁观不合法";
        case 113080:
            return "桌子异常站起";
        case 113090:
            return "桌子结算异常站起";
        case 113020:
            return "游戏已开始";
        case 113021:
            return "未找到合适位置";
        default:
            return "坐下失败，未知错误 reason = " + std::to_string(result);
    }
}

// The same number can mean something else for another request: 113001 is a missing whitelist entry
// in EnterResultText but a missing player here. A code must therefore be read together with its
// request id.
std::string CRoomState::ReadyResultText(int result) {
    switch (result) {
        case 113001:
            return "不在玩家列表中";
        case 113043:
            return "被强制离开";
        case 113080:
            return "游戏桌子异常";
        default:
            return "其他错误 reason = " + std::to_string(result);
    }
}

bool CRoomState::OnRoomResult(int roomId, const ResultInfo& result) {
    const int code = result.result;
    switch (result.requestId) {
        case MSGGSCLIENTENTER_ID: {
            const RoomInfo room = m_rooms.GetRoomInfo(roomId);
            const bool tables =
                room.roomtype == ROOMTYPE_NOTABLE || room.roomtype == ROOMTYPE_TABLE;
            LogFormat(LOG_DEBUG, "recv MSGGSCLIENTENTER reason = %d, roomid = %d", code, roomId);
            // A table room is entered once its list holds the user; any other answer ends it.
            if (code != 0 || !tables) EndEntry(roomId);
            if (code == 0) {
                if (tables) {
                    // The entry of a table room is still under way here; it is the player list
                    // asked for now that can end it.
                    m_host.RequestGetDate(roomId, MSGPLAYERLIST_ID);
                    m_host.RequestGetDate(roomId, MSGTABLELIST_ID);
                    EnterRoom(roomId);
                } else if (room.roomtype == ROOMTYPE_MATCH) {
                    OpenGameDlg(roomId);
                }
                if (!result.text.Empty()) {
                    m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, result.text.Str());
                }
                return true;
            }
            m_host.HideWait();
            if (code == kNoGold) {
                ShowNoGoldBox(MsgBoxCode::LowGold);
            } else {
                // The account is in use elsewhere, so links that kept reconnecting would contend
                // with the other login.
                if (code == 113041) m_host.StopLobbyReconnects();
                // For 113006 the answer's first value is the id of the room the user is already
                // in; the other codes ignore the name.
                const std::string text = EnterResultText(
                    code, room.roomtype, m_rooms.GetRoomInfo(result.value1).roomname);
                m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
                LogReason(text, code);
            }
            // Runs after the gold box as well: no refused entry leaves its room half open.
            if (tables) {
                CloseRoomWnd(roomId);
            } else if (room.roomtype == ROOMTYPE_MATCH) {
                CloseGameRoom(roomId);
            }
            return true;
        }
        case MSGPLAYERCHANGESEAT_ID: {
            // Success arrives as MSGPLAYERCHANGESEAT; an answer with 0 tells nothing.
            if (code == 0) return true;
            if (code == kNoGold) {
                ShowNoGoldBox(MsgBoxCode::LowGold);
                return true;
            }
            if (code == 113019) {
                // The room comes from the answer, not from the roomId parameter. Its window is
                // hidden rather than destroyed, as the user loses only his seat and stays in the
                // room.
                const int room = result.value1;
                if (IGameView* dlg = GetGameDlg(room)) {
                    dlg->PlayerLeaveGame(m_host.UserId());
                    dlg->StopMusicGroup();
                    dlg->HideGameWindow();
                } else {
                    LogFormat(LOG_ERROR,
                              "CLobbyDlg::OnMSGRESULT 没有找到对应游戏窗口 pid = %d, roomid = %d",
                              MSGPLAYERCHANGESEAT_ID, room);
                }
            }
            const std::string text = SeatResultText(code, result.value3);
            m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
            if (code != 113032 && code != 113019) LogReason(text, code);
            return true;
        }
        case MSGPLAYERACT_ID: {
            std::string text;
            if (code == 113040) {
                text = "玩家设置拒绝任何人邀请";
            } else if (code == 113050) {
                text = "玩家[" + result.text.Str() + "]使用了防踢卡";
            } else {
                // Every other code, success included, counts as handled without a word to the
                // player.
                return true;
            }
            m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
            LogReason(text, code);
            return true;
        }
        case MSGGSGAMEREADY_ID: {
            if (code == 0) return true;
            const std::string text = ReadyResultText(code);
            m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
            LogReason(text, code);
            // Posted rather than called, so that leaving runs after this handler has returned.
            // Flag 2 alone sends the player act and keeps the room open.
            m_host.PostLeaveRoom(roomId, 2);
            return true;
        }
        default:
            return false;
    }
}
