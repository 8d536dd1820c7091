/*
 * Pins down the wire form of the game room message bodies. Small helpers build the same data
 * twice, once as a record and once as hand-laid bytes, and golden::Run writes each record and
 * reads each byte string to see that the two agree. The tests after it feed the readers bodies
 * with counts that are too large or negative, or that end early, and show which counts are cut to
 * a limit and which are refused. The last test reads into a record already in use.
 */
#include "protocol/GameBodies.h"
#include "protocol/tests/Golden.h"

namespace {

using golden::Both;
using golden::Wire;

const char kDigest[] = "94E304F6984ED9607382B7FBB6133EE4";

// Values are given by position, so they follow the declaration order of PlayerGameInfo, and
// GameWire must list the same 17 in the order they travel. A field added or moved there shifts the
// values here.
const PlayerGameInfo kGame{1500, 10, 5, 2, 0, 0, 3, 0, 1001, 4, 2, 12, 13, 14, 15, 16, 17};
// Serves RoomSetInfo, RoomPlayerExt, the ext part of a kind 0 player and the set inside
// RoomSetReq. SetWire holds its bytes, with the text as four GBK bytes.
const RoomSetInfo kSet{.value1 = 1,
                       .flag1 = 1,
                       .flag2 = 0,
                       .flag3 = 1,
                       .value2 = 2,
                       .value3 = 3,
                       .value4 = 4,
                       .value5 = 5,
                       .text = "桌子",
                       .value6 = 6,
                       .value7 = 7,
                       .value8 = 8};

// Appends the bytes of kGame, 17 int32 or 68 bytes, to the wire passed in and returns that same
// wire so that calls can be chained.
Wire& GameWire(Wire& w) {
    return w.i32(1500)
        .i32(10)
        .i32(5)
        .i32(2)
        .i32(0)
        .i32(0)
        .i32(3)
        .i32(0)
        .i32(1001)
        .i32(4)
        .i32(2)
        .i32(12)
        .i32(13)
        .i32(14)
        .i32(15)
        .i32(16)
        .i32(17);
}
// Appends the 40 bytes of kSet: 4, three flags, 16, a one-byte prefix with four GBK bytes, then
// 12. It returns the caller's wire, not a new one, so a result built on a temporary has to be
// copied within the same statement, as passing it by value to Both does.
Wire& SetWire(Wire& w) {
    return w.i32(1)
        .u8(1)
        .u8(0)
        .u8(1)
        .i32(2)
        .i32(3)
        .i32(4)
        .i32(5)
        .str("\xD7\xC0\xD7\xD3")
        .i32(6)
        .i32(7)
        .i32(8);
}
// One room player of kind 0: the user id, nickname, sex, five values, kind, game part, ext.
Wire& PlayerWire(Wire& w, int userNumber) {
    // The byte '0' is a character, 0x30, while the closing kind is the number 0. That kind decides
    // what comes next: the game and ext parts below follow only because it is 0.
    w.i32(3)
        .i32(userNumber)
        .str("\xB0\xD9\xB7\xF2\xB3\xA4")
        .u8('0')
        .i32(1)
        .i32(2)
        .i32(3)
        .i32(4)
        .i32(5)
        .u8(0);
    // Game part first, then ext. Nothing on the wire marks where one ends and the other begins, so
    // the order is fixed.
    GameWire(w);
    return SetWire(w);
}
// The record that PlayerWire spells out in bytes for the same userNumber; the two must be changed
// together. alt stays empty because a kind 0 player does not carry it.
RoomPlayerInfo Player(int userNumber) {
    return RoomPlayerInfo{.areaId = 3,
                          .userNumber = userNumber,
                          .nickname = "百夫长",
                          .flag = '0',
                          .value1 = 1,
                          .value2 = 2,
                          .value3 = 3,
                          .value4 = 4,
                          .value5 = 5,
                          .kind = 0,
                          .game = kGame,
                          .ext = kSet,
                          .alt = {}};
}

// Some bodies carry integers that the records here do not name: GetDataReq ends in three zeros,
// AcceptInviteReq has -1 between value and areaId, and RoomSetReq opens with a 0. They belong to
// the layout, and leaving one out would break the match.
TEST(GameBodies, GoldenBytes) {
    Wire game, set, player0, players, tables;
    GameWire(game);
    SetWire(set);
    PlayerWire(player0, 9);
    // The count travels last in the list header: the wire has value1, value2, value3, count as 1,
    // 2, 3, 1, while the record names count second. The player follows at once.
    PlayerWire(players.i32(1).i32(2).i32(3).i32(1), 9);
    // Header value 5 and count 2, then two tables. The literal is split before its "1" because a
    // \x escape takes in every hex digit after it, so \xD31 would be read as one number. The
    // second table has an empty text, sent as a lone zero prefix byte, and a base stake of 1.
    tables.i32(5)
        .i32(2)
        .i32(0)
        .i32(1)
        .u8(1)
        .str(
            "\xD7\xC0\xD7\xD3"
            "1")
        .i32(2)
        .i32(3)
        .i32(100)
        .i32(4)
        .i32(1)
        .i32(0)
        .u8(0)
        .str("")
        .i32(0)
        .i32(0)
        .i32(1)
        .i32(0);

    ClientEnterReq enter{
        .roomId = 1001, .areaId = 3, .userNumber = 9, .digest = kDigest, .token = {}};
    // The token is a bare block of 16 bytes with no length ahead of it. A mark in its first byte
    // shows where it starts: the expected bytes are 0x11 and fifteen zeros.
    enter.token[0] = 0x11;
    // The last data byte is 0, so code that took the data as zero-terminated text would lose it;
    // length alone says how much is sent.
    GameMsgInfo message{.roomId = 1001, .length = 3, .data = {0xDE, 0xAD, 0x00}};
    // Two counted runs follow each other on the wire: count 2 with the int32 values -5 and 5, then
    // length 2 with the bytes AA BB.
    GameResultInfo result{
        .value1 = 1, .value2 = 2, .count = 2, .values = {-5, 5}, .length = 2, .data = {0xAA, 0xBB}};
    auto tableList = std::make_unique<TableList>();
    tableList->value = 5;
    tableList->count = 2;
    // Set by position, with the base stake seventh: 100 here, 1 in the next table.
    tableList->tables[0] = {0, 1, 1, "桌子1", 2, 3, 100, 4};
    tableList->tables[1] = {1, 0, 0, "", 0, 0, 1, 0};
    auto playerList = std::make_unique<RoomPlayerList>();
    *playerList = {.value1 = 1, .count = 1, .value2 = 2, .value3 = 3, .players = {Player(9)}};

    // In MatchDataInfo the mask tells which fields are sent. 0x30001E has six bits set (1 to 4, 20
    // and 21) and the six fields from text to value5 go out; with mask 0 only the message follows,
    // which is sent either way. value3 is 64 bits wide and travels low half first, so
    // 0x0000000200000001 becomes 1, then 2. Each case holds its own copy of the record and the
    // wire, so the locals above are only sources.
    golden::Run({
        Both("PlayerGameInfo", kGame, game, ReadPlayerGameInfo, WritePlayerGameInfo),
        Both("RoomSetInfo", kSet, set, ReadRoomSetInfo, WriteRoomSetInfo),
        Both("RoomPlayerExt", kSet, set, ReadRoomPlayerExt, WriteRoomPlayerExt),
        Both("RoomPlayerInfo kind 0", Player(9), player0, ReadRoomPlayerInfo, WriteRoomPlayerInfo),
        // Any other kind carries six int32 and nothing else; the game part stays zero.
        Both("RoomPlayerInfo kind 1",
             RoomPlayerInfo{.areaId = 3,
                            .userNumber = 9,
                            .nickname = "a",
                            .flag = '1',
                            .value1 = 1,
                            .value2 = 2,
                            .value3 = 3,
                            .value4 = 4,
                            .value5 = 5,
                            .kind = 1,
                            .game = {},
                            .ext = {},
                            .alt = {{1, 2, 3, 4, -1, -1}}},
             Wire()
                 .i32(3)
                 .i32(9)
                 .str("a")
                 .u8('1')
                 .i32(1)
                 .i32(2)
                 .i32(3)
                 .i32(4)
                 .i32(5)
                 .u8(1)
                 .i32(1)
                 .i32(2)
                 .i32(3)
                 .i32(4)
                 .i32(-1)
                 .i32(-1),
             ReadRoomPlayerInfo, WriteRoomPlayerInfo),
        // On the wire the password comes before value1 and value2.
        Both("SeatChangeInfo",
             SeatChangeInfo{.roomId = 1001,
                            .areaId = 3,
                            .userNumber = 9,
                            .fromTable = -1,
                            .fromSeat = -1,
                            .flag1 = 1,
                            .toTable = 4,
                            .toSeat = 2,
                            .flag2 = 1,
                            .value1 = 7,
                            .value2 = 8,
                            .password = "密码",
                            .flag3 = 1,
                            .flag4 = 0},
             Wire()
                 .i32(1001)
                 .i32(3)
                 .i32(9)
                 .i32(-1)
                 .i32(-1)
                 .u8(1)
                 .i32(4)
                 .i32(2)
                 .u8(1)
                 .str("\xC3\xDC\xC2\xEB")
                 .i32(7)
                 .i32(8)
                 .u8(1)
                 .u8(0),
             ReadSeatChangeInfo, WriteSeatChangeInfo),
        Both("GameMsgInfo", message, Wire().i32(1001).i32(3).u8(0xDE).u8(0xAD).u8(0),
             ReadGameMsgInfo, WriteGameMsgInfo),
        Both("TableList", *tableList, tables, ReadTableList, WriteTableList),
        Both("RoomPlayerList", *playerList, players, ReadRoomPlayerList, WriteRoomPlayerList),
        Both("PlayerActInfo",
             PlayerActInfo{.roomId = 1001,
                           .action = 2,
                           .areaId = 3,
                           .userNumber = 10,
                           .value1 = 4,
                           .value2 = 1,
                           .value3 = 0},
             Wire().i32(1001).i32(2).i32(3).i32(10).i32(4).i32(1).i32(0), ReadPlayerActInfo,
             WritePlayerActInfo),
        Both("WatcherLeaveInfo", WatcherLeaveInfo{{1, 2, 3, 4, 5, 6, 7}},
             Wire().i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7), ReadWatcherLeaveInfo,
             WriteWatcherLeaveInfo),
        Both("ClientEnterReq", enter,
             Wire().i32(1001).i32(3).i32(9).str(kDigest).u8(0x11).fill(15, 0), ReadClientEnterReq,
             WriteClientEnterReq),
        Both("GetDataReq", GetDataReq{.roomId = 1001, .msgId = 13060},
             Wire().i32(1001).i32(13060).i32(0).i32(0).i32(0), ReadGetDataReq, WriteGetDataReq),
        Both("PlayerStateReq",
             PlayerStateReq{
                 .roomId = 1001, .areaId = 3, .userNumber = 9, .status = 5, .newStatus = 3},
             Wire().i32(1001).i32(3).i32(9).i32(5).i32(3), ReadPlayerStateReq, WritePlayerStateReq),
        Both("AcceptInviteReq",
             AcceptInviteReq{.roomId = 1001, .value = 6, .areaId = 3, .userNumber = 9},
             Wire().i32(1001).i32(6).i32(-1).i32(3).i32(9), ReadAcceptInviteReq,
             WriteAcceptInviteReq),
        Both("RoomIdReq", RoomIdReq{.roomId = 1001}, Wire().i32(1001), ReadRoomIdReq,
             WriteRoomIdReq),
        Both("RoomSetReq", RoomSetReq{.areaId = 3, .userNumber = 9, .set = kSet},
             SetWire(Wire().i32(0).i32(3).i32(9)), ReadRoomSetReq, WriteRoomSetReq),
        Both("MatchStartInfo", MatchStartInfo{.value1 = 1, .value2 = 2}, Wire().i32(1).i32(2),
             ReadMatchStartInfo, WriteMatchStartInfo),
        Both("MatchStepInfo",
             MatchStepInfo{.value1 = 1, .value2 = 2, .texts = {"比赛", "a", "b", "c", ""}},
             Wire().i32(1).i32(2).str("\xB1\xC8\xC8\xFC").str("a").str("b").str("c").str(""),
             ReadMatchStepInfo, WriteMatchStepInfo),
        Both("MatchDataInfo, every field",
             MatchDataInfo{.mask = 0x30001E,
                           .text = "冠军",
                           .value1 = 4,
                           .value2 = 8,
                           .value3 = 0x0000000200000001,
                           .value4 = 5,
                           .value5 = 6,
                           .message = "比赛"},
             Wire()
                 .i32(0x30001E)
                 .str("\xB9\xDA\xBE\xFC")
                 .i32(4)
                 .i32(8)
                 .i32(1)
                 .i32(2)
                 .i32(5)
                 .i32(6)
                 .str("\xB1\xC8\xC8\xFC"),
             ReadMatchDataInfo, WriteMatchDataInfo),
        Both("MatchDataInfo, mask 0", MatchDataInfo{.mask = 0, .message = "x"},
             Wire().i32(0).str("x"), ReadMatchDataInfo, WriteMatchDataInfo),
        Both("TableStatusInfo", TableStatusInfo{.roomId = 1001, .tableIndex = 4, .status = 1},
             Wire().i32(1001).i32(4).i32(1), ReadTableStatusInfo, WriteTableStatusInfo),
        Both("TableMultipleInfo", TableMultipleInfo{{1, 2, 3, 4}},
             Wire().i32(1).i32(2).i32(3).i32(4), ReadIntQuad, WriteIntQuad),
        Both("GameResultInfo", result,
             Wire().i32(1).i32(2).i32(2).i32(-5).i32(5).i32(2).u8(0xAA).u8(0xBB),
             ReadGameResultInfo, WriteGameResultInfo),
        Both("NotifyClientInfo",
             NotifyClientInfo{
                 .roomId = 1001, .code = 10, .value1 = 1, .value2 = 2, .text = "系统通知"},
             Wire().i32(1001).i32(10).i32(1).i32(2).str("\xCF\xB5\xCD\xB3\xCD\xA8\xD6\xAA"),
             ReadNotifyClientInfo, WriteNotifyClientInfo),
    });
}

