// The game server of the local platform: entering a room, its player and table lists, seats
// (asked for, or found by a quick join), the ready state and the start of a table, chat and
// leaving.
#include <algorithm>

#include "testing/peer/PlatformImpl.h"
#include "util/CodePage.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGPLAYERGAMEINFO_ID = 23;
constexpr int MSGCHAT_ID = 60;
constexpr int MSGGAMEMSG_ID = 13030;
constexpr int MSGTABLELIST_ID = 13050;
constexpr int MSGPLAYERLIST_ID = 13060;
constexpr int MSGPLAYERINFOROOM_ID = 13070;
constexpr int MSGPLAYERCHANGESEAT_ID = 13080;
constexpr int MSGPLAYERACT_ID = 13110;
constexpr int MSGTABLESTATUS_ID = 13170;
constexpr int MSGMATCHSTEP_ID = 13150;

constexpr int kPlayersPerPage = 20;

// Player states at a table: seated and not ready, ready, playing, watching.
constexpr int kSeated = 1;
// The only status StartTableIfReady counts towards a start.
constexpr int kReady = 3;
constexpr int kPlaying = 4;
// A watcher carries a table and a seat number but does not hold that chair: the seat checks and
// the start of a table pass over him.
constexpr int kWatching = 5;

// A table's picture: 1 waiting, 2 playing.
constexpr int kTablePlaying = 2;

// Refusals of a seat, answered as the seat request's (13080).
constexpr int kBadState = 113010;  // a player in a game cannot change seats
constexpr int kNoPlace = 113021;   // a quick join found no chair

// Returns null for an open table. The pointer leads into the room's own list of locks.
const LockedTable* LockOf(const Room& room, int table) {
    for (const LockedTable& lock : room.locked) {
        if (lock.table == table) return &lock;
    }
    return nullptr;
}

}  // namespace

// Picks the handler by message id; an id without a case gets no answer. 13110 is split by its
// action: 0 leaves the room, anything else is an act on another player.
void CLocalPlatform::Impl::AnswerGame(int conn, const DecodedBody& body) {
    switch (body.id) {
        case 13010:
            return EnterRoom(conn, body);
        case 13020:
            return SendRoomData(conn, body);
        case 13080:
            return ChangeSeat(conn, body);
        case 13090:
            return SetReady(conn, body);
        case 13092:
            return QuickJoin(conn, body);
        case 13110:
            if (body.Int("action") == 0) return LeaveRoom(conn);
            return PlayerAct(conn, body);
        case 60:
            return EchoChat(conn, body);
        case 100:
            return UseRoomItem(conn, body);
        case 31:
            return AnswerRoomBank(conn, body);
        default:
            return;
    }
}

// Finds the room and the player from what EnterRoom stored for the connection. It returns null
// unless both are found, and sets who only on success, so callers test the room before they use
// the player. Both pointers stay good until the player is erased.
CLocalPlatform::Impl::RoomState* CLocalPlatform::Impl::RoomOf(int conn, Occupant** who) {
    const Conn& state = Conns(Server::kGame)[conn];
    const auto room = m_rooms.find(state.room);
    if (room == m_rooms.end()) return nullptr;
    const auto player = room->second.players.find(state.user);
    if (player == room->second.players.end()) return nullptr;
    if (who) *who = &player->second;
    return &room->second;
}

void CLocalPlatform::Impl::Broadcast(const RoomState& room, int id, const std::string& body) {
    for (const auto& [user, o] : room.players) {
        // Bots have conn -1 and no one to send to.
        if (o.conn >= 0) Send(Server::kGame, o.conn, id, body);
    }
}

// Tells the whole room, the player himself included, his current table, seat and status. Call it
// after the fields are changed.
void CLocalPlatform::Impl::BroadcastGameInfo(const RoomState& room, const Occupant& who) {
    Broadcast(room, MSGPLAYERGAMEINFO_ID,
              PlayerGameBody(who.player.areaId, who.player.userNumber, who.player.game));
}

