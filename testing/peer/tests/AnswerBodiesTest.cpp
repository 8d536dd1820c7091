/*
 * Checks the platform's binary answer bodies in two ways: byte for byte against bodies spelled out
 * field by field with CWire, and by handing some of them to the lobby's own readers. One account
 * and one room player, built at the top, feed these checks, so a value changed there must change
 * in the expected bytes too. The source texts are UTF-8 and the expected bytes GBK, so comparing a
 * Chinese text covers the conversion as well. A separate test covers texts that are too long for
 * their field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/SignUpBodies.h"
#include "testing/Wire.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/tests/LobbySide.h"

namespace {

using Testing::CWire;

// The gender is the character '1', not the number 1, and flags is expected unchanged as the last
// int32 of PlayerBaseInfo.
Peer::Account Tester() {
    Peer::Account a;
    a.account = "tester";
    a.userNumber = 10001;
    a.nickname = "测试";
    a.gender = '1';
    a.head = 5;
    a.vip = 2;
    a.vipEnd = 1893456000;
    a.onlineTime = 3600;
    a.flags = 0x603;
    // The second item's -1 has to survive as a signed 16-bit field, and its time is written as the
    // last int32 of the entry. The first item has 0 there.
    a.items = {{21, 2, 0}, {22, -1, 1893456000}};
    // The body does not keep this order: after the id and 16 zero bytes come the sender, the 1,
    // the time, and only then the title, the content and "1:22:3".
    a.mails = {{501, "系统", "标题", "内容", "1:22:3", 1, 1767225600}};
    // On the wire the time comes before the 4: 301, 0, 1893456000, 4, 0, then 16 zero bytes and
    // the closing 2.
    a.tasks = {{301, 4, 1893456000, 2}};
    return a;
}

Peer::RoomPlayer Bot() {
    Peer::RoomPlayer p;
    p.areaId = 1;
    p.userNumber = 90001;
    p.nickname = "机器人";
    p.gender = '0';
    p.head = 2;
    p.vip = 1;
    p.gold = 20000;
    p.game.score = 50;
    p.game.status = 3;
    p.game.roomId = 1001;
    p.game.table = 0;
    p.game.seat = 1;
    return p;
}

// The GBK bytes of the texts above.
const std::string kCeShi = "\xB2\xE2\xCA\xD4";
// Each Chinese character takes two bytes in GBK, so this text is four bytes long and the robot's
// name below is six.
const std::string kXiTong = "\xCF\xB5\xCD\xB3";
const std::string kRobot = "\xBB\xFA\xC6\xF7\xC8\xCB";

// Appends the bytes expected for Bot() to whatever header w already holds and returns the same w.
// The list body and the single-player body share it, so a change to Bot() is followed up here
// once.
CWire& GoldenPlayer(CWire& w) {
    w.i32(1).i32(90001).str(kRobot).u8('0').i32(2).i32(0).i32(1).i32(20000).i32(0).u8(0);
    // The game part: score 50, status 3, room 1001, table 0, seat 1.
    w.i32(50).i32(0).i32(0).i32(0).i32(0).i32(0).i32(3).i32(0).i32(1001).i32(0).i32(1);
    // Zeros, because Bot() sets nothing that belongs here. They are still counted, since the
    // comparison covers the full length of the body.
    w.fill(24, 0);
    // The extension, all zero: int32, three bytes, four int32, an empty text, three int32.
    return w.fill(4 + 3 + 16, 0).u8(0).fill(12, 0);
}

// Every answer body the platform writes, against bytes built from the body tables.
TEST(AnswerBodies, WritesTheGoldenBodies) {
    const Peer::Account a = Tester();
    // Seven different values make the order visible: PlayerValueInfo is expected as 1, 2, 3, 4, 6,
    // 7, 5, with the fifth value moved to the end.
    const int values[7] = {1, 2, 3, 4, 5, 6, 7};
    Peer::SeatChange seat;
    seat.roomId = 1001;
    seat.areaId = 1;
    seat.userNumber = 10001;
    seat.toTable = 0;
    seat.toSeat = 2;
    seat.flag2 = 1;
    seat.nickname = "测试";
    Peer::ChatBody chat;
    chat.roomId = 1001;
    chat.kind = 1;
    chat.sender = "系统";
    chat.text = "测试";
    // The 3 and the 4 change places on the wire, where 4 is written first. Only the second match
    // has its last field true, so the id list after the entries holds just 100008.
    std::vector<Peer::MatchEntry> matches = {{100007, 1, 3, 4, 600, 0, 7, false},
                                             {100008, 2, 5, 6, 0, 1800000000, 2, true}};
    // Each row pairs a finished body with its expected bytes. In the SeatChangeInfo row the two -1
    // stand where seat was given no value, ahead of the new table 0 and seat 2.
    const struct {
        const char* name;
        std::string bytes;
        // Held by value, because the chained calls return a reference to a temporary that is gone
        // once the table is built.
        CWire golden;
    } cases[] = {
        {"ResultInfo", Peer::ResultBody(11001, 100007, 1, 2, 3, "测试"),
         CWire().i32(11001).i32(100007).i32(1).i32(2).i32(3).str(kCeShi)},
        {"AuthLoginResult", Peer::AuthLoginResultBody(0, 10001, "0123456789ABCDEF", ""),
         CWire().i32(0).i32(10001).raw("0123456789ABCDEF").str("")},
        {"PlayerBaseInfo", Peer::PlayerBaseBody(1, a),
         CWire()
             .i32(1)
             .i32(10001)
             .str("tester")
             .str(kCeShi)
             .u8('1')
             .i32(5)
             .i32(5)
             .i32(0)
             .i32(2)
             .i32(1893456000)
             .i32(0)
             .i32(3600)
             .i32(0x603)},
        {"PlayerValueInfo", Peer::PlayerValueBody(1, 10001, values),
         CWire().i32(1).i32(10001).i32(1).i32(2).i32(3).i32(4).i32(6).i32(7).i32(5)},
        {"PlayerItemList", Peer::ItemListBody(1, a),
         CWire()
             .i32(1)
             .i32(10001)
             .i16(2)
             .i32(21)
             .i16(0)
             .i16(0)
             .i16(2)
             .i32(0)
             .i32(0)
             .i32(22)
             .i16(0)
             .i16(0)
             .i16(-1)
             .i32(0)
             .i32(1893456000)},
        {"PlayerMailList", Peer::MailListBody(1, a),
         CWire()
             .i32(1)
             .i32(10001)
             .i16(1)
             .i32(501)
             .fill(16, 0)
             .str(kXiTong)
             .i32(1)
             .i32(1767225600)
             .str("\xB1\xEA\xCC\xE2")
             .str("\xC4\xDA\xC8\xDD")
             .str("1:22:3")},
        {"PlayerTaskList", Peer::TaskListBody(a),
         CWire()
             .i32(1)
             .i32(0x20)
             .i32(0)
             .i32(0)
             .i32(301)
             .i32(0)
             .i32(1893456000)
             .i32(4)
             .i32(0)
             .fill(16, 0)
             .i32(2)},
        {"OnlineInfo", Peer::OnlineBody(128, {{1001, 12}, {1002, 4}}),
         CWire().i32(128).i32(2).i32(1001).i32(12).i32(1002).i32(4)},
        {"BankTransferCfg", Peer::BankTransferCfgBody({1, 2, 3, 4, 5, 6}),
         CWire().i32(1).i32(2).i32(3).i32(4).i16(5).i32(6)},
        {"AllowanceCfg", Peer::AllowanceBody(2000, 3), CWire().i32(2000).i32(3)},
        {"DayFirstLoginInfo", Peer::DayFirstLoginBody(1, 0), CWire().u8(1).i32(0)},
        {"ChatInfo", Peer::ChatInfoBody(chat),
         CWire().i32(1001).i32(1).i32(0).i32(0).str(kXiTong).i32(0).i32(0).i32(0).str(kCeShi)},
        {"MSGSSMATCHLIST", Peer::MatchListBody(7, matches),
         CWire()
             .i32(7)
             .i16(2)
             .i32(7)
             .i32(100007)
             .i16(1)
             .i32(4)
             .i32(3)
             .i32(600)
             .i32(0)
             .i32(7)
             .i32(7)
             .i32(100008)
             .i16(2)
             .i32(6)
             .i32(5)
             .i32(0)
             .i32(1800000000)
             .i32(2)
             .i16(1)
             .i32(100008)},
        {"TableList", Peer::TableListBody({{0, false, "", 100}, {1, true, "锁", 100}}),
         CWire()
             .i32(0)
             .i32(2)
             .i32(0)
             .i32(0)
             .u8(0)
             .str("")
             .i32(0)
             .i32(0)
             .i32(100)
             .i32(0)
             .i32(1)
             .i32(0)
             .u8(1)
             .str("\xCB\xF8")
             .i32(0)
             .i32(0)
             .i32(100)
             .i32(0)},
        {"SeatChangeInfo", Peer::SeatChangeBody(seat),
         CWire()
             .i32(1001)
             .i32(1)
             .i32(10001)
             .i32(-1)
             .i32(-1)
             .u8(0)
             .i32(0)
             .i32(2)
             .u8(1)
             .str(kCeShi)
             .i32(0)
             .i32(0)
             .u8(0)
             .u8(0)},
        {"MSGTABLESTATUS", Peer::TableStatusBody(1001, 3, 2), CWire().i32(1001).i32(3).i32(2)},
        {"GameMsgInfo", Peer::GameMsgBody(1001, "chat"), CWire().i32(1001).i32(4).raw("chat")},
        {"PlayerActInfo", Peer::PlayerActBody(1001, 0, 1, 10001),
         CWire().i32(1001).i32(0).i32(1).i32(10001).i32(0).i32(0).i32(0)},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the trace tells which body failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, c.golden.String());
    }

    // A list starts with four int32: a zero, the count and the two arguments. The reader test
    // below passes 1 and 2 to tell those arguments apart.
    CWire players;
    players.i32(0).i32(1).i32(1).i32(1);
    GoldenPlayer(players);
    EXPECT_EQ(Peer::PlayerListBody(1, 1, {Bot()}), players.String());
    // A single player has just one int32 in front, and the same player bytes follow.
    CWire one;
    one.i32(0);
    GoldenPlayer(one);
    EXPECT_EQ(Peer::PlayerInfoRoomBody(Bot()), one.String());
}

// Texts longer than their field are cut to it, never split inside a GBK character.
TEST(AnswerBodies, CutsTextsToTheirField) {
    const std::string body = Peer::ResultBody(1, 0, 0, 0, 0, std::string(300, 'x'));
    // Five int32 take bytes 0 to 19, so byte 20 is the length prefix. The cast matters where char
    // is signed, as 254 would compare as -2.
    EXPECT_EQ(static_cast<uint8_t>(body[20]), 254);
    EXPECT_EQ(body.size(), 20u + 1 + 254);
    Peer::Account a = Tester();
    // A plain cut at 21 bytes would leave half of the eleventh character, so ten characters, 20
    // bytes, are expected.
    a.nickname = "一二三四五六七八九十一";  // 22 GBK bytes for a field of 21
    const std::string base = Peer::PlayerBaseBody(1, a);
    // area, user, "tester" with its prefix, then the nickname's prefix.
    EXPECT_EQ(static_cast<uint8_t>(base[8 + 7]), 20);
}

// The lobby's own readers take what the platform writes and find the values in their places.
TEST(AnswerBodies, ReadByTheLobbysReaders) {
    const int values[7] = {1, 2, 3, 4, 5, 6, 7};
    // substr(8) drops the two leading int32, area and user number, and leaves the seven values for
    // the reader.
    const auto value =
        peertest::ReadBody(Peer::MakeFrame(22, Peer::PlayerValueBody(1, 10001, values).substr(8)),
                           ReadPlayerValueInfo);
    ASSERT_TRUE(value);
    // Written last on the wire, yet it has to land in value5, with 6 and 7 in the fields after it.
    EXPECT_EQ(value->value5, 5);
    EXPECT_EQ(value->value6, 6);
    EXPECT_EQ(value->value7, 7);

    const auto list = peertest::ReadBody(
        Peer::MakeFrame(13060, Peer::PlayerListBody(1, 2, {Bot()})), ReadRoomPlayerList);
    // Stops the test here, since the checks below dereference the result.
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list->value2, 1);
    EXPECT_EQ(list->value3, 2);
    EXPECT_EQ(list->players[0].nickname.Str(), "机器人");
    EXPECT_EQ(list->players[0].game.value9, 1001);
    EXPECT_EQ(list->players[0].game.seatIndex, 1);
    EXPECT_EQ(list->players[0].value4, 20000);

    const auto matches = Peer::MatchListBody(7, {{100007, 1, 3, 4, 600, 0, 7, true}});
    MsgStream s = MsgStream::ForReading(matches.data(), matches.size());
    int32_t item = 0;
    // The three reads share one stream and must follow the order of the body: the item number, the
    // matches, then the ids. Each starts where the one before it stopped.
    s.ReadInt32(item);
    auto entries = std::make_unique<MatchList>();
    auto ids = std::make_unique<MatchIdList>();
    ReadMatchList(s, *entries);
    ReadIdList(s, *ids);
    EXPECT_EQ(item, 7);
    EXPECT_EQ(entries->matches[0].value1, 3);  // signups
    EXPECT_EQ(entries->matches[0].value2, 4);  // online
    EXPECT_EQ(ids->count, 1);
    // Nothing may be left over, which shows that the writer and the readers agree on the length
    // too.
    EXPECT_EQ(s.Left(), 0u);
}

}  // namespace