// An overlong length is cut, not refused: the reader stores 8000 bytes and stops there. The other
// 1000 stay unread, so a caller that reads on from the same stream would meet them as the next
// field.
TEST(GameBodies, GameMessageOf9000BytesIsCutTo8000) {
    Wire wire = Wire().i32(1001).i32(9000);
    // 251 divides neither 8000 nor 1000, so a copy shifted by such a round number of bytes would
    // show: byte 7999 must be 7999 - 31 * 251 = 218.
    for (int i = 0; i < 9000; ++i) wire.u8(i % 251);
    size_t left = 0;
    const auto message = golden::ReadAll(wire.bytes(), ReadGameMsgInfo, &left);
    EXPECT_EQ(message->length, 8000);
    EXPECT_EQ(message->data[7999], 7999 % 251);
    EXPECT_EQ(left, 1000u);
    // A negative length becomes 0 and no data byte is asked for; this body ends right after its
    // two integers.
    EXPECT_EQ(golden::ReadAll(Wire().i32(1).i32(-5).bytes(), ReadGameMsgInfo)->length, 0);

    // The writer cuts a length outside 0..8000 the same way.
    auto big = std::make_unique<GameMsgInfo>();
    big->length = 9000;
    // Room for more than 9008 bytes, so it is the writer's own limit that stops at 8000 and not
    // the end of the buffer.
    std::vector<uint8_t> buffer(10200);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    WriteGameMsgInfo(s, *big);
    // Two int32 of four bytes each, the room id and the length, come ahead of the data.
    EXPECT_EQ(s.Used(), 8u + 8000u);
    // The length sent must be the cut one, or a reader would look for 1000 bytes that are not
    // there. It starts at byte 4, low byte first: 8000 is 0x1F40, so 0x40 | 0x1F << 8.
    EXPECT_EQ(buffer[4] | buffer[5] << 8, 8000);
    big->length = -1;
    // A fresh stream over the same buffer counts from 0 again; with length -1 just the two
    // integers are written.
    s = MsgStream::ForWriting(buffer.data(), buffer.size());
    WriteGameMsgInfo(s, *big);
    EXPECT_EQ(s.Used(), 8u);
}

