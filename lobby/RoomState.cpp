// The room players, the game windows, and the game server's messages about players, seats and
// tables.
#include "lobby/RoomState.h"

#include "base/LogThread.h"
#include "protocol/PlayerStatus.h"
#include "room/GameModule.h"
#include "skin/MsgBoxCodes.h"
#include "util/PlayerTitle.h"
#include "util/StringUtil.h"

namespace {

// Packs the area into the high 32 bits and the number into the low 32, so area 1 with number 2 is
// 4294967298. Going through uint32_t first keeps a negative number from spreading its sign bits
// over the area.
int64_t MakeUserId(int32_t areaId, int32_t userNumber) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(areaId)) << 32) |
                                static_cast<uint32_t>(userNumber));
}

int64_t IdOf(const RoomPlayerInfo& player) { return MakeUserId(player.areaId, player.userNumber); }

// GetRoomPlayer answers an unknown player with a record whose two id parts are 0; this test tells
// such a record from a stored one.
bool IsStored(const RoomPlayerInfo& player) { return player.areaId != 0 || player.userNumber != 0; }

// Used while a player list is applied, to choose between table status 2 (busy) and 1.
bool IsBusyStatus(int status) { return status == 4 || status == 6 || status == 11; }

// OnMSGPLAYERLIST puts no player with this status on a seat, though his row is still updated.
constexpr int kWatching = 5;

// Table and seat start at -1 because 0 is a real index; the zero id parts are what IsStored looks
// for.
RoomPlayerInfo DefaultPlayer() {
    RoomPlayerInfo player{};
    player.game.tableIndex = -1;
    player.game.seatIndex = -1;
    return player;
}

}  // namespace

CRoomState::CRoomState(CRoomStore& rooms, IRoomHost& host) : m_rooms(rooms), m_host(host) {}

CRoomState::~CRoomState() = default;

// The store decides first: when it refuses the update, the game window is not told. A window may
// exist without its game module, hence the second null test.
bool CRoomState::UpdateRoomInfo(int roomId, const RoomInfo& room) {
    if (!m_rooms.UpdateRoomInfo(roomId, room)) return false;
    if (IGameView* dlg = GetGameDlg(roomId); dlg != nullptr && dlg->GameWnd() != nullptr) {
        dlg->GameWnd()->UpdateRoomInfo(room);
    }
    return true;
}

int CRoomState::RoomType(int roomId) const { return m_rooms.GetRoomInfo(roomId).roomtype; }

bool CRoomState::IsUser(const RoomPlayerInfo& player) const {
    return IdOf(player) == m_host.UserId();
}

// A match room keeps a player's table in the match part, other rooms in the game part. A match
// player with alt.value[4] 3 sits at table 3 whatever game.tableIndex says, so the caller must
// pass the type of the player's own room.
int CRoomState::TableOf(const RoomPlayerInfo& player, int roomtype) {
    return roomtype == ROOMTYPE_MATCH ? player.alt.value[4] : player.game.tableIndex;
}

int CRoomState::SeatOf(const RoomPlayerInfo& player, int roomtype) {
    return roomtype == ROOMTYPE_MATCH ? player.alt.value[5] : player.game.seatIndex;
}

// Reads the stored record, so the answer is only as fresh as the last message applied. Outside
// match rooms it is -1 when the user is not in the room's list.
int CRoomState::UserTable(int roomId) const {
    return TableOf(GetRoomPlayer(roomId, m_host.UserId()), RoomType(roomId));
}

// The pointer leads into the store: writing through it changes the record, and it must not be used
// once that player is erased. Lookups go through find, so asking for an unknown room does not
// create it.
RoomPlayerInfo* CRoomState::FindPlayer(int roomId, int64_t userId) {
    const auto room = m_players.find(roomId);
    if (room == m_players.end()) return nullptr;
    const auto player = room->second.find(userId);
    return player == room->second.end() ? nullptr : &player->second;
}

// Returns a copy, which stays usable when the store changes and does not follow it. Test it with
// IsStored before treating it as a real player.
RoomPlayerInfo CRoomState::GetRoomPlayer(int roomId, int64_t userId) const {
    const auto room = m_players.find(roomId);
    if (room == m_players.end()) return DefaultPlayer();
    const auto player = room->second.find(userId);
    return player == room->second.end() ? DefaultPlayer() : player->second;
}

