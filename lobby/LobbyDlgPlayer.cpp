// What the lobby server tells of the own player after a login: the base record, values, items,
// mails, tasks, online counts and time, the bank-transfer limits, the allowance settings and
// the first login of the day. The state is kept here; the windows that show it are told when
// they exist.
#include <QLineEdit>
#include <algorithm>

#include "base/LogThread.h"
#include "data/MailBox.h"
#include "lobby/LobbyDlg.h"
#include "lobby/RoomState.h"
#include "lobby/ToolButtons.h"
#include "room/GameModule.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/RoomWndEx.h"
#include "room/TableWnd.h"
#include "service/BagDlg.h"
#include "skin/MsgBoxCodes.h"
#include "skin/WaitDlg.h"
#include "util/PlayerTitle.h"
#include "util/ResourceCache.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

namespace {

// Handlers here put a message's data into the lobby's state and then pass it on to the texts,
// pages and room windows that show it. Messages with a user id may concern another player:
// OnMSGPLAYERBASEINFO drops those, while OnMSGPLAYERVALUE and OnMSGPLAYERGAMEINFO still hand them
// to the player records. m_self is the shared record of the own player, and UpdateLevel reads the
// online time from it, so a handler must store before calling it. The list messages carry a count,
// which is capped at the size of their array before the array is read.
constexpr int kDailyDelayMs = 500;

// Packs area and number into one 64-bit key, area in the high half: area 1 and number 5 give
// 0x100000005. The casts through uint32_t stop a negative number from being sign-extended; without
// them number -1 would fill the high half with ones and wipe out the area.
int64_t UserIdOf(const UserIdInfo& id) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(id.areaId)) << 32) |
                                static_cast<uint32_t>(id.userNumber));
}

bool IsSelf(const SelfPlayerInfo& self, const UserIdInfo& id) {
    return id.areaId == self.areaId && id.userNumber == self.userNumber;
}

}  // namespace

// Keeps the pointer without taking ownership, so the object must live as long as the handlers may
// use it.
void CLobbyDlg::SetPlayerWindows(IPlayerWindows* windows) { m_playerWindows = windows; }

// Works from m_self.base.onlineTime, which is in seconds, while LevelFromExp is given whole
// minutes: 3599 seconds count as 59. Of its results only the level, the title and the minutes to
// the next level are kept.
void CLobbyDlg::UpdateLevel() {
    int level = 0, percent = 0, upper = 0, toNext = 0;
    std::string title;
    LevelFromExp(level, m_self.base.onlineTime / 60, percent, title, upper, toNext);
    m_levelInfo.level = level;
    m_levelInfo.title = title;
    m_levelInfo.minutesToNext = toNext;
    m_texts[kLevelText].text = title;
    RedrawText(kLevelText);
}

