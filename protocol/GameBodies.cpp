/*
 * Lays out the game server's message bodies field by field. Each template names a record's fields
 * in wire order and serves both directions: Io is a reader or a writer, and R is const when
 * writing. The order in the struct plays no part, so moving a line here changes the protocol even
 * though everything still compiles. PlayerGameInfo and GameMsgInfo have handwritten readers and
 * writers at the end; the other records go through the LOBBY_BODY lines.
 */
#include "protocol/GameBodies.h"

#include <algorithm>

#include "protocol/BodyIo.h"

using Protocol::Over;
using Protocol::Under;

namespace {

// Seventeen int32, 68 bytes. The standalone body and a room player of kind 0 share this list, so a
// change reaches both.
template <class Io, class R>
void PlayerGameInfoFields(Io& io, R& r) {
    io.Int32(r.score);
    io.Int32(r.wins);
    io.Int32(r.results2);
    io.Int32(r.results3);
    io.Int32(r.value5);
    io.Int32(r.value6);
    io.Int32(r.status);
    io.Int32(r.value8);
    io.Int32(r.value9);
    io.Int32(r.tableIndex);
    io.Int32(r.seatIndex);
    io.Int32(r.value12);
    io.Int32(r.value13);
    io.Int32(r.value14);
    io.Int32(r.value15);
    io.Int32(r.value16);
    io.Int32(r.value17);
}

template <class Io, class R>
void RoomSetInfoFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Byte(r.flag1);
    io.Byte(r.flag2);
    io.Byte(r.flag3);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value5);
    io.Text(r.text);
    io.Int32(r.value6);
    io.Int32(r.value7);
    io.Int32(r.value8);
}

// RoomPlayerExt is another name for RoomSetInfo, so a field added for one appears in the other
// too.
template <class Io, class R>
void RoomPlayerExtFields(Io& io, R& r) {
    RoomSetInfoFields(io, r);
}

template <class Io, class R>
void RoomPlayerInfoFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.nickname);
    io.Byte(r.flag);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value5);
    io.Byte(r.kind);
    // kind is already known here when reading, so one test serves both directions. With kind 0,
    // game and ext follow; with kind 1, the six int32 of alt do. game is filled without the -1
    // presets of ReadPlayerGameInfo.
    if (r.kind == 0) {
        PlayerGameInfoFields(io, r.game);
        RoomPlayerExtFields(io, r.ext);
        Protocol::Absent(io, r.alt);
    } else {
        io.Int32s(r.alt.value);
        Protocol::Absent(io, r.game);
        Protocol::Absent(io, r.ext);
    }
}

template <class Io, class R>
void SeatChangeInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.fromTable);
    io.Int32(r.fromSeat);
    io.Byte(r.flag1);
    io.Int32(r.toTable);
    io.Int32(r.toSeat);
    io.Byte(r.flag2);
    io.Text(r.password);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Byte(r.flag3);
    io.Byte(r.flag4);
}

template <class Io, class R>
void TableInfoFields(Io& io, R& r) {
    io.Int32(r.tableIndex);
    io.Int32(r.value1);
    io.Byte(r.locked);
    io.Text(r.name);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.baseStake);
    io.Int32(r.value4);
}

template <class Io, class R>
void TableListFields(Io& io, R& r) {
    io.Int32(r.value);
    // 130 tables give a count of 100, which keeps the loop inside the array. The tables end the
    // body, so a cut leaves no later field to be read from the wrong place.
    io.Count(r.count, TableList::kMaxTables, Over::kCut, Under::kNone);
    for (int i = 0; i < r.count; ++i) TableInfoFields(io, r.tables[i]);
}

template <class Io, class R>
void RoomPlayerListFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Count(r.count, RoomPlayerList::kMaxPlayers, Over::kFail, Under::kFail);
    for (int i = 0; i < r.count; ++i) RoomPlayerInfoFields(io, r.players[i]);
    // With count 3 this covers players[3] to players[19]. Equality compares the whole array, so
    // leftovers there would make equal lists differ.
    Protocol::ClearAfter(io, r.players, r.count);
}

template <class Io, class R>
void PlayerActInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.action);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
}

template <class Io, class R>
void WatcherLeaveInfoFields(Io& io, R& r) {
    io.Int32s(r.value);
}

template <class Io, class R>
void ClientEnterReqFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.digest);
    io.Block(r.token);
}

template <class Io, class R>
void GetDataReqFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.msgId);
    io.Const32(0);
    io.Const32(0);
    io.Const32(0);
}

template <class Io, class R>
void PlayerStateReqFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.status);
    io.Int32(r.newStatus);
}

template <class Io, class R>
void AcceptInviteReqFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.value);
    io.Const32(-1);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
}