// Hands out ids rather than pointers, so the caller can change the room's players while going
// through the result; each player must then be looked up again.
std::vector<int64_t> CRoomState::GetTablePlayers(int roomId, int table) const {
    std::vector<int64_t> ids;
    const auto room = m_players.find(roomId);
    if (room == m_players.end()) return ids;
    const int roomtype = RoomType(roomId);
    for (const auto& [id, player] : room->second) {
        if (TableOf(player, roomtype) == table) ids.push_back(id);
    }
    return ids;
}

// Adds or replaces the whole record, creating the room's entry when needed. The user is recognised
// by the ids inside the record, so userId must be the id of that same player.
void CRoomState::SetRoomPlayer(int roomId, int64_t userId, const RoomPlayerInfo& player) {
    m_players[roomId][userId] = player;
    if (RoomType(roomId) != ROOMTYPE_MATCH && IsUser(player)) {
        m_host.SetOwnGold(player.value4, player.value5);
        // The user is in the room's list: the room is entered.
        EndEntry(roomId);
    }
}

// The room is taken from value9 of the new game part, so that field must name the room. An unknown
// player is not added: the record read back fails IsStored and the method ends.
void CRoomState::SetPlayerGameInfo(int64_t userId, const PlayerGameInfo& game) {
    const int roomId = game.value9;
    if (RoomPlayerInfo* stored = FindPlayer(roomId, userId)) stored->game = game;
    const RoomPlayerInfo player = GetRoomPlayer(roomId, userId);
    const RoomPlayerInfo user = GetRoomPlayer(roomId, m_host.UserId());
    // Tables are compared after the store has changed. A player who has just come to the user's
    // table passes; one who has just left it does not, and OnMSGPLAYERCHANGESEAT reports his
    // leaving to the window.
    if (!IsStored(player) || player.game.tableIndex != user.game.tableIndex) return;
    if (IGameView* dlg = GetGameDlg(roomId)) dlg->UpdatePlayer(player);
}

// Match counterpart of SetPlayerGameInfo, with the room id in alt.value[3]. A match room's window
// is told of players at any table; in other rooms only those at the user's table count.
void CRoomState::SetPlayerMatchPart(int64_t userId, const IntSix& alt) {
    const int roomId = alt.value[3];
    if (RoomPlayerInfo* stored = FindPlayer(roomId, userId)) stored->alt = alt;
    const RoomPlayerInfo player = GetRoomPlayer(roomId, userId);
    if (!IsStored(player)) return;
    IGameView* dlg = GetGameDlg(roomId);
    if (dlg == nullptr) return;
    if (RoomType(roomId) == ROOMTYPE_MATCH ||
        player.game.tableIndex == GetRoomPlayer(roomId, m_host.UserId()).game.tableIndex) {
        dlg->UpdatePlayer(player);
    }
}

void CRoomState::SetPlayerGold(int64_t userId, int gold, int value5) {
    // Gold belongs to the player and not to a room, so each room that lists him is updated. The
    // game windows are called in a second loop, when the walk over m_players is over and a change
    // to the map can no longer disturb it.
    std::vector<int> changed;
    for (auto& [roomId, players] : m_players) {
        const auto found = players.find(userId);
        if (found == players.end()) continue;
        found->second.value4 = gold;
        found->second.value5 = value5;
        changed.push_back(roomId);
        UpdatePlayerRow(roomId, found->second);
    }
    for (int roomId : changed) {
        const RoomPlayerInfo player = GetRoomPlayer(roomId, userId);
        if (player.game.tableIndex != GetRoomPlayer(roomId, m_host.UserId()).game.tableIndex) {
            continue;
        }
        if (IGameView* dlg = GetGameDlg(roomId)) dlg->UpdatePlayer(player);
    }
}

// Clears the places of both the game part and the match part, so it works for any room type. The
// players stay in the room, and neither rows nor windows are told.
void CRoomState::ResetRoomSeats(int roomId) {
    const auto room = m_players.find(roomId);
    if (room == m_players.end()) return;
    for (auto& [id, player] : room->second) {
        player.game.tableIndex = -1;
        player.game.seatIndex = -1;
        player.alt.value[4] = -1;
        player.alt.value[5] = -1;
    }
}

