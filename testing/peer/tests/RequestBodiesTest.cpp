/*
 * Checks how the platform decodes the bodies of client requests, working from bytes to named
 * fields. Hand-built CWire bodies go through Peer::DecodeRequest, and the result is compared by
 * field name, order and value, by secret mark, or by failure text. A separate table checks which
 * servers accept which message id. The last test takes its bytes from the lobby's own writers
 * instead, so that a layout changed on one side alone can show up here. The tests share only
 * constants and the Render helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/MsgIds.h"
#include "protocol/SignUpBodies.h"
#include "testing/Wire.h"
#include "testing/peer/Journal.h"
#include "testing/peer/RequestBodies.h"

// Records name only the fields that matter; the rest are zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Testing::CWire;
using Fields = std::vector<std::pair<std::string, std::string>>;

const char kDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";
// Sixteen bytes, the full width of a token. It goes on the wire with raw, without a length in
// front, because the field has a fixed size.
const std::string kToken = "0123456789abcdef";

// Turns a decoded body into plain name and value pairs, so that one vector comparison covers
// names, order, count and values, and a mismatch prints readably. Kinds other than integers and
// text go through JournalHex, which makes 32 zero digits of a token of 16 zero bytes.
Fields Render(const Peer::DecodedBody& body) {
    Fields out;
    for (const Peer::BodyField& f : body.fields) {
        if (f.kind == Peer::BodyField::kInt) {
            out.emplace_back(f.name, std::to_string(f.number));
        } else if (f.kind == Peer::BodyField::kText) {
            out.emplace_back(f.name, f.text);
        } else {
            out.emplace_back(f.name, Peer::JournalHex(f.text));
        }
    }
    return out;
}

// One message: the id handed to the decoder, the name it must report, the bytes, and the fields
// expected in wire order. Keep name and id the same constant, since name is both the trace label
// and an expected value.
struct Golden {
    const char* name;
    int id;
    CWire wire;
    Fields fields;
};

// Bodies as the tables give them, built byte by byte, and the fields the platform reads.
TEST(RequestBodies, ReadsTheGoldenBodiesFieldByField) {
    // The wire calls and the expected fields run in the same order, so a new field goes into both
    // at the same place. Integers are expected in decimal: the mask 0x1043B is 65536 + 1083 =
    // 66619. Signed values survive, as the -1 for table and seat shows. Chinese text is two bytes
    // per character on the wire and is expected in this source file's encoding. In MSGGAMEMSG the
    // length 5 is a field of its own and also sets how many bytes of data follow. MSGLSBIGWHEEL
    // has an empty body, which is valid and gives no fields.
    const std::vector<Golden> cases = {
        {"MSGAUTHLOGIN",
         MSGAUTHLOGIN,
         CWire()
             .i32(0)
             .str("\xB2\xE2\xCA\xD4")
             .i32(1)
             .i32(0)
             .i16(0)
             .str(kDigest)
             .str("00-1A-2B-3C-4D-5E")
             .fill(16, 0),
         {{"lead", "0"},
          {"account", "测试"},
          {"areaid", "1"},
          {"user", "0"},
          {"zero", "0"},
          {"digest", kDigest},
          {"mac", "00-1A-2B-3C-4D-5E"},
          {"token", std::string(32, '0')}}},
        {"MSGLSLOGIN",
         MSGLSLOGIN,
         CWire().str("tester").i32(1).i32(10001).i16(0).str(kDigest).str("M").raw(kToken),
         {{"account", "tester"},
          {"areaid", "1"},
          {"user", "10001"},
          {"zero", "0"},
          {"digest", kDigest},
          {"mac", "M"},
          {"token", Peer::JournalHex(kToken)}}},
        {"MSGREQPLAYERINFO",
         MSGREQPLAYERINFO,
         CWire().i32(1).i32(10001).str("tester").str(kDigest).i32(0x1043B).i32(0).i32(1).i32(0),
         {{"areaid", "1"},
          {"user", "10001"},
          {"account", "tester"},
          {"digest", kDigest},
          {"mask", "66619"},
          {"gameid", "0"},
          {"param", "1"},
          {"zero", "0"}}},
        {"MSGSSLOGIN",
         MSGSSLOGIN,
         CWire().i32(1).i32(10001).str(kDigest).i16(0).raw(kToken),
         {{"areaid", "1"},
          {"user", "10001"},
          {"digest", kDigest},
          {"zero", "0"},
          {"token", Peer::JournalHex(kToken)}}},
        {"MSGRESNETTYPE", MSGRESNETTYPE, CWire().i32(0).u8(0), {{"value", "0"}, {"text", ""}}},
        {"MSGGSCLIENTENTER",
         MSGGSCLIENTENTER,
         CWire().i32(1001).i32(1).i32(10001).str(kDigest).raw(kToken),
         {{"roomid", "1001"},
          {"areaid", "1"},
          {"user", "10001"},
          {"digest", kDigest},
          {"token", Peer::JournalHex(kToken)}}},
        {"MSGPLAYERCHANGESEAT",
         MSGPLAYERCHANGESEAT,
         CWire()
             .i32(1001)
             .i32(1)
             .i32(10001)
             .i32(-1)
             .i32(-1)
             .u8(0)
             .i32(1)
             .i32(2)
             .u8(1)
             .str("8888")
             .i32(0)
             .i32(0)
             .u8(1)
             .u8(0),
         {{"roomid", "1001"},
          {"areaid", "1"},
          {"user", "10001"},
          {"fromtable", "-1"},
          {"fromseat", "-1"},
          {"flag1", "0"},
          {"totable", "1"},
          {"toseat", "2"},
          {"flag2", "1"},
          {"password", "8888"},
          {"value1", "0"},
          {"value2", "0"},
          {"flag3", "1"},
          {"flag4", "0"}}},
        {"MSGGSPLAYERSTATE",
         MSGGSPLAYERSTATE,
         CWire().i32(1001).i32(1).i32(10001).i32(1).i32(3),
         {{"roomid", "1001"},
          {"areaid", "1"},
          {"user", "10001"},
          {"status", "1"},
          {"newstatus", "3"}}},
        {"MSGGSCHAT",
         MSGGSCHAT,
         CWire()
             .i32(1001)
             .i32(6)
             .i32(1)
             .i32(2)
             .str("\xCD\xE6\xBC\xD2")
             .i32(3)
             .i32(4)
             .i32(5)
             .str("\xC4\xE3\xBA\xC3"),
         {{"roomid", "1001"},
          {"kind", "6"},
          {"value1", "1"},
          {"value2", "2"},
          {"sender", "玩家"},
          {"value3", "3"},
          {"value4", "4"},
          {"value5", "5"},
          {"text", "你好"}}},
        {"MSGGAMEMSG",
         MSGGAMEMSG,
         CWire().i32(1001).i32(5).raw("ready"),
         {{"roomid", "1001"}, {"length", "5"}, {"data", "ready"}}},
        {"MSGGSROOMSET",
         MSGGSROOMSET,
         CWire()
             .i32(0)
             .i32(1)
             .i32(10001)
             .i32(7)
             .u8(1)
             .u8(0)
             .u8(1)
             .i32(2)
             .i32(3)
             .i32(4)
             .i32(5)
             .str("pw")
             .i32(6)
             .i32(7)
             .i32(8),
         {{"zero", "0"},
          {"areaid", "1"},
          {"user", "10001"},
          {"value1", "7"},
          {"flag1", "1"},
          {"flag2", "0"},
          {"flag3", "1"},
          {"value2", "2"},
          {"value3", "3"},
          {"value4", "4"},
          {"value5", "5"},
          {"text", "pw"},
          {"value6", "6"},
          {"value7", "7"},
          {"value8", "8"}}},
        {"MSGMODIFYPASSWORD",
         MSGMODIFYPASSWORD,
         CWire().i32(1).i32(10001).i32(1).str("A").str("B"),
         {{"areaid", "1"},
          {"user", "10001"},
          {"kind", "1"},
          {"olddigest", "A"},
          {"newdigest", "B"}}},
        {"MSGBUYITEM",
         MSGBUYITEM,
         CWire().i32(2).i16(3).i32(0).i32(1).i32(10001).str("D").i32(9).i32(10),
         {{"goodsid", "2"},
          {"count", "3"},
          {"zero", "0"},
          {"areaid", "1"},
          {"user", "10001"},
          {"digest", "D"},
          {"value1", "9"},
          {"value2", "10"}}},
        {"MSGLSBIGWHEEL", MSGLSBIGWHEEL, CWire(), {}},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        const Peer::DecodedBody body = Peer::DecodeRequest(c.id, c.wire.String());
        // The failure text is streamed so that a refused body says where its reading stopped.
        EXPECT_TRUE(body.ok()) << body.failure;
        EXPECT_EQ(body.name, c.name);
        // Whole vectors are compared, so an extra, missing or reordered field fails as well as a
        // wrong value.
        EXPECT_EQ(Render(body), c.fields);
    }
}

TEST(RequestBodies, MarksSecretFields) {
    // The marks are read through Find, which gives a pointer, so ok() is asserted first: a refused
    // body might lack the field. Digest and token each carry their own kind of secret, while mac
    // carries none.
    const Peer::DecodedBody login = Peer::DecodeRequest(
        MSGLSLOGIN, CWire().str("a").i32(1).i32(2).i16(0).str("d").str("m").raw(kToken).String());
    ASSERT_TRUE(login.ok());
    EXPECT_EQ(login.Find("digest")->secret, Peer::Secret::kLoginDigest);
    EXPECT_EQ(login.Find("token")->secret, Peer::Secret::kToken);
    EXPECT_EQ(login.Find("mac")->secret, Peer::Secret::kNone);
    const Peer::DecodedBody seat = Peer::DecodeRequest(MSGPLAYERCHANGESEAT, CWire()
                                                                                .i32(1)
                                                                                .i32(1)
                                                                                .i32(1)
                                                                                .i32(-1)
                                                                                .i32(-1)
                                                                                .u8(0)
                                                                                .i32(0)
                                                                                .i32(0)
                                                                                .u8(0)
                                                                                .str("")
                                                                                .i32(0)
                                                                                .i32(0)
                                                                                .u8(0)
                                                                                .u8(0)
                                                                                .String());
    ASSERT_TRUE(seat.ok());
    // A table password has a mark of its own, distinct from the login digest's, so code using the
    // marks can tell the two apart.
    EXPECT_EQ(seat.Find("password")->secret, Peer::Secret::kTablePassword);
}

TEST(RequestBodies, RefusesMalformedBodies) {
    // The numbers in each message follow from the bytes given. MSGGSPLAYERSTATE wants five int32
    // values; after four, the i16 leaves 2 bytes where 4 are needed. A string opens with a
    // one-byte length, so u8(10) and "abc" want 10 bytes and find 3. An account of 24 bytes is
    // already too long for its field of 24, so 23 is the most that can pass. Game data is refused
    // by its stated length, both above 8000 and below zero. Bytes after the last field are an
    // error too, even for a body that should be empty.
    const struct {
        const char* name;
        int id;
        CWire wire;
        const char* failure;
    } cases[] = {
        {"short integer", MSGGSPLAYERSTATE, CWire().i32(1).i32(1).i32(1).i32(1).i16(3),
         "short int32: 4 bytes wanted, 2 left"},
        {"account as long as its field", MSGAUTHLOGIN,
         CWire()
             .i32(0)
             .str(std::string(24, 'a'))
             .i32(1)
             .i32(0)
             .i16(0)
             .str("d")
             .str("m")
             .fill(16, 0),
         "string of 24 bytes for a field of 24"},
        {"string cut short", MSGLSLOGIN, CWire().u8(10).raw("abc"),
         "short block: 10 bytes wanted, 3 left"},
        {"game data above 8000", MSGGAMEMSG, CWire().i32(1).i32(8001).fill(8001, 'x'),
         "game data of 8001 bytes"},
        {"negative game data", MSGGAMEMSG, CWire().i32(1).i32(-1), "game data of -1 bytes"},
        {"game data cut short", MSGGAMEMSG, CWire().i32(1).i32(10).raw("12345"),
         "short block: 10 bytes wanted, 5 left"},
        {"a byte left over", MSGGSQUICKJOIN, CWire().i32(1001).u8(0), "1 bytes left over"},
        {"an empty body with a byte", MSGLSBIGWHEEL, CWire().u8(7), "1 bytes left over"},
        {"token cut short", MSGSSLOGIN, CWire().i32(1).i32(2).str("d").i16(0).fill(15, 0),
         "short block: 16 bytes wanted, 15 left"},
        {"unknown id", 9999, CWire(), "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full text is compared, not a part of it, so rewording a message in the decoder means
        // changing this table.
        EXPECT_EQ(Peer::DecodeRequest(c.id, c.wire.String()).failure, c.failure);
    }
    // The largest game block is whole.
    EXPECT_TRUE(
        Peer::DecodeRequest(MSGGAMEMSG, CWire().i32(1).i32(8000).fill(8000, 'x').String()).ok());
}

TEST(RequestBodies, NamesOnlyTheMessagesOfEachServer) {
    // The servers value is a set of bits, and a name comes back only if a server in the set takes
    // the message as a request. MSGAUTHLOGIN is named for the authentication server but not for
    // the lobby server. MSGPLAYERCHANGESEAT is asked for with two servers joined by |, and neither
    // takes it, so null is expected.
    const struct {
        int id;
        int servers;
        const char* name;
    } cases[] = {
        {MSGAUTHLOGIN, Peer::kAuthServer, "MSGAUTHLOGIN"},
        {MSGAUTHLOGIN, Peer::kLobbyServer, nullptr},
        {MSGREQPLAYERINFO, Peer::kSignUpServer, "MSGREQPLAYERINFO"},
        {MSGREQPLAYERINFO, Peer::kGameServer, nullptr},
        {MSGGSCHAT, Peer::kGameServer, "MSGGSCHAT"},
        {MSGPLAYERCHANGESEAT, Peer::kAuthServer | Peer::kLobbyServer, nullptr},
        {MSGBANKINOUT, Peer::kGameServer, "MSGBANKINOUT"},
        {MSGRESULT, Peer::kLobbyServer, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const char* name = Peer::RequestName(c.id, c.servers);
        // Null is mapped to an empty string before comparing, because a std::string can't be built
        // from a null pointer, and comparing the bare pointers would compare addresses instead of
        // text.
        EXPECT_EQ(name ? std::string(name) : "", c.name ? std::string(c.name) : "");
    }
}

// Every body the lobby sends, written by the lobby's own writer from a record with a value in
// each field, reads whole on the platform with the same values: the two sides agree on every
// layout.
TEST(RequestBodies, AgreeWithTheLobbysWriters) {
    // The records all have different types, so each one is stored with its writer behind a common
    // function type, which lets one loop below handle them all. The string returned is always
    // empty and is not used.
    std::vector<std::pair<int, std::function<std::string(MsgStream&)>>> writers;
    // The record and the writer are captured by copy, because the temporaries passed to add are
    // gone by the time the loop runs. The writer gets the record as const, since the inner lambda
    // is not mutable.
    auto add = [&](int id, auto record, auto write) {
        writers.emplace_back(id, [record, write](MsgStream& s) {
            write(s, record);
            return std::string();
        });
    };
    // One record feeds two writers whose layouts differ: the authentication login opens with an
    // extra integer and places the user number and area id among its fields in its own way. The
    // token is not named here and so stays zero.
    LoginReq login{.account = "acc", .areaId = 1, .userNumber = 2, .digest = "D", .mac = "M"};
    add(MSGAUTHLOGIN, login, WriteAuthLoginReq);
    add(MSGLSLOGIN, login, WriteLoginReq);
    add(MSGAUTHREGISTER,
        RegisterReq{.account = "a",
                    .nickname = "n",
                    .areaId = 1,
                    .digest = "d",
                    .gender = '1',
                    .mac = "m",
                    .extra = "",
                    .headIndex = 2,
                    .headIndex2 = 2},
        WriteRegisterReq);
    add(MSGREQPLAYERINFO,
        PlayerInfoReq{.areaId = 1,
                      .userNumber = 2,
                      .account = "a",
                      .digest = "d",
                      .mask = 3,
                      .gameId = 4,
                      .param = 5},
        WritePlayerInfoReq);
    add(MSGRESNETTYPE, NetTypeInfo{}, WriteNetTypeInfo);
    add(MSGMARKMAIL, MarkMailReq{.action = 3, .areaId = 1, .userNumber = 2, .mailId = 4},
        WriteMarkMailReq);
    add(MSGMODIFYPASSWORD,
        ModifyPasswordReq{.areaId = 1, .userNumber = 2, .kind = 1, .digest1 = "a", .digest2 = "b"},
        WriteModifyPasswordReq);
    add(MSGBANKINOUT,
        BankInOutReq{.areaId = 1, .userNumber = 2, .digest = "d", .direction = 1, .amount = 9},
        WriteBankInOutReq);
    add(MSGGSCHAT,
        ChatInfo{.roomId = 1,
                 .kind = 2,
                 .value1 = 3,
                 .value2 = 4,
                 .sender = "s",
                 .value3 = 5,
                 .value4 = 6,
                 .value5 = 7,
                 .text = "t"},
        WriteChatInfo);
    add(MSGPLAYERITEMACT,
        ItemActReq{.areaId = 1, .userNumber = 2, .itemId = 3, .value1 = 4, .value2 = 5},
        WriteItemActReq);
    add(MSGBUYITEM,
        BuyItemReq{.goodsId = 1,
                   .count = 2,
                   .areaId = 3,
                   .userNumber = 4,
                   .digest = "d",
                   .value1 = 5,
                   .value2 = 6},
        WriteBuyItemReq);
    // The double braces fill an array inside the record, so this request is four plain integers
    // written by a general writer.
    add(MSGPLAYERTASKACT, TaskActReq{{1, 2, 3, 4}}, WriteIntQuad);
    add(MSGLSMODIFYINFO,
        ModifyInfoReq{.areaId = 1,
                      .userNumber = 2,
                      .digest = "d",
                      .nickname = "n",
                      .gender = '1',
                      .headIndex = 3,
                      .headIndex2 = 3},
        WriteModifyInfoReq);
    add(MSGLSLOCKMACHINE,
        LockMachineReq{
            .areaId = 1, .userNumber = 2, .lock = 1, .digest = "d", .token = {}, .mac = "m"},
        WriteLockMachineReq);
    add(MSGBANKTRANSFER,
        BankTransferReq{.areaId = 1,
                        .userNumber = 2,
                        .targetAreaId = 1,
                        .targetUserNumber = 3,
                        .amount = 4,
                        .digest = "d"},
        WriteBankTransferReq);
    // Two ids share one record and one writer here; both must still be listed, as the decoder
    // looks up a layout by id.
    add(MSGLSSINGUP, UserIdInfo{1, 2}, WriteUserIdInfo);
    add(MSGLSGIFTBAG, UserIdInfo{1, 2}, WriteUserIdInfo);
    add(MSGLSCDKEY,
        CdKeyReq{.areaId = 1, .userNumber = 2, .cardNumber = "c", .text = "", .digest = "d"},
        WriteCdKeyReq);
    add(MSGSSLOGIN, SignUpLoginReq{.areaId = 1, .userNumber = 2, .digest = "d", .token = {}},
        WriteSignUpLoginReq);
    add(MSGSSREQMATCHIO, MatchIOReq{.matchId = 1, .roomId = 2, .signUp = 1}, WriteMatchIOReq);
    add(MSGGSCLIENTENTER,
        ClientEnterReq{.roomId = 1, .areaId = 2, .userNumber = 3, .digest = "d", .token = {}},
        WriteClientEnterReq);
    add(MSGGSGETDATA, GetDataReq{.roomId = 1, .msgId = 13060}, WriteGetDataReq);
    add(MSGPLAYERCHANGESEAT,
        SeatChangeInfo{.roomId = 1,
                       .areaId = 2,
                       .userNumber = 3,
                       .fromTable = 4,
                       .fromSeat = 5,
                       .flag1 = 1,
                       .toTable = 6,
                       .toSeat = 7,
                       .flag2 = 1,
                       .value1 = 8,
                       .value2 = 9,
                       .password = "p",
                       .flag3 = 1,
                       .flag4 = 1},
        WriteSeatChangeInfo);
    add(MSGGSPLAYERSTATE,
        PlayerStateReq{.roomId = 1, .areaId = 2, .userNumber = 3, .status = 1, .newStatus = 3},
        WritePlayerStateReq);
    add(MSGGSACCEPTINVITE, AcceptInviteReq{.roomId = 1, .value = 2, .areaId = 3, .userNumber = 4},
        WriteAcceptInviteReq);
    // As with the sign-up pair above, the room id alone is the whole body for both of these ids.
    add(MSGGSQUICKJOIN, RoomIdReq{1001}, WriteRoomIdReq);
    add(MSGGSGAMEREADY, RoomIdReq{1001}, WriteRoomIdReq);
    add(MSGGSROOMSET, RoomSetReq{.areaId = 1, .userNumber = 2, .set = {}}, WriteRoomSetReq);
    add(MSGPLAYERACT,
        PlayerActInfo{.roomId = 1,
                      .action = 2,
                      .areaId = 3,
                      .userNumber = 4,
                      .value1 = 5,
                      .value2 = 6,
                      .value3 = 0},
        WritePlayerActInfo);
    for (auto& [id, write] : writers) {
        SCOPED_TRACE(id);
        // A fresh buffer for each message, so no bytes of an earlier one can stand in for bytes a
        // writer failed to write. Its size leaves room for the largest game block of 8000 bytes.
        std::vector<uint8_t> buffer(10200, 0);
        MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
        write(s);
        // Only the bytes up to Used() are passed on. With the whole buffer, the zeros after the
        // body would be reported as bytes left over. A body that is ok() has therefore been read
        // to its exact end, which is what shows that both sides agree on its length.
        const Peer::DecodedBody body = Peer::DecodeRequest(
            id, std::string(buffer.begin(), buffer.begin() + static_cast<long>(s.Used())));
        EXPECT_TRUE(body.ok()) << body.failure;
        // Not every message carries a user number, so Find is asked first. Where there is one, the
        // records above give it a value other than zero, and reading a 0 would mean that the
        // decoder took it from the wrong place.
        if (body.Find("user")) {
            EXPECT_NE(body.Int("user"), 0);
        }
    }
    // The game block of a module message reads to its last byte.
    auto message = std::make_unique<GameMsgInfo>();
    message->roomId = 1001;
    // The length decides how much of the data array belongs to the message, so it must match the
    // three bytes set below.
    message->length = 3;
    message->data[0] = 'a';
    message->data[1] = 'b';
    message->data[2] = 'c';
    std::vector<uint8_t> buffer(10200, 0);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    WriteGameMsgInfo(s, *message);
    const Peer::DecodedBody body = Peer::DecodeRequest(
        MSGGAMEMSG, std::string(buffer.begin(), buffer.begin() + static_cast<long>(s.Used())));
    ASSERT_TRUE(body.ok()) << body.failure;
    // The text must be exactly three bytes long: a missing last byte or a trailing zero from the
    // array would make it differ from "abc".
    EXPECT_EQ(body.Text("data"), "abc");
}

}  // namespace
