// Bodies of the game server's messages (ids 13010 to 13200) and the records that rooms and
// game modules share: PlayerGameInfo, RoomPlayerInfo, SeatChangeInfo, GameMsgInfo, RoomSetInfo.
// The records passed to game modules are plain layouts (no pointers, trivially copyable).
#pragma once

#include <cstdint>
#include <type_traits>

#include "protocol/CommonBodies.h"
#include "protocol/MsgStream.h"
#include "protocol/SignUpBodies.h"

// A player's game part: MSGPLAYERGAMEINFO behind the user id, and inside RoomPlayerInfo.
struct PlayerGameInfo {
    int32_t score;
    int32_t wins;
    int32_t results2, results3;  // losses, draws
    int32_t value5, value6;
    int32_t status;  // 3 ready, 4 and 6 playing, 5 watching, 11 under trusteeship
    int32_t value8;
    int32_t value9;      // the room id
    int32_t tableIndex;  // -1 none
    int32_t seatIndex;   // -1 none
    int32_t value12, value13, value14, value15, value16, value17;
    bool operator==(const PlayerGameInfo&) const = default;
};

// A player's table preferences, kept by the main window and sent with MSGGSROOMSET; a room
// player's extension (RoomPlayerExt) has the same fields.
struct RoomSetInfo {
    int32_t value1;
    uint8_t flag1, flag2, flag3;
    int32_t value2, value3, value4, value5;
    FixedText<16> text;
    int32_t value6, value7, value8;
    bool operator==(const RoomSetInfo&) const = default;
};
using RoomPlayerExt = RoomSetInfo;
using RoomPlayerAlt = IntSix;

// One player of a room. kind 0 carries game and ext on the wire, any other kind alt; the
// parts not sent stay zero.
struct RoomPlayerInfo {
    int32_t areaId, userNumber;
    FixedText<21> nickname;
    uint8_t flag;    // '0' a woman, any other value a man
    int32_t value1;  // head picture
    int32_t value2;
    int32_t value3;  // VIP level
    int32_t value4;  // gold
    int32_t value5;
    uint8_t kind;
    PlayerGameInfo game;
    RoomPlayerExt ext;
    RoomPlayerAlt alt;
    bool operator==(const RoomPlayerInfo&) const = default;
};

// MSGPLAYERCHANGESEAT, both ways. On the wire the password comes before value1 and value2.
struct SeatChangeInfo {
    int32_t roomId;
    int32_t areaId, userNumber;
    int32_t fromTable, fromSeat;
    uint8_t flag1;
    int32_t toTable, toSeat;
    uint8_t flag2;  // 1 when asked with a table password
    int32_t value1, value2;
    FixedText<33> password;
    uint8_t flag3;  // watch
    uint8_t flag4;
    bool operator==(const SeatChangeInfo&) const = default;
};

// MSGGAMEMSG, both ways: a game module's own message. A length above 8,000 is read as 8,000
// (the rest is dropped) and a negative one as 0; the writer cuts it to 0..8,000 the same way.
struct GameMsgInfo {
    static constexpr int kMaxData = 8000;
    int32_t roomId;  // filled when sending, ignored when receiving
    int32_t length;
    uint8_t data[kMaxData];
    bool operator==(const GameMsgInfo&) const = default;
};

struct TableInfo {
    int32_t tableIndex;
    int32_t value1;
    uint8_t locked;
    FixedText<80> name;
    int32_t value2, value3;
    int32_t baseStake = 1;  // shown as "%d底"
    int32_t value4;
    bool operator==(const TableInfo&) const = default;
};

// MSGTABLELIST: above 100 tables is read as 100, 0 or less as none.
struct TableList {
    static constexpr int kMaxTables = 100;
    int32_t value;
    int32_t count;
    TableInfo tables[kMaxTables];
    bool operator==(const TableList&) const = default;
};

// MSGPLAYERLIST: a count outside 0..20 refuses the body. The wire order is value1, value2,
// value3, count.
struct RoomPlayerList {
    static constexpr int kMaxPlayers = 20;
    int32_t value1;
    int32_t count;
    int32_t value2, value3;
    RoomPlayerInfo players[kMaxPlayers];
    bool operator==(const RoomPlayerList&) const = default;
};

// MSGPLAYERACT, both ways: an act of one player on another.
struct PlayerActInfo {
    int32_t roomId, action, areaId, userNumber, value1, value2;
    int32_t value3;  // 0 when the lobby sends
    bool operator==(const PlayerActInfo&) const = default;
};