// Gives thirteen texts whose positions are the columns of the row, so their order and number must
// stay as the list expects them.
std::vector<std::string> CRoomState::PlayerRowTexts(const RoomPlayerInfo& player) {
    const PlayerGameInfo& game = player.game;
    // The first cast makes the whole sum 64-bit, so large counts cannot overflow an int.
    const int64_t played = static_cast<int64_t>(game.wins) + game.results2 + game.results3;
    // Whole percent, rounded down: 2 wins in 3 games give 66. Without any game the rate is 100,
    // which also avoids a division by zero.
    const int64_t rate = played < 1 ? 100 : static_cast<int64_t>(game.wins) * 100 / played;
    std::vector<std::string> texts = {
        std::to_string(player.value3), std::to_string(game.status), player.nickname.Str(),
        std::to_string(player.value4), std::to_string(game.score),  std::to_string(rate) + "%",
        ScoreTitle(game.score),
    };
    // A player without a table still gets two empty texts, or the counts after them would move two
    // columns to the left. Indices count from 0 and are shown from 1: table 0, seat 2 reads 1 and
    // 3.
    if (game.tableIndex < 0) {
        texts.insert(texts.end(), {"", ""});
    } else {
        texts.push_back(std::to_string(game.tableIndex + 1));
        texts.push_back(std::to_string(game.seatIndex + 1));
    }
    texts.push_back(std::to_string(game.wins));
    texts.push_back(std::to_string(game.results2));
    texts.push_back(std::to_string(game.results3));
    texts.push_back(std::to_string(played));
    return texts;
}

// Rows are keyed by player id alone. Match rooms show their rows in the game window, so the
// message handlers skip this call for them.
void CRoomState::UpdatePlayerRow(int /*roomId*/, const RoomPlayerInfo& player) {
    if (m_views.sidePanel != nullptr) {
        m_views.sidePanel->SetPlayerRow(IdOf(player), PlayerRowTexts(player));
    }
}

// The map keeps ownership. nullptr is an ordinary answer, for a room with no game window, and
// callers must test for it.
IGameView* CRoomState::GetGameDlg(int roomId) const {
    const auto found = m_gameDlgs.find(roomId);
    return found == m_gameDlgs.end() ? nullptr : found->second.get();
}

std::vector<IGameView*> CRoomState::GetGameDlgs() const {
    std::vector<IGameView*> dlgs;
    for (const auto& [roomId, dlg] : m_gameDlgs) dlgs.push_back(dlg.get());
    return dlgs;
}

// Ids stay usable when a window closes during a walk over them, since GetGameDlg then answers
// nullptr; the pointers from GetGameDlgs would dangle.
std::vector<int> CRoomState::GameDlgRooms() const {
    std::vector<int> rooms;
    for (const auto& [roomId, dlg] : m_gameDlgs) rooms.push_back(roomId);
    return rooms;
}

void CRoomState::DestroyGameDlgs() {
    std::lock_guard lock(m_roomLock);
    // Out of the map before they go, so that a window's last calls see a consistent map.
    std::map<int32_t, std::unique_ptr<IGameView>> dlgs;
    // After the swap GetGameDlg finds nothing, even while the windows are being destroyed. The
    // lock is held until the last of them is gone.
    dlgs.swap(m_gameDlgs);
    dlgs.clear();
}

// Also covers the missing table field, so after a true answer m_views.tableField can be used
// without a further test.
bool CRoomState::TableInRange(int table) const {
    return m_views.tableField != nullptr && table >= 0 && table < m_views.tableField->TableCount();
}

// The table is tested first, because SeatCount is asked only about a table that exists.
bool CRoomState::SeatInRange(int table, int seat) const {
    return TableInRange(table) && seat >= 0 && seat < m_views.tableField->SeatCount(table);
}