TEST(GameBodies, TableListOf150IsReadAs100) {
    Wire wire = Wire().i32(0).i32(150);
    // An entry takes 4 + 4 + 1 + 2 + 4 * 4 = 27 bytes, the text "t" being a prefix and one letter.
    // The index i goes in first and seventh, where tableIndex and baseStake are read, so the last
    // table kept can be told from its neighbours.
    for (int i = 0; i < 150; ++i) wire.i32(i).i32(0).u8(0).str("t").i32(0).i32(0).i32(i).i32(0);
    size_t left = 0;
    const auto list = golden::ReadAll(wire.bytes(), ReadTableList, &left);
    EXPECT_EQ(list->count, 100);
    EXPECT_EQ(list->tables[99].tableIndex, 99);
    EXPECT_EQ(list->tables[99].baseStake, 99);
    // The 50 tables over the limit are not skipped: their 1350 bytes are still in the stream.
    EXPECT_EQ(left, 50u * 27);
    // Tables not sent keep the preset base stake of 1.
    const auto none = golden::ReadAll(Wire().i32(0).i32(0).bytes(), ReadTableList);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->tables[0].baseStake, 1);
}

// These counts end the read with agproexception reason 2 instead of being cut: 21 players, 21
// result values, 3801 result bytes. For players and bytes the largest accepted count, 20 and 3800,
// is read as well.
TEST(GameBodies, RefusedCounts) {
    Wire players = Wire().i32(1).i32(2).i32(3).i32(21);
    // All 21 players are really sent, so the refusal comes from the count and not from bytes
    // running out, which would throw biosexception.
    for (int i = 0; i < 21; ++i) PlayerWire(players, i);
    EXPECT_EQ(golden::Outcome(players.bytes(), ReadRoomPlayerList), "agpro2");
    Wire twenty = Wire().i32(1).i32(2).i32(3).i32(20);
    for (int i = 0; i < 20; ++i) PlayerWire(twenty, i);
    EXPECT_EQ(golden::ReadAll(twenty.bytes(), ReadRoomPlayerList)->players[19].userNumber, 19);

    Wire values21 = Wire().i32(1).i32(2).i32(21);
    for (int i = 0; i < 21; ++i) values21.i32(i);
    // The data length, 0, completes the body, so the count of 21 is the one thing the reader can
    // object to.
    values21.i32(0);
    EXPECT_EQ(golden::Outcome(values21.bytes(), ReadGameResultInfo), "agpro2");
    // The values count is 0, so the data length follows directly, and all 3801 bytes are present
    // behind it.
    Wire bytes3801 = Wire().i32(1).i32(2).i32(0).i32(3801).fill(3801, 7);
    EXPECT_EQ(golden::Outcome(bytes3801.bytes(), ReadGameResultInfo), "agpro2");
    Wire bytes3800 = Wire().i32(1).i32(2).i32(0).i32(3800).fill(3800, 7);
    EXPECT_EQ(golden::ReadAll(bytes3800.bytes(), ReadGameResultInfo)->data[3799], 7);
    // A count of -1 carries no values: the length follows at once.
    const auto none =
        golden::ReadAll(Wire().i32(1).i32(2).i32(-1).i32(1).u8(9).bytes(), ReadGameResultInfo);
    // The record keeps 0, not the -1 that was sent, so code that loops up to count sees no values.
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->length, 1);
    EXPECT_EQ(none->data[0], 9);
}