template <class Io, class R>
void RoomIdReqFields(Io& io, R& r) {
    io.Int32(r.roomId);
}

template <class Io, class R>
void RoomSetReqFields(Io& io, R& r) {
    io.Const32(0);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    RoomSetInfoFields(io, r.set);
}

template <class Io, class R>
void MatchStartInfoFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
}

template <class Io, class R>
void MatchStepInfoFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
    // Taken by reference, since a read would otherwise fill copies and leave the record unchanged.
    for (auto& text : r.texts) io.Text(text);
}

template <class Io, class R>
void MatchDataInfoFields(Io& io, R& r) {
    // Goes first because the tests below depend on it. A mask of 0x12 is 0x10 plus 0x2, so text
    // and value3 are sent, then message. Before writing, the bit of each filled field must be set,
    // or its value is left out.
    io.Int32(r.mask);
    if (r.mask & 0x2) io.Text(r.text);
    if (r.mask & 0x4) io.Int32(r.value1);
    if (r.mask & 0x8) io.Int32(r.value2);
    if (r.mask & 0x10) io.Int64(r.value3);
    if (r.mask & 0x100000) io.Int32(r.value4);
    if (r.mask & 0x200000) io.Int32(r.value5);
    io.Text(r.message);
}

template <class Io, class R>
void TableStatusInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.tableIndex);
    io.Int32(r.status);
}

template <class Io, class R>
void GameResultInfoFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
    // A cut would not do here, because length and data follow: with 21 values cut to 20, the last
    // one would be read as length.
    io.Count(r.count, GameResultInfo::kMaxValues, Over::kFail, Under::kNone);
    for (int i = 0; i < r.count; ++i) io.Int32(r.values[i]);
    io.Count(r.length, GameResultInfo::kMaxData, Over::kFail, Under::kNone);
    for (int i = 0; i < r.length; ++i) io.Byte(r.data[i]);
}

template <class Io, class R>
void NotifyClientInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.code);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Text(r.text);
}

}  // namespace

LOBBY_BODY(RoomPlayerExt)
LOBBY_BODY(RoomSetInfo)
LOBBY_BODY(RoomPlayerInfo)
LOBBY_BODY(SeatChangeInfo)
LOBBY_BODY(TableInfo)
LOBBY_BODY(TableList)
LOBBY_BODY_IN_PLACE(RoomPlayerList)
LOBBY_BODY(PlayerActInfo)
LOBBY_BODY(WatcherLeaveInfo)
LOBBY_BODY(ClientEnterReq)
LOBBY_BODY(GetDataReq)
LOBBY_BODY(PlayerStateReq)
LOBBY_BODY(AcceptInviteReq)
LOBBY_BODY(RoomIdReq)
LOBBY_BODY(RoomSetReq)
LOBBY_BODY(MatchStartInfo)
LOBBY_BODY(MatchStepInfo)
LOBBY_BODY(MatchDataInfo)
LOBBY_BODY(TableStatusInfo)
LOBBY_BODY(GameResultInfo)
LOBBY_BODY(NotifyClientInfo)

MsgStream& ReadPlayerGameInfo(MsgStream& s, PlayerGameInfo& r) {
    r = PlayerGameInfo{};
    // Must stand between the reset, which would wipe the presets, and the read, whose indexes they
    // would overwrite.
    r.tableIndex = r.seatIndex = -1;
    Protocol::BodyReader io(s);
    PlayerGameInfoFields(io, r);
    return s;
}

MsgStream& WritePlayerGameInfo(MsgStream& s, const PlayerGameInfo& r) {
    Protocol::BodyWriter io(s);
    PlayerGameInfoFields(io, r);
    return s;
}

// A game message's length is cut to the record's room both ways instead of refused.
MsgStream& ReadGameMsgInfo(MsgStream& s, GameMsgInfo& r) {
    r = GameMsgInfo{};
    s.ReadInt32(r.roomId);
    int32_t length;
    s.ReadInt32(length);
    // Clamped before the cast to size_t, where a length of -5 would become a huge size. 9,000
    // becomes 8,000, so the block fits data.
    r.length = std::clamp(length, 0, GameMsgInfo::kMaxData);
    s.ReadBlock(r.data, static_cast<size_t>(r.length));
    return s;
}

MsgStream& WriteGameMsgInfo(MsgStream& s, const GameMsgInfo& r) {
    // r is const, so the clamped length is a local; the number and the block both use it and agree
    // on the wire.
    const int32_t length = std::clamp(r.length, 0, GameMsgInfo::kMaxData);
    s.WriteInt32(r.roomId);
    s.WriteInt32(length);
    s.WriteBlock(r.data, static_cast<size_t>(length));
    return s;
}