// All players are stored before any view is touched, so the comparisons with the user's table
// below already see this list. Rooms with or without tables fill the side panel and the table
// field; match rooms fill the game window.
void CRoomState::OnMSGPLAYERLIST(int roomId, const RoomPlayerList& list) {
    // The count comes from the message and is held to the size of the array: -3 becomes 0 and
    // nothing is read.
    const int count = std::clamp(list.count, 0, RoomPlayerList::kMaxPlayers);
    for (int i = 0; i < count; ++i) {
        SetRoomPlayer(roomId, IdOf(list.players[i]), list.players[i]);
    }
    const int roomtype = RoomType(roomId);
    if (roomtype == ROOMTYPE_NOTABLE || roomtype == ROOMTYPE_TABLE) {
        ITableField* field = m_views.tableField;
        for (int i = 0; i < count; ++i) {
            const RoomPlayerInfo& p = list.players[i];
            const int table = p.game.tableIndex;
            const int seat = p.game.seatIndex;
            // The range test also rejects the -1 of a player without a seat.
            if (field != nullptr && p.game.status != kWatching && SeatInRange(table, seat)) {
                field->SeatPlayer(IdOf(p), p.nickname.Str(), p.value1, p.value3 > 0, p.game.status,
                                  false, table, seat);
                field->SetTableStatus(table, IsBusyStatus(p.game.status) ? 2 : 1);
            }
            UpdatePlayerRow(roomId, p);
        }
        // The redraw waits until the two values are equal: with value3 3, lists with value2 1 and
        // 2 only fill in data and the one with 3 redraws everything once.
        if (list.value2 == list.value3) {
            if (field != nullptr) field->RebuildField();
            if (m_views.sidePanel != nullptr) m_views.sidePanel->RepaintPlayers();
        }
    } else if (roomtype == ROOMTYPE_MATCH) {
        IGameView* dlg = GetGameDlg(roomId);
        if (dlg == nullptr) return;
        // Only a list with value2 1 empties the rows; the others add to what is there.
        if (list.value2 == 1) dlg->ClearPlayerRows();
        const int userTable = UserTable(roomId);
        for (int i = 0; i < count; ++i) {
            const RoomPlayerInfo& p = list.players[i];
            dlg->AddPlayerRow(p);
            // Each listed player gets a row, but the game module hears only of those at the user's
            // own table.
            if (TableOf(p, ROOMTYPE_MATCH) == userTable && dlg->GameWnd() != nullptr) {
                dlg->GameWnd()->UpdatePlayer(p);
            }
        }
    }
}

void CRoomState::OnMSGTABLELIST(const TableList& list) {
    // Comes before the test for the table field, so the wait notice goes away even when there is
    // no field to fill.
    m_host.HideWait();
    ITableField* field = m_views.tableField;
    if (field == nullptr) return;
    const int count = std::clamp(list.count, 0, TableList::kMaxTables);
    for (int i = 0; i < count; ++i) {
        const TableInfo& table = list.tables[i];
        // A table index outside the field is skipped and the remaining tables are still applied.
        if (!TableInRange(table.tableIndex)) continue;
        field->SetTableLocked(table.tableIndex, table.locked != 0, false);
        field->SetTableName(table.tableIndex, table.name.Str(), false);
        field->SetTableStake(table.tableIndex, std::to_string(table.baseStake) + "底", false);
    }
    // One rebuild after the loop covers all the tables changed above.
    field->RebuildField();
    field->SetTablesLoaded();
}

void CRoomState::OnMSGPLAYERINFOROOM(int roomId, const RoomPlayerInfo& player) {
    SetRoomPlayer(roomId, IdOf(player), player);
    if (RoomType(roomId) != ROOMTYPE_MATCH) UpdatePlayerRow(roomId, player);
}

void CRoomState::OnMSGTABLESTATUS(int roomId, const TableStatusInfo& status) {
    // TableInRange stands in for the null test of the field used in the next two lines.
    if (RoomType(roomId) != ROOMTYPE_TABLE || !TableInRange(status.tableIndex)) return;
    m_views.tableField->SetTableStatus(status.tableIndex, status.status);
    m_views.tableField->DrawTable(status.tableIndex);
}