// The longest text taken has 1023 bytes; one of 1024 is refused, not cut. Both are over 254 bytes
// and so travel behind a three-byte prefix, FF FF 03 for 1023.
TEST(GameBodies, NotifyClientTextsOfFourBytesAndMoreAreTaken) {
    const auto notice =
        golden::ReadAll(Wire().i32(1001).i32(0).i32(0).i32(0).str(std::string(1023, 'n')).bytes(),
                        ReadNotifyClientInfo);
    EXPECT_EQ(notice->code, 0);
    EXPECT_EQ(notice->text.View().size(), 1023u);
    EXPECT_EQ(
        golden::Outcome(Wire().i32(1001).i32(0).i32(0).i32(0).str(std::string(1024, 'n')).bytes(),
                        ReadNotifyClientInfo),
        "agpro2");
}

TEST(GameBodies, PlayerGameInfoPresetsItsSeatBeforeReading) {
    // Cut after nine values: the read fails, table and seat are still "none".
    Wire wire;
    // Sends 1 to 9, so value9 must be 9. These 36 bytes are used up when the tenth int32 is read,
    // and that read throws.
    for (int i = 0; i < 9; ++i) wire.i32(i + 1);
    PlayerGameInfo game{};
    MsgStream s = MsgStream::ForReading(wire.bytes().data(), wire.bytes().size());
    EXPECT_THROW(ReadPlayerGameInfo(s, game), biosexception);
    // Values read before the failure stay in the record; a failed read does not undo them.
    EXPECT_EQ(game.value9, 9);
    // Zero would not do for "none", since 0 is a table index in use: the table list above starts
    // with it.
    EXPECT_EQ(game.tableIndex, -1);
    EXPECT_EQ(game.seatIndex, -1);
}

}  // namespace