// Checks the room, then the account with both its secrets, then whether that user is already
// inside, and answers the first failure. A refusal changes nothing, so a connection already in
// another room stays there.
void CLocalPlatform::Impl::EnterRoom(int conn, const DecodedBody& body) {
    const int roomId = static_cast<int>(body.Int("roomid"));
    const auto room = m_rooms.find(roomId);
    const Account* account = m_world.FindUser(static_cast<int>(body.Int("user")));
    int result = 0;
    if (room == m_rooms.end()) {
        result = 113005;  // no such room
    } else if (!account || !SecretOk(Server::kGame, conn, body, "digest") ||
               !SecretOk(Server::kGame, conn, body, "token")) {
        result = 113000;  // the account does not check
    } else if (room->second.players.count(account->userNumber)) {
        result = 113006;  // already in the room
    }
    if (result != 0) {
        return Send(Server::kGame, conn, MSGRESULT_ID, ResultBody(13010, result, roomId));
    }
    Conn& state = Conns(Server::kGame)[conn];
    // Must come before the new room and user are stored: LeaveRoom finds the old place through
    // them, and would otherwise leave the old occupant behind in his room.
    LeaveRoom(conn);
    state.room = roomId;
    state.user = account->userNumber;
    Occupant& me = room->second.players[account->userNumber];
    me.conn = conn;
    // The player as he stands now: the gold his wallet holds after what the bank, the gifts and
    // the allowance did, and his profile as he last changed it.
    const Account now = Current(*account);
    me.player = RoomPlayer{m_world.areaId, now.userNumber, now.nickname, now.gender,
                           now.head,       now.vip,        now.gold,     GameInfo{}};
    GameInfo& game = me.player.game;
    game.score = now.score;
    game.wins = now.wins;
    game.losses = now.losses;
    game.draws = now.draws;
    game.roomId = roomId;
    Send(Server::kGame, conn, MSGRESULT_ID, ResultBody(13010, 0));
    // A match room tells where the match stands.
    if (room->second.info->roomType == 0 && !room->second.info->matchStep.empty()) {
        Send(Server::kGame, conn, MSGMATCHSTEP_ID, MatchStepBody(room->second.info->matchStep));
    }
    // Built once and sent to everyone but the newcomer, who gets the player and table lists by
    // asking for them (SendRoomData).
    const std::string arrived = PlayerInfoRoomBody(me.player);
    for (const auto& [user, o] : room->second.players) {
        if (o.conn >= 0 && o.conn != conn)
            Send(Server::kGame, o.conn, MSGPLAYERINFOROOM_ID, arrived);
    }
}

// Sends the list named by msgid, either players or tables, to a connection that is in the room it
// asks about. Any other msgid gets no answer.
void CLocalPlatform::Impl::SendRoomData(int conn, const DecodedBody& body) {
    RoomState* room = RoomOf(conn, nullptr);
    if (!room || body.Int("roomid") != room->id) return;
    const Room& info = *room->info;
    if (body.Int("msgid") == MSGPLAYERLIST_ID) {
        std::vector<RoomPlayer> players;
        for (const auto& [user, o] : room->players) players.push_back(o.player);
        // Rounds up: 20 players give (20 + 19) / 20 = 1 page, 21 give 40 / 20 = 2, and the second
        // page then holds players 20 to 21, the end excluded, which is one player.
        const int pages = std::max<int>(
            1, static_cast<int>((players.size() + kPlayersPerPage - 1) / kPlayersPerPage));
        for (int page = 1; page <= pages; ++page) {
            const size_t first = static_cast<size_t>(page - 1) * kPlayersPerPage;
            const size_t last = std::min(players.size(), first + kPlayersPerPage);
            std::vector<RoomPlayer> part(players.begin() + static_cast<long>(first),
                                         players.begin() + static_cast<long>(last));
            Send(Server::kGame, conn, MSGPLAYERLIST_ID, PlayerListBody(page, pages, part));
        }
    } else if (body.Int("msgid") == MSGTABLELIST_ID) {
        std::vector<TableEntry> tables;
        // Empty tables are listed too, so the list has one entry for each table number from 0 up.
        for (int t = 0; t < info.tables; ++t) {
            tables.push_back(TableEntry{t, LockOf(info, t) != nullptr, "", info.baseStake});
        }
        Send(Server::kGame, conn, MSGTABLELIST_ID, TableListBody(tables));
        Conn& state = Conns(Server::kGame)[conn];
        // The greeting follows the first table list and goes out once per connection, not once per
        // room: the mark is kept with the connection and LeaveRoom does not clear it.
        if (!state.greeted && !m_world.greeting.text.empty()) {
            state.greeted = true;
            ChatBody chat;
            chat.roomId = room->id;
            chat.kind = m_world.greeting.kind;
            chat.sender = m_world.greeting.sender;
            chat.text = m_world.greeting.text;
            Send(Server::kGame, conn, MSGCHAT_ID, ChatInfoBody(chat));
        }
    }
}

// Does nothing for a player at no table, so LeaveRoom and ChangeSeat may call it without checking.
// A table of -1 is what marks a player as standing.
void CLocalPlatform::Impl::StandUp(RoomState& room, Occupant& who) {
    GameInfo& game = who.player.game;
    if (game.table < 0) return;
    SeatChange change;
    change.roomId = room.id;
    change.areaId = who.player.areaId;
    change.userNumber = who.player.userNumber;
    // The old place must be copied before it is reset below, or the room would not learn which
    // chair became free.
    change.fromTable = game.table;
    change.fromSeat = game.seat;
    change.nickname = who.player.nickname;
    game.table = game.seat = -1;
    game.status = 0;
    Broadcast(room, MSGPLAYERCHANGESEAT_ID, SeatChangeBody(change));
    BroadcastGameInfo(room, who);
}