void CLobbyDlg::OnMSGPLAYERBASEINFO(const UserIdInfo& id, const PlayerBaseInfo& base) {
    if (!IsSelf(m_self, id)) return;
    const int flags = base.flags;
    // Once a run, from the base record after the one that created the settings file.
    if (m_userSetFirstUse && !m_securityReminded) {
        // Both bits must be set for the security data to count as complete. Flags 0x600 bring the
        // first message and 0x200 the second; 0x601 brings neither and leaves m_securityReminded
        // false, so the next base record is tested again.
        const bool securityInfo = (flags & 0x200) && (flags & 0x400);
        if (securityInfo && !(flags & 0x01)) {
            ShowMsgBox(MsgBoxCode::SafetyReminder, 0, MsgBoxButtons::OkCancel,
                       "您还没有实名认证，赶快去认证吧");
            m_securityReminded = true;
        } else if (!securityInfo) {
            ShowMsgBox(MsgBoxCode::SafetyReminder, 0, MsgBoxButtons::OkCancel,
                       "您的帐号安全信息不全,去完善吧");
            m_securityReminded = true;
        }
    }
    if (m_btnGroup) {
        const bool bound = (flags & 0x100) != 0;
        // The two buttons show opposite states of one flag, so exactly one of them is asked to be
        // visible.
        m_btnGroup->ShowButton(kBtnLock, !bound);
        m_btnGroup->ShowButton(kBtnUnlock, bound);
    }
    SetSafePasswordFlag((flags & 0x02) != 0);
    // Replaces the whole record, including the online time that UpdateLevel reads.
    m_self.base = base;
    m_texts[kNicknameText].text = base.nickname.Str();
    RedrawText(kNicknameText);
    OnCountdownTimer();
    // Brings any index into 0 to 3. The remainder of a negative number is negative in C++, hence
    // the added 4: -1 gives -1, then 3, and 6 gives 2.
    m_headImage = GetHeadImage(((base.headIndex % 4) + 4) % 4);
    update();
    CRoomSetDlg* roomSet = TableView() != nullptr ? TableView()->SetDlg() : nullptr;
    if (roomSet != nullptr) {
        // Starts from the current preferences and replaces only the text, so the other settings
        // survive.
        RoomSetInfo preferences = RoomSet();
        preferences.text = roomSet->GetPassword();
        Rooms().SetRoomPreferences(preferences);
    }
    ShowPlayerDataBase(base);
    // The table password and the VIP option are for members whose membership runs.
    if (roomSet != nullptr && roomSet->CheckGroup() != nullptr) {
        const bool member = m_vipLevel != 0 && !m_vipExpired;
        roomSet->CheckGroup()->EnableItem(CRoomSetDlg::kWithVip, member);
        roomSet->CheckGroup()->EnableItem(CRoomSetDlg::kPasswordOn, member);
        if (roomSet->PasswordEdit() != nullptr) roomSet->PasswordEdit()->setEnabled(member);
        roomSet->LoadSettings();
    }
    LoadUserSet();
}

void CLobbyDlg::OnMSGPLAYERVALUE(const UserIdInfo& id, const PlayerValueInfo& values) {
    // Done before the check for the own player because the gold of others is kept too; everything
    // after the check concerns the own player alone.
    SetPlayerGold(UserIdOf(id), values.value3, values.value6);
    if (!IsSelf(m_self, id)) return;
    m_self.value = values;
    UpdateLevel();
    CheckGoldLimit(values.value3);
    SetIngotText(values.value2);
    SetBankGoldText(values.value4);
    ShowPlayerDataValues(values);
    SetBankValues(values);
}

// Stores the game record first, then asks for the player as the room knows him. The status used
// below comes from that answer, not from the message.
void CLobbyDlg::OnMSGPLAYERGAMEINFO(const UserIdInfo& id, const PlayerGameInfo& game, int roomId) {
    const int64_t userId = UserIdOf(id);
    SetPlayerGameInfo(userId, game);
    const RoomPlayerInfo player = GetRoomPlayer(roomId, userId);
    if (player.areaId == 0 && player.userNumber == 0) return;  // not in that room
    const int roomtype = GetRoomInfo(roomId).roomtype;
    const int table = CRoomState::TableOf(player, roomtype);
    const int status = player.game.status;
    CRoomWnd2D* field = TableView() != nullptr ? TableView()->Field() : nullptr;
    // Seats are drawn only for room type 2, and the field may be showing another room, whose seats
    // must not change.
    if (roomtype == 2 && field != nullptr && field->RoomId() == roomId) {
        field->SetSeatStatus(status, table, CRoomState::SeatOf(player, roomtype));
    }
    const RoomPlayerInfo own = GetRoomPlayer(roomId, m_self.UserId());
    IGameView* gameDlg = Rooms().GetGameDlg(roomId);
    IGameWnd* module = gameDlg != nullptr ? gameDlg->GameWnd() : nullptr;
    // The game window hears only of players at the own table, and only for status 1 to 3: 3 means
    // ready, 1 and 2 not ready. Other values leave its state alone.
    if (module != nullptr && table == CRoomState::TableOf(own, roomtype) && status >= 1 &&
        status <= 3) {
        module->SetPlayerReady(userId, status == 3);
    }
    Rooms().UpdatePlayerRow(roomId, player);
}