namespace {

// A list read into a record that held a longer one, of the other kind and longer names, holds
// what a fresh record gets from the same bytes: nothing of the old list stays.
TEST(GameBodies, APlayerListReadAgainLeavesNothingOfTheLastOne) {
    Wire twenty = Wire().i32(1).i32(2).i32(3).i32(20);
    for (int i = 0; i < 20; ++i) PlayerWire(twenty, i);
    // The header values differ from those of the first list, so a header field left over would
    // show as well.
    Wire two = Wire().i32(4).i32(5).i32(6).i32(2);
    for (int i = 0; i < 2; ++i) {
        // Kind 1 entries: six int32 take the place of the game and ext parts, so those two must
        // fall back to their defaults where a kind 0 player was in the slot.
        two.i32(7).i32(70 + i).str("ab").u8('1').i32(0).i32(0).i32(0).i32(0).i32(0).u8(1);
        for (int v = 0; v < 6; ++v) two.i32(v + 1);
    }
    const auto fresh = golden::ReadAll(two.bytes(), ReadRoomPlayerList);
    ASSERT_EQ(fresh->count, 2);
    EXPECT_EQ(fresh->players[1].alt.value[5], 6);
    EXPECT_EQ(fresh->players[1].game, PlayerGameInfo{});

    auto used = golden::ReadAll(twenty.bytes(), ReadRoomPlayerList);
    // Makes sure that the old list really reached the last slot, or the checks after the second
    // read would prove little.
    ASSERT_EQ(used->players[19].nickname, "百夫长");
    // The stream only points into the bytes, so they are kept in a variable that lives as long as
    // it does.
    const std::vector<uint8_t> bytes = two.bytes();
    MsgStream again = MsgStream::ForReading(bytes.data(), bytes.size());
    ReadRoomPlayerList(again, *used);
    EXPECT_EQ(again.Left(), 0u);
    EXPECT_TRUE(*used == *fresh);
    EXPECT_EQ(used->players[0].nickname, "ab");
    // Slot 2 is the first one past the new count of 2, and it too must be back at its default;
    // without a reset there an old player would stay behind.
    EXPECT_EQ(used->players[2], RoomPlayerInfo{});
}

}  // namespace
