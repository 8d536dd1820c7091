/*
 * Pins the byte layout of the update messages and checks that they decode to what was encoded.
 * MsgCases builds one sample for each message id, with the expected size, the integers and GBK
 * texts expected at fixed offsets, and a closure that decodes and compares; the parameterized test
 * runs the same checks on each sample. A message starts with its total size at offset 0 and its id
 * at offset 4, so the fields begin at 8. The remaining tests cover the edges: keys too long for
 * their field, a field without a terminating zero, and a header cut short.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ipc/UpdateMsg.h"

namespace {

// Reads a little-endian number, highest byte first in the loop: 11 32 00 00 gives 0x3211. The cast
// to uint8_t matters where char is signed, as a byte such as 0xFB would otherwise be widened to
// 0xFFFFFFFB and its set bits would spoil the bytes already read.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// The zero-terminated text of a field, as raw bytes.
std::string FieldAt(const std::string& bytes, size_t at, size_t size) {
    const std::string field = bytes.substr(at, size);
    // Without a zero, find returns npos and substr keeps the whole field.
    return field.substr(0, field.find('\0'));
}

// An integer expected at a byte offset from the start of the message, header included. Negative
// values are written as their 32-bit pattern.
struct Golden {
    size_t at;
    uint32_t value;
};
struct GoldenText {
    size_t at;
    size_t size;
    std::string gbk;
};

// One message with all that is expected of it. The message type is hidden inside decodesBack, so
// that samples of different types fit in one vector.
struct MsgCase {
    const char* name;
    uint32_t id;
    uint32_t size;
    std::string bytes;
    std::vector<Golden> ints;
    std::vector<GoldenText> texts;
    // Decodes bytes of the given length and compares with what was encoded.
    std::function<bool(const std::string&, size_t)> decodesBack;
};

const std::string kDone = "\xCD\xEA\xB3\xC9\xB8\xFC\xD0\xC2";  // "完成更新" in GBK

template <class Msg, class Eq>
std::function<bool(const std::string&, size_t)> Back(Msg sent, Eq eq) {
    // Captured by value, since the closure outlives the locals of MsgCases. eq runs only after a
    // successful decode.
    return [sent, eq](const std::string& bytes, size_t length) {
        Msg got;
        return DecodeUpdateMsg(bytes.data(), length, got) && eq(sent, got);
    };
}

std::vector<MsgCase> MsgCases() {
    std::vector<MsgCase> cases;

    // The size is the header, the 1024-byte address and two integers: 8 + 1024 + 4 + 4 = 1040.
    UpdMsgAddServer add{"http://dl.example/更新", 1, 7};
    cases.push_back({"ADD_SERVER",
                     0x3211,
                     1040,
                     EncodeUpdateMsg(add),
                     {{1032, 1}, {1036, 7}},
                     {{8, 1024, "http://dl.example/\xB8\xFC\xD0\xC2"}},
                     Back(add, [](auto& a, auto& b) {
                         return a.address == b.address && a.group == b.group &&
                                a.second == b.second;
                     })});

    // Two 256-byte and three 1024-byte texts follow the tag: 12 + 512 + 3072 = 3596.
    UpdMsgUpdateModule mod{9, "斗地主", "ddz", "games\\ddz\\", "games/ddz/", "temp\\ddz\\"};
    // Generic parameters let the lobby case below reuse this comparison, as its message has the
    // same six fields.
    auto sameModule = [](auto& a, auto& b) {
        return a.tag == b.tag && a.name == b.name && a.key == b.key &&
               a.localFolder == b.localFolder && a.netFolder == b.netFolder &&
               a.tempFolder == b.tempFolder;
    };
    cases.push_back({"UPDATE_MODULE",
                     0x3212,
                     3596,
                     EncodeUpdateMsg(mod),
                     {{8, 9}},
                     {{12, 256, "\xB6\xB7\xB5\xD8\xD6\xF7"},
                      {268, 256, "ddz"},
                      {524, 1024, "games\\ddz\\"},
                      {1548, 1024, "games/ddz/"},
                      {2572, 1024, "temp\\ddz\\"}},
                     Back(mod, sameModule)});

    UpdMsgModuleResult res{"ddz", "斗地主", 1, "完成更新"};
    cases.push_back({"MODULE_RESULT",
                     0x3213,
                     1548,
                     EncodeUpdateMsg(res),
                     {{520, 1}},
                     {{8, 256, "ddz"}, {264, 256, "\xB6\xB7\xB5\xD8\xD6\xF7"}, {524, 1024, kDone}},
                     Back(res, [](auto& a, auto& b) {
                         return a.key == b.key && a.name == b.name && a.result == b.result &&
                                a.text == b.text;
                     })});

    // Up to offset 3596 the layout is that of UPDATE_MODULE; three integers and two 260-byte texts
    // follow: 3596 + 12 + 520 = 4128. localFolder is left unset and has to arrive as 1024 zero
    // bytes.
    UpdMsgUpdateLobby lobby;
    lobby.tag = 3;
    lobby.name = "游戏大厅更新包";
    lobby.key = "Lobby";
    lobby.netFolder = "Update/Lobby/";
    lobby.tempFolder = "Update\\Lobby\\";
    lobby.followUp = 1;
    lobby.kind = 2;
    lobby.stay = 5;
    lobby.catalogueVersion = "2.0.13";
    lobby.lobbyProgram = "/opt/大厅/Lobby";
    cases.push_back({"UPDATE_LOBBY",
                     0x3214,
                     4128,
                     EncodeUpdateMsg(lobby),
                     {{8, 3}, {3596, 1}, {3600, 2}, {3604, 5}},
                     {{268, 256, "Lobby"},
                      {524, 1024, ""},
                      {1548, 1024, "Update/Lobby/"},
                      {2572, 1024, "Update\\Lobby\\"},
                      {3608, 260, "2.0.13"},
                      {3868, 260, "/opt/\xB4\xF3\xCC\xFC/Lobby"}},
                     Back(lobby, [sameModule](auto& a, auto& b) {
                         return sameModule(a, b) && a.followUp == b.followUp && a.kind == b.kind &&
                                a.stay == b.stay && a.catalogueVersion == b.catalogueVersion &&
                                a.lobbyProgram == b.lobbyProgram;
                     })});

    UpdMsgLobbyResult lres{2, "任务被用户取消"};
    cases.push_back(
        {"LOBBY_RESULT",
         0x3215,
         1036,
         EncodeUpdateMsg(lres),
         {{8, 2}},
         {{12, 1024, "\xC8\xCE\xCE\xF1\xB1\xBB\xD3\xC3\xBB\xA7\xC8\xA1\xCF\xFB"}},
         Back(lres, [](auto& a, auto& b) { return a.result == b.result && a.text == b.text; })});

    // -5 is stored as 2^32 - 5, which is 0xFFFFFFFB.
    UpdMsgQuit quit{-5};
    cases.push_back({"QUIT",
                     0x3216,
                     12,
                     EncodeUpdateMsg(quit),
                     {{8, 0xFFFFFFFB}},
                     {},
                     Back(quit, [](auto& a, auto& b) { return a.argument == b.argument; })});

    UpdMsgSetWindowPos pos{0, -1, -1, 640, 480, 67};
    cases.push_back({"SET_WINDOW_POS",
                     0x3217,
                     32,
                     EncodeUpdateMsg(pos),
                     {{8, 0}, {12, 0xFFFFFFFF}, {16, 0xFFFFFFFF}, {20, 640}, {24, 480}, {28, 67}},
                     {},
                     Back(pos, [](auto& a, auto& b) {
                         return a.insertAfter == b.insertAfter && a.x == b.x && a.y == b.y &&
                                a.width == b.width && a.height == b.height && a.flags == b.flags;
                     })});

    UpdMsgSetLowercaseKeys lower{1};
    cases.push_back({"SET_LOWERCASE_KEYS",
                     0x3218,
                     12,
                     EncodeUpdateMsg(lower),
                     {{8, 1}},
                     {},
                     Back(lower, [](auto& a, auto& b) { return a.flag == b.flag; })});

    UpdMsgSetSkin skin{2};
    cases.push_back({"SET_SKIN",
                     0x3219,
                     12,
                     EncodeUpdateMsg(skin),
                     {{8, 2}},
                     {},
                     Back(skin, [](auto& a, auto& b) { return a.skinSet == b.skinSet; })});
    return cases;
}

class UpdateMsgRoundTrip : public ::testing::TestWithParam<MsgCase> {};

TEST_P(UpdateMsgRoundTrip, GoldenOffsetsAndBack) {
    const MsgCase& c = GetParam();
    // Stops the test here on a wrong size, because the reads below index the bytes at fixed
    // offsets.
    ASSERT_EQ(c.bytes.size(), c.size);
    EXPECT_EQ(U32At(c.bytes, 0), c.size);
    EXPECT_EQ(U32At(c.bytes, 4), c.id);
    EXPECT_EQ(UpdateMsgSize(c.id), c.size);
    for (const Golden& g : c.ints) EXPECT_EQ(U32At(c.bytes, g.at), g.value) << "at " << g.at;
    for (const GoldenText& t : c.texts) {
        EXPECT_EQ(FieldAt(c.bytes, t.at, t.size), t.gbk) << "at " << t.at;
        // Padded with zero bytes to the field's end.
        const std::string rest = c.bytes.substr(t.at + t.gbk.size(), t.size - t.gbk.size());
        EXPECT_EQ(rest, std::string(rest.size(), '\0')) << "padding at " << t.at;
    }
    EXPECT_TRUE(c.decodesBack(c.bytes, c.bytes.size()));
    // A longer payload is still read; a shorter one is ignored.
    EXPECT_TRUE(c.decodesBack(c.bytes + "tail", c.bytes.size() + 4));
    EXPECT_FALSE(c.decodesBack(c.bytes, c.bytes.size() - 1));
    // Another id in the header is not this message.
    std::string other = c.bytes;
    // Byte 4 is the low byte of the id. 0x3211 turns into 0x3212 and the other ids into 0x3211, so
    // the header still names a known message, only a different one.
    other[4] = static_cast<char>(c.id == 0x3211 ? 0x12 : 0x11);
    EXPECT_FALSE(c.decodesBack(other, other.size()));
}

// The case name becomes the last part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryId, UpdateMsgRoundTrip, ::testing::ValuesIn(MsgCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateMsgTest, KeysAreCutToTheFieldLessOneByte) {
    struct {
        std::string key;
        std::string expected;
    } cases[] = {
        {std::string(255, 'k'), std::string(255, 'k')},
        {std::string(256, 'k'), std::string(255, 'k')},
        {std::string(300, 'k'), std::string(255, 'k')},
        // 128 double-byte characters are 256 GBK bytes: the last whole one that fits is the 127th.
        {[] {
             std::string s;
             for (int i = 0; i < 128; ++i) s += "键";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 127; ++i) s += "键";
             return s;
         }()},
        {[] {
             // One single-byte letter in front shifts the pairs: 1 + 127 * 2 = 255 bytes fill the
             // field right up to its closing zero, and a 128th pair would need 257.
             std::string s = "a";
             for (int i = 0; i < 128; ++i) s += "键";
             return s;
         }(),
         [] {
             std::string s = "a";
             for (int i = 0; i < 127; ++i) s += "键";
             return s;
         }()},
    };
    for (const auto& c : cases) {
        UpdMsgUpdateModule msg;
        msg.key = c.key;
        // localFolder comes right after the key, at 268 + 256 = 524, so a key written past its
        // field would damage this text.
        msg.localFolder = "after";
        const std::string bytes = EncodeUpdateMsg(msg);
        EXPECT_EQ(bytes[268 + 255], '\0');
        EXPECT_EQ(FieldAt(bytes, 524, 1024), "after");
        UpdMsgUpdateModule got;
        ASSERT_TRUE(DecodeUpdateMsg(bytes.data(), bytes.size(), got));
        EXPECT_EQ(got.key, c.expected) << c.key.size();
        EXPECT_EQ(got.localFolder, "after");
    }
}

TEST(UpdateMsgTest, ReaderStopsAtTheFieldEnd) {
    UpdMsgModuleResult msg{"", "name", 0, "text"};
    std::string bytes = EncodeUpdateMsg(msg);
    // The encoder ends a key with a zero, so the field is overwritten in place. The replacement
    // has the same length, which keeps name at 264; the reader must return all 256 bytes without
    // running on into it.
    bytes.replace(8, 256, std::string(256, 'k'));  // no terminating zero in the key field
    UpdMsgModuleResult got;
    ASSERT_TRUE(DecodeUpdateMsg(bytes.data(), bytes.size(), got));
    EXPECT_EQ(got.key, std::string(256, 'k'));
    EXPECT_EQ(got.name, "name");
}

TEST(UpdateMsgTest, HeaderNeedsEightBytes) {
    UpdateMsgHeader header;
    const std::string bytes = EncodeUpdateMsg(UpdMsgSetSkin{1});
    EXPECT_FALSE(ReadUpdateMsgHeader(bytes.data(), 7, header));
    ASSERT_TRUE(ReadUpdateMsgHeader(bytes.data(), 8, header));
    EXPECT_EQ(header.id, UPDMSG_SET_SKIN);
    EXPECT_EQ(header.size, 12u);
    // These ids lie just outside the range 0x3211 to 0x3219 and have no size.
    EXPECT_EQ(UpdateMsgSize(0x3210), 0u);
    EXPECT_EQ(UpdateMsgSize(0x321A), 0u);
}

}  // namespace