// Stores the new place first, then updates the table field, the side panel and last the game
// window. From then on the old place is known only from the message, which is why the later steps
// compare with change.fromTable and not with the stored record. A player not in the room's list is
// ignored.
void CRoomState::OnMSGPLAYERCHANGESEAT(int roomId, const SeatChangeInfo& change) {
    const int64_t id = MakeUserId(change.areaId, change.userNumber);
    RoomPlayerInfo p = GetRoomPlayer(roomId, id);
    if (!IsStored(p)) return;
    const int roomtype = RoomType(roomId);
    p.game.tableIndex = change.toTable;
    p.game.seatIndex = change.toSeat;
    if (roomtype == ROOMTYPE_MATCH) {
        // The match part holds a match room's table and seat: it takes the new ones.
        p.alt.value[4] = change.toTable;
        p.alt.value[5] = change.toSeat;
        // Neither this setter nor the one below receives roomId: they find the room by
        // alt.value[3] and game.value9. The copied parts must therefore still carry the room they
        // were stored with.
        SetPlayerMatchPart(id, p.alt);
    } else {
        SetPlayerGameInfo(id, p.game);
    }
    LogFormat(LOG_DEBUG,
              "CLobbyDlg::OnMSGPLAYERCHANGESEAT nickname = %s, table = %d, seat = %d, matchid = %d",
              p.nickname.data, change.toTable, change.toSeat, p.game.value9);

    // Both indices of a place must be 0 or more for it to count. Only to is sitting down, only
    // from is getting up, both is a move, and neither changes no game window here.
    const bool from = change.fromTable >= 0 && change.fromSeat >= 0;
    const bool to = change.toTable >= 0 && change.toSeat >= 0;
    if (roomtype == ROOMTYPE_TABLE && m_views.tableField != nullptr) {
        ITableField* field = m_views.tableField;
        // With flag3 set the player is not drawn on the new seat; he is only taken off the field
        // if he had a place before.
        if (change.flag3 != 0) {
            if (from) field->RemovePlayer(id);
        } else {
            if (to && SeatInRange(change.toTable, change.toSeat)) {
                field->SeatPlayer(id, p.nickname.Str(), p.value1, p.value3 > 0, p.game.status, true,
                                  change.toTable, change.toSeat);
            } else {
                field->RemovePlayer(id);
            }
            if (TableInRange(change.toTable)) {
                field->SetTableLocked(change.toTable, change.flag2 != 0, true);
            }
        }
    }
    if (roomtype != ROOMTYPE_MATCH) UpdatePlayerRow(roomId, p);

    const bool user = IsUser(p);
    if (to) {
        if (user) return SeatChangeOfUser(roomId, roomtype, change);
        IGameView* dlg = GetGameDlg(roomId);
        if (dlg == nullptr) return;
        const int userTable = UserTable(roomId);
        // Leaving is reported before joining, so a change of seat at the user's own table (from 2
        // to 2) removes the player and then adds him at the new seat.
        if (from && userTable == change.fromTable) dlg->PlayerLeaveGame(id);
        if (userTable == change.toTable) {
            dlg->PlayerJoinGame(p);
            // In a match room the rows list the whole room and not one table, so joining a table
            // adds none.
            if (roomtype != ROOMTYPE_MATCH) dlg->AddPlayerRow(p);
        }
        return;
    }
    if (!from) return;
    IGameView* dlg = GetGameDlg(roomId);
    if (dlg == nullptr) return;
    if (user) {
        // In a match room the window stays as it is when the user loses his table.
        if (roomtype == ROOMTYPE_MATCH) return;
        dlg->UserLeftTable(id);
    } else if (change.fromTable == UserTable(roomId)) {
        dlg->PlayerLeaveGame(id);
    }
}

// Clears what is left of the previous table, shows the window, tells the module its table and
// seat, and only then brings in the players. The caller must have stored the new seat already, as
// the players are looked up by table.
void CRoomState::SeatChangeOfUser(int roomId, int roomtype, const SeatChangeInfo& change) {
    IGameView* dlg = GetGameDlg(roomId);
    if (dlg == nullptr) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMSGPLAYERCHANGESEAT 没找到对应游戏窗口 id = %d", roomId);
        return;
    }
    dlg->StopMusicGroup();
    dlg->ClearPlayerRows();
    if (dlg->GameWnd() != nullptr) dlg->GameWnd()->ResetTable();
    dlg->ShowGameWindow();
    dlg->ClearChatText();
    if (dlg->GameWnd() != nullptr) {
        dlg->GameWnd()->EnterTable(change.toTable, change.toSeat, change.flag3 != 0);
    }
    // The user is among these players himself, so he joins through the same calls as the others.
    for (int64_t id : GetTablePlayers(roomId, change.toTable)) {
        const RoomPlayerInfo player = GetRoomPlayer(roomId, id);
        LogFormat(LOG_DEBUG,
                  "CLobbyDlg::OnMSGPLAYERCHANGESEAT gamedlg->PlayerJoinGame nickname = %s, table = "
                  "%d, seat = %d",
                  player.nickname.data, TableOf(player, roomtype), SeatOf(player, roomtype));
        if (dlg->GameWnd() != nullptr) dlg->GameWnd()->PlayerJoinGame(player);
        if (roomtype != ROOMTYPE_MATCH) dlg->AddPlayerRow(player);
    }
}