void CLobbyDlg::OnMSGPLAYERITEMINFO(const PlayerItemList& list) {
    if (m_bagDlg == nullptr) return;  // made with the item catalogue at start-up
    // A count above the array size is cut to it, and a negative one makes the loop run zero times.
    const int count = std::min<int>(list.count, PlayerItemList::kMaxItems);
    for (int i = 0; i < count; ++i) {
        const PlayerItemEntry& item = list.items[i];
        // The two parts of an entry are independent: a zero value5 leaves the validity untouched,
        // and a value3 of zero or less leaves the count untouched.
        if (item.value5 != 0) m_bagDlg->SetValidity(item.itemId, FormatDateTime(item.value5));
        if (item.value3 > 0) m_bagDlg->SetProp(item.itemId, item.value3);
    }
}

void CLobbyDlg::OnMSGPLAYERMAILINFO(const PlayerMailList& list) {
    IMailBox* box = MailBox();
    if (box == nullptr) return;
    const int count = std::min<int>(list.count, PlayerMailList::kMaxMails);
    // One batch, one flush to disk: the list's mails are shown only after it, all stored.
    StoreReceivedMails(*box, list.mails, count);
}

void CLobbyDlg::OnMSGPLAYERTASKINFO(const PlayerTaskList& list) {
    const int count = std::clamp<int>(list.count, 0, PlayerTaskList::kMaxTasks);
    IPlayerWindows& windows = PlayerWindows();
    for (int i = 0; i < count; ++i) {
        const TaskProgress task = MakeTaskProgress(list.tasks[i], m_nowMs());
        // The record is stored before the window hears of the task; the list is rebuilt once,
        // after the last one.
        m_records.SetTask(task);
        windows.UpdateTaskState(task);
    }
    windows.RebuildTaskList();
}

void CLobbyDlg::OnMSGONLINE(const OnlineInfo& online) {
    m_onlineTotal = online.total;
    FormatString(m_texts[kOnlineCountText].text, "在线人数：%d", online.total);
    RedrawText(kOnlineCountText);
    const int count = std::clamp<int>(online.count, 0, OnlineInfo::kMaxEntries);
    for (int i = 0; i < count; ++i) {
        const OnlineEntry& entry = online.entries[i];
        // The counts may name rooms the store does not hold; those are skipped, so no entry is
        // updated for them.
        if (!m_roomStore.HasRoom(entry.id)) continue;
        // GetRoomInfo gives a copy to change here, so the new count takes effect only through
        // UpdateRoomInfo.
        RoomInfo room = GetRoomInfo(entry.id);
        room.online = entry.online;
        UpdateRoomInfo(entry.id, room);
    }
    if (m_roomWnd && m_roomWnd->RoomListPage()) m_roomWnd->RoomListPage()->RefreshRooms();
}

// The time must be in m_self before UpdateLevel, which takes no argument and reads it there.
void CLobbyDlg::OnMSGONLINETIME(int32_t seconds) {
    m_self.base.onlineTime = seconds;
    UpdateLevel();
}

void CLobbyDlg::OnMSGBANKTRANSFERCFG(const BankTransferCfg& cfg) {
    // The wait window is global and may not exist; it is hidden because the answer has come.
    if (theWaitDlg != nullptr) theWaitDlg->Hide();
    m_bankTransferCfg = cfg;
}

void CLobbyDlg::OnMSGLSSINGUPCFG(const AllowanceCfg& cfg) { m_allowance = cfg; }

void CLobbyDlg::OnMSGLSDAYFIRSTLOGIN(const DayFirstLoginInfo& info) {
    // Only starts a timer of 500 ms; a zero flag starts none.
    if (info.flag != 0) m_timers.SetTimer(IDT_LOBBY_DAILYWND, kDailyDelayMs);
}