// MSGWATCHERLEAVE
struct WatcherLeaveInfo {
    int32_t value[7];
    bool operator==(const WatcherLeaveInfo&) const = default;
};

// MSGGSCLIENTENTER
struct ClientEnterReq {
    int32_t roomId;
    int32_t areaId, userNumber;
    FixedText<33> digest;
    uint8_t token[16];
    bool operator==(const ClientEnterReq&) const = default;
};

// MSGGSGETDATA: three int32 0 follow on the wire.
struct GetDataReq {
    int32_t roomId;
    int32_t msgId;  // the message the server is to send again
    bool operator==(const GetDataReq&) const = default;
};

// MSGGSPLAYERSTATE
struct PlayerStateReq {
    int32_t roomId, areaId, userNumber;
    int32_t status;     // the player's current one
    int32_t newStatus;  // 3
    bool operator==(const PlayerStateReq&) const = default;
};

// MSGGSACCEPTINVITE: -1 follows value on the wire.
struct AcceptInviteReq {
    int32_t roomId;
    int32_t value;  // from the invitation
    int32_t areaId, userNumber;
    bool operator==(const AcceptInviteReq&) const = default;
};

// MSGGSQUICKJOIN and MSGGSGAMEREADY
struct RoomIdReq {
    int32_t roomId;
    bool operator==(const RoomIdReq&) const = default;
};

// MSGGSROOMSET: an int32 0 leads on the wire.
struct RoomSetReq {
    int32_t areaId, userNumber;
    RoomSetInfo set;
    bool operator==(const RoomSetReq&) const = default;
};

// MSGGSMATCHSTART
struct MatchStartInfo {
    int32_t value1, value2;
    bool operator==(const MatchStartInfo&) const = default;
};

// MSGMATCHSTEP: the title and three lines of the match panel among the five texts.
struct MatchStepInfo {
    int32_t value1, value2;
    FixedText<50> texts[5];
    bool operator==(const MatchStepInfo&) const = default;
};

// MSGMATCHDATA behind a leading int32: only the fields whose bit is set in mask are on the
// wire (0x2 text, 0x4 value1, 0x8 value2, 0x10 value3, 0x100000 value4, 0x200000 value5), then
// message always.
struct MatchDataInfo {
    int32_t mask;
    FixedText<128> text;
    int32_t value1, value2;
    int64_t value3;
    int32_t value4, value5;
    FixedText<256> message;
    bool operator==(const MatchDataInfo&) const = default;
};

// MSGTABLESTATUS
struct TableStatusInfo {
    int32_t roomId, tableIndex, status;
    bool operator==(const TableStatusInfo&) const = default;
};

// MSGTABLEMULTIPLE
using TableMultipleInfo = IntQuad;

// MSGGAMERESULT: above 20 values or 3,800 bytes refuses the body; 0 or less means none.
struct GameResultInfo {
    static constexpr int kMaxValues = 20;
    static constexpr int kMaxData = 3800;
    int32_t value1, value2;
    int32_t count;
    int32_t values[kMaxValues];
    int32_t length;
    uint8_t data[kMaxData];
    bool operator==(const GameResultInfo&) const = default;
};

// MSGGSNOTIFYCLIENT: code 0 tells the room's game window, 10 clears every stored player's
// table and seat.
struct NotifyClientInfo {
    int32_t roomId;
    int32_t code;
    int32_t value1, value2;
    FixedText<1024> text;
    bool operator==(const NotifyClientInfo&) const = default;
};

// Game modules receive these by value.
static_assert(sizeof(PlayerGameInfo) == 68);
static_assert(sizeof(GameMsgInfo) == 8008);
static_assert(sizeof(IntSix) == 24);
static_assert(std::is_trivially_copyable_v<RoomPlayerInfo> &&
              std::is_standard_layout_v<RoomPlayerInfo>);
static_assert(std::is_trivially_copyable_v<GameMsgInfo> && std::is_standard_layout_v<GameMsgInfo>);
static_assert(std::is_trivially_copyable_v<MatchDataInfo> &&
              std::is_standard_layout_v<MatchDataInfo>);
static_assert(std::is_trivially_copyable_v<MatchStepInfo> &&
              std::is_standard_layout_v<MatchStepInfo>);
static_assert(std::is_trivially_copyable_v<MatchAwardInfo> &&
              std::is_standard_layout_v<MatchAwardInfo>);