// Handles standing up, sitting down and watching. A negative table or seat means standing up.
// Otherwise the checks run in order: table and seat in range (113011), no game under way there
// (113020), chair not held by another (113012), lock opened (113013). Only when all pass does
// TakeSeat change anything.
void CLocalPlatform::Impl::ChangeSeat(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room || body.Int("roomid") != room->id) return;
    const Room& info = *room->info;
    const int table = static_cast<int>(body.Int("totable"));
    const int seat = static_cast<int>(body.Int("toseat"));
    const bool watch = body.Int("flag3") != 0;
    auto refuse = [&](int result) {
        Send(Server::kGame, conn, MSGRESULT_ID, ResultBody(13080, result, room->id));
    };
    if (table < 0 || seat < 0) return StandUp(*room, *me);
    if (table >= info.tables || seat >= info.players) return refuse(113011);
    for (const auto& [user, o] : room->players) {
        const GameInfo& g = o.player.game;
        if (g.table != table) continue;
        if (g.status == kPlaying) return refuse(113020);
        // Watchers neither block a chair nor are blocked by one, and a player may ask for the
        // chair he already holds.
        if (!watch && g.seat == seat && g.status != kWatching && &o != me) return refuse(113012);
    }
    if (LockOf(info, table)) {
        // With flag2 at 0 the request is refused without looking at its password field.
        if (body.Int("flag2") == 0 || !SecretOk(Server::kGame, conn, body, "password")) {
            return refuse(113013);
        }
    }
    TakeSeat(*room, *me, table, seat, watch);
}

// Makes no checks of its own: ChangeSeat and QuickJoin must have settled that the place may be
// taken. A move from one table to another is told as a single change with both the old and the new
// place, without a StandUp in between.
void CLocalPlatform::Impl::TakeSeat(RoomState& room, Occupant& who, int table, int seat,
                                    bool watch) {
    GameInfo& game = who.player.game;
    SeatChange change;
    change.roomId = room.id;
    change.areaId = who.player.areaId;
    change.userNumber = who.player.userNumber;
    // Read before game is overwritten below; for a player who was standing these are his unset
    // place.
    change.fromTable = game.table;
    change.fromSeat = game.seat;
    change.toTable = table;
    change.toSeat = seat;
    change.flag2 = LockOf(*room.info, table) ? 1 : 0;
    change.nickname = who.player.nickname;
    change.flag3 = watch ? 1 : 0;
    game.table = table;
    game.seat = seat;
    // Sitting down resets readiness, so a player who was ready and changes his chair has to report
    // ready again.
    game.status = watch ? kWatching : kSeated;
    Broadcast(room, MSGPLAYERCHANGESEAT_ID, SeatChangeBody(change));
    BroadcastGameInfo(room, who);
}

// Counts chairs held, finds the lowest free one and notes a game under way. With three chairs and
// players on 0 and 2 it gives seated 2 and freeSeat 1. The player passed as leaving is left out,
// so his own table is judged by who would remain.
CLocalPlatform::Impl::TableLook CLocalPlatform::Impl::LookAtTable(const RoomState& room, int table,
                                                                  const Occupant* leaving) const {
    TableLook look;
    // The size is held at 0 or more, because a negative count cast to size_t would ask for a huge
    // vector.
    std::vector<bool> taken(static_cast<size_t>(std::max(room.info->players, 0)), false);
    for (const auto& [user, o] : room.players) {
        const GameInfo& g = o.player.game;
        if (&o == leaving || g.table != table) continue;
        if (g.status == kPlaying) look.playing = true;
        // The range check also protects the index into taken below.
        if (g.status == kWatching || g.seat < 0 || g.seat >= room.info->players) continue;
        taken[static_cast<size_t>(g.seat)] = true;
        ++look.seated;
    }
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free != taken.end()) look.freeSeat = static_cast<int>(free - taken.begin());
    return look;
}