// The message is a plain array: 5 and 6 are the id parts, 1 and 2 the new table and seat. The
// record is changed in place and no game window is called.
void CRoomState::OnMSGWATCHERLEAVE(int roomId, const WatcherLeaveInfo& info) {
    const int64_t id = MakeUserId(info.value[5], info.value[6]);
    RoomPlayerInfo* stored = FindPlayer(roomId, id);
    if (stored == nullptr) return;
    // The store follows the watcher, so that his next seat change starts from where he is.
    const int roomtype = RoomType(roomId);
    if (roomtype == ROOMTYPE_MATCH) {
        stored->alt.value[4] = info.value[1];
        stored->alt.value[5] = info.value[2];
    } else {
        stored->game.tableIndex = info.value[1];
        stored->game.seatIndex = info.value[2];
    }
    if (roomtype != ROOMTYPE_MATCH) UpdatePlayerRow(roomId, *stored);
}

// With no gold in the bank the box offers recharging; with some it suggests withdrawing it. The
// code passed in keeps the table case and the room case apart.
void CRoomState::ShowNoGoldBox(MsgBoxCode code) {
    if (m_host.BankGold() < 1) {
        m_host.ShowMsgBox(code, 1, MsgBoxButtons::RechargeGetLow, "金币余额不足");
    } else {
        m_host.ShowMsgBox(code, 0, MsgBoxButtons::OkCancel, "余额不足，请取出银行金币再试");
    }
}

void CRoomState::OnMSGPLAYERACT(int roomId, const PlayerActInfo& act) {
    const int64_t id = MakeUserId(act.areaId, act.userNumber);
    // A copy taken before anything is erased. For an unknown player the nickname is empty and the
    // texts show empty brackets.
    const RoomPlayerInfo p = GetRoomPlayer(roomId, id);
    const std::string nickname = p.nickname.Str();
    const int roomtype = RoomType(act.roomId);
    constexpr int kNoGold = 113016;
    switch (act.action) {
        // The player leaves the room. His row goes first, while the window that holds it still
        // exists; for the user the room itself is then closed and the erase below is not reached.
        case 0: {
            const bool user = id == m_host.UserId();
            if (roomtype == ROOMTYPE_MATCH) {
                if (IGameView* dlg = GetGameDlg(roomId)) dlg->RemovePlayerRow(id);
            } else if (m_views.sidePanel != nullptr) {
                m_views.sidePanel->RemovePlayerRow(id);
            }
            if (user) {
                if (roomtype == ROOMTYPE_MATCH) {
                    CloseGameRoom(roomId);
                } else {
                    CloseRoomWnd(roomId);
                }
                return;
            }
            // He has left: he is no longer one of the room's players.
            if (const auto room = m_players.find(roomId); room != m_players.end()) {
                room->second.erase(id);
            }
            return;
        }
        case 2:
            m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok,
                              "[" + nickname + "]将您踢出桌子");
            return;
        case 3:
            m_host.ShowMsgBox(MsgBoxCode::Invite, 0, MsgBoxButtons::OkCancel,
                              "[" + nickname + "]邀请您加入游戏", act.value3);
            return;
        // Action 4 removes the user from a table, 5 from the room or match. When value3 is
        // kNoGold, both show the gold box and open the bank instead of the plain notice.
        case 4:
        case 5:
            if (act.value3 == kNoGold) {
                ShowNoGoldBox(act.action == 4 ? MsgBoxCode::LowGold : MsgBoxCode::RoomLowGold);
                if (IGameView* dlg = GetGameDlg(roomId)) dlg->ShowBank(true);
            } else if (act.action == 4) {
                m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "被强制离开桌子");
            } else if (roomtype == ROOMTYPE_MATCH) {
                m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "被强制离开比赛");
            } else if (roomtype == ROOMTYPE_NOTABLE || roomtype == ROOMTYPE_TABLE) {
                m_host.ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "被强制离开房间");
            }
            return;
        default:
            return;
    }
}