// Presets tableIndex and seatIndex to -1 before reading them.
MsgStream& ReadPlayerGameInfo(MsgStream& s, PlayerGameInfo& r);
MsgStream& WritePlayerGameInfo(MsgStream& s, const PlayerGameInfo& r);
MsgStream& ReadRoomPlayerExt(MsgStream& s, RoomPlayerExt& r);
MsgStream& WriteRoomPlayerExt(MsgStream& s, const RoomPlayerExt& r);
MsgStream& ReadRoomSetInfo(MsgStream& s, RoomSetInfo& r);
MsgStream& WriteRoomSetInfo(MsgStream& s, const RoomSetInfo& r);
MsgStream& ReadRoomPlayerInfo(MsgStream& s, RoomPlayerInfo& r);
MsgStream& WriteRoomPlayerInfo(MsgStream& s, const RoomPlayerInfo& r);
MsgStream& ReadSeatChangeInfo(MsgStream& s, SeatChangeInfo& r);
MsgStream& WriteSeatChangeInfo(MsgStream& s, const SeatChangeInfo& r);
MsgStream& ReadGameMsgInfo(MsgStream& s, GameMsgInfo& r);
MsgStream& WriteGameMsgInfo(MsgStream& s, const GameMsgInfo& r);
MsgStream& ReadTableInfo(MsgStream& s, TableInfo& r);
MsgStream& WriteTableInfo(MsgStream& s, const TableInfo& r);
MsgStream& ReadTableList(MsgStream& s, TableList& r);
MsgStream& WriteTableList(MsgStream& s, const TableList& r);
MsgStream& ReadRoomPlayerList(MsgStream& s, RoomPlayerList& r);
MsgStream& WriteRoomPlayerList(MsgStream& s, const RoomPlayerList& r);
MsgStream& ReadPlayerActInfo(MsgStream& s, PlayerActInfo& r);
MsgStream& WritePlayerActInfo(MsgStream& s, const PlayerActInfo& r);
MsgStream& ReadWatcherLeaveInfo(MsgStream& s, WatcherLeaveInfo& r);
MsgStream& WriteWatcherLeaveInfo(MsgStream& s, const WatcherLeaveInfo& r);
MsgStream& ReadClientEnterReq(MsgStream& s, ClientEnterReq& r);
MsgStream& WriteClientEnterReq(MsgStream& s, const ClientEnterReq& r);
MsgStream& ReadGetDataReq(MsgStream& s, GetDataReq& r);
MsgStream& WriteGetDataReq(MsgStream& s, const GetDataReq& r);
MsgStream& ReadPlayerStateReq(MsgStream& s, PlayerStateReq& r);
MsgStream& WritePlayerStateReq(MsgStream& s, const PlayerStateReq& r);
MsgStream& ReadAcceptInviteReq(MsgStream& s, AcceptInviteReq& r);
MsgStream& WriteAcceptInviteReq(MsgStream& s, const AcceptInviteReq& r);
MsgStream& ReadRoomIdReq(MsgStream& s, RoomIdReq& r);
MsgStream& WriteRoomIdReq(MsgStream& s, const RoomIdReq& r);
MsgStream& ReadRoomSetReq(MsgStream& s, RoomSetReq& r);
MsgStream& WriteRoomSetReq(MsgStream& s, const RoomSetReq& r);
MsgStream& ReadMatchStartInfo(MsgStream& s, MatchStartInfo& r);
MsgStream& WriteMatchStartInfo(MsgStream& s, const MatchStartInfo& r);
MsgStream& ReadMatchStepInfo(MsgStream& s, MatchStepInfo& r);
MsgStream& WriteMatchStepInfo(MsgStream& s, const MatchStepInfo& r);
MsgStream& ReadMatchDataInfo(MsgStream& s, MatchDataInfo& r);
MsgStream& WriteMatchDataInfo(MsgStream& s, const MatchDataInfo& r);
MsgStream& ReadTableStatusInfo(MsgStream& s, TableStatusInfo& r);
MsgStream& WriteTableStatusInfo(MsgStream& s, const TableStatusInfo& r);
MsgStream& ReadGameResultInfo(MsgStream& s, GameResultInfo& r);
MsgStream& WriteGameResultInfo(MsgStream& s, const GameResultInfo& r);
MsgStream& ReadNotifyClientInfo(MsgStream& s, NotifyClientInfo& r);
MsgStream& WriteNotifyClientInfo(MsgStream& s, const NotifyClientInfo& r);