// A quick join seats the player at the first free chair of the fullest table that waits for
// players (no lock, no game under way), so that tables fill and start. A seated player moves
// only to a table fuller than his own; with no such chair he is told that none was found.
void CLocalPlatform::Impl::QuickJoin(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room || body.Int("roomid") != room->id) return;
    auto refuse = [&](int result) {
        Send(Server::kGame, conn, MSGRESULT_ID, ResultBody(13080, result, room->id));
    };
    const GameInfo& mine = me->player.game;
    if (mine.status == kPlaying) return refuse(kBadState);
    // A watcher counts as not seated, so he may be given a chair at the very table he watches.
    const bool seated = mine.table >= 0 && mine.status != kWatching;
    int bestTable = -1;
    int bestSeat = -1;
    // The count a table has to beat. Without a chair it is -1, so an empty table with 0 players
    // will do. For a seated player it is the number of others at his table: if he sits alone it is
    // 0, and only a table with at least one player can draw him away.
    int bestSeated = seated ? LookAtTable(*room, mine.table, me).seated : -1;
    for (int table = 0; table < room->info->tables; ++table) {
        if (LockOf(*room->info, table) || (seated && table == mine.table)) continue;
        const TableLook look = LookAtTable(*room, table, me);
        // The comparison is strict, so of equally full tables the lowest number wins: with 1, 2
        // and 2 players at tables 0, 1 and 2, table 1 is chosen.
        if (look.playing || look.freeSeat < 0 || look.seated <= bestSeated) continue;
        bestTable = table;
        bestSeat = look.freeSeat;
        bestSeated = look.seated;
    }
    if (bestTable < 0) return refuse(kNoPlace);
    TakeSeat(*room, *me, bestTable, bestSeat, false);
}

// Takes a new status only from a player who holds a chair and is not yet playing; others get no
// answer.
void CLocalPlatform::Impl::SetReady(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    GameInfo* game = me ? &me->player.game : nullptr;
    // me is null exactly when room is, so testing the room first keeps the null game pointer from
    // being read.
    if (!room || body.Int("roomid") != room->id || game->table < 0 || game->status == kWatching ||
        game->status == kPlaying) {
        return;
    }
    game->status = static_cast<int>(body.Int("newstatus"));
    // Sent before the start is tried, so the room sees the last player's new status before it sees
    // the table playing.
    BroadcastGameInfo(*room, *me);
    StartTableIfReady(*room, game->table);
}

// A table starts when every seat is taken by a ready player: all of them play, the table's
// picture turns, and every user at it (watchers too) gets the world's start commands.
void CLocalPlatform::Impl::StartTableIfReady(RoomState& room, int table) {
    std::vector<Occupant*> seated;
    for (auto& [user, o] : room.players) {
        const GameInfo& g = o.player.game;
        if (g.table != table || g.status == kWatching) continue;
        if (g.status != kReady) return;
        seated.push_back(&o);
    }
    // Being ready is not enough while chairs are empty: at a table for three, two ready players
    // still wait.
    if (static_cast<int>(seated.size()) < room.info->players) return;
    for (Occupant* o : seated) {
        o->player.game.status = kPlaying;
        BroadcastGameInfo(room, *o);
    }
    // The whole room gets the new statuses and the table's picture, while the start commands below
    // go only to those at the table, and after both.
    Broadcast(room, MSGTABLESTATUS_ID, TableStatusBody(room.id, table, kTablePlaying));
    for (const auto& [user, o] : room.players) {
        if (o.conn < 0 || o.player.game.table != table) continue;
        for (const std::string& command : m_world.startCommands) {
            // The world's commands are held in UTF-8 and are converted to the ANSI code page for
            // sending.
            Send(Server::kGame, o.conn, MSGGAMEMSG_ID, GameMsgBody(room.id, Utf8ToAnsi(command)));
        }
    }
}

// Does nothing for a connection that is in no room, so EnterRoom can call it every time. The chair
// is freed first, then the departure is told, then the player is erased.
void CLocalPlatform::Impl::LeaveRoom(int conn) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room) return;
    StandUp(*room, *me);
    // Sent while he is still in the list, so the one who leaves is told as well. The erase must
    // come last, since me points at the entry it removes.
    Broadcast(*room, MSGPLAYERACT_ID,
              PlayerActBody(room->id, 0, me->player.areaId, me->player.userNumber));
    room->players.erase(me->player.userNumber);
    // Without this the connection would still name the room it has left.
    Conns(Server::kGame)[conn].room = 0;
}

// Sends a player's line to everyone in his room, himself included. The horn is taken before the
// line goes out, so a refused line reaches no one.
void CLocalPlatform::Impl::EchoChat(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room) return;
    // A horn's line without a horn goes nowhere.
    if (!TakeHorn(conn, *me, static_cast<int>(body.Int("kind")))) return;
    ChatBody chat;
    chat.roomId = static_cast<int>(body.Int("roomid"));
    chat.kind = static_cast<int>(body.Int("kind"));
    chat.value1 = static_cast<int>(body.Int("value1"));
    chat.value2 = static_cast<int>(body.Int("value2"));
    chat.sender = body.Text("sender");
    chat.value3 = static_cast<int>(body.Int("value3"));
    chat.value4 = static_cast<int>(body.Int("value4"));
    chat.value5 = static_cast<int>(body.Int("value5"));
    chat.text = body.Text("text");
    Broadcast(*room, MSGCHAT_ID, ChatInfoBody(chat));
}

}  // namespace Peer