void CRoomState::OnMSGGAMERESULT(int roomId, const GameResultInfo& result) {
    IGameView* dlg = GetGameDlg(roomId);
    if (dlg == nullptr || dlg->GameWnd() == nullptr) return;
    // Values are keyed by their position: 5 and 7 become 0 to "5" and 1 to "7". The count and the
    // data length are clamped separately, each to its own array.
    std::map<int32_t, std::string> values;
    const int count = std::clamp(result.count, 0, GameResultInfo::kMaxValues);
    for (int i = 0; i < count; ++i) values[i] = std::to_string(result.values[i]);
    const int length = std::clamp(result.length, 0, GameResultInfo::kMaxData);
    dlg->GameWnd()->OnGameResult(std::move(values), length, result.data);
}

namespace {
// Folds two cases into one nullptr: no game window, and a window without a module. The handlers
// below then drop the message.
IGameWnd* ModuleOf(IGameView* dlg) { return dlg != nullptr ? dlg->GameWnd() : nullptr; }
}  // namespace

void CRoomState::OnMSGGSMATCHSTART(int roomId, const MatchStartInfo& info) {
    if (IGameWnd* module = ModuleOf(GetGameDlg(roomId))) {
        module->OnMatchStart(info.value1, info.value2);
    }
}

void CRoomState::OnMSGTABLEMULTIPLE(int roomId, const TableMultipleInfo& info) {
    if (IGameWnd* module = ModuleOf(GetGameDlg(roomId))) {
        // The first value of the message is not passed on and the fourth slot is filled with 0: 9,
        // 2, 3, 4 arrives as 2, 3, 4, 0.
        module->SetTableMultiple(IntQuad{{info.value[1], info.value[2], info.value[3], 0}});
    }
}

void CRoomState::OnMSGMATCHDATA(int roomId, const MatchDataInfo& data) {
    if (IGameWnd* module = ModuleOf(GetGameDlg(roomId))) module->OnMatchData(data);
}

void CRoomState::OnMSGSSAWARD(int roomId, const MatchAwardInfo& award) {
    if (IGameWnd* module = ModuleOf(GetGameDlg(roomId))) module->OnMatchAward(award);
}

void CRoomState::OnMSGMATCHSTEP(int roomId, const MatchStepInfo& step) {
    IGameView* dlg = GetGameDlg(roomId);
    IGameWnd* module = ModuleOf(dlg);
    // A module implies a window, so dlg needs no test of its own after this line.
    if (module == nullptr) return;
    dlg->SetMatchPanel(step.texts[0].Str(),
                       {step.texts[1].Str(), step.texts[2].Str(), step.texts[3].Str()});
    module->OnMatchStep(step);
}

void CRoomState::OnMSGGAMEMSG(int roomId, const GameMsgInfo& msg) {
    IGameWnd* module = ModuleOf(GetGameDlg(roomId));
    if (module == nullptr) return;
    LogFormat(LOG_INFO, "CLobbyDlg::OnMSGGAMEMSG in GameMsg id = %d", roomId);
    // The length is held to the size of the data array. The module gets a pointer into the message
    // itself, so it must copy whatever it wants to keep after the call.
    const int length = std::clamp(msg.length, 0, GameMsgInfo::kMaxData);
    module->OnGameMsg(length, reinterpret_cast<const char*>(msg.data));
    LogFormat(LOG_INFO, "CLobbyDlg::OnMSGGAMEMSG in GameMsg id = %d", roomId);
}

void CRoomState::OnMSGGSNOTIFYCLIENT(int roomId, const NotifyClientInfo& notice) {
    // A notice that names another room is dropped. Code 0 goes to the game module, code 10 takes
    // every player of the room off his seat in the store, and other codes do nothing.
    if (notice.roomId != roomId) return;
    if (notice.code == 0) {
        if (IGameWnd* module = ModuleOf(GetGameDlg(roomId))) module->OnServerNotify();
    } else if (notice.code == 10) {
        ResetRoomSeats(roomId);
    }
}
