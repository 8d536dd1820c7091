// The table preferences in [roomset] of the per-user settings file: the round trip, the table
// password kept protected (and a clear one of an older version read and rewritten protected),
// the key file's mode, and the checks of the typed password and the limits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/Protect.h"
#include "room/RoomSettings.h"
#include "room/tests/RoomOwnerRecorder.h"
#include "testing/ProgramDir.h"
#include "util/SkinIni.h"

namespace {

class RoomSettingsTest : public ::testing::Test {
  protected:
    std::string File() const { return home.File("UserSet/alice.ini"); }
    std::string Stored() const { return IniReadString("roomset", "password", File()); }

    LobbyTest::ProgramDir home;
    RoomTest::ScopedEnv keys{"LOBBY_PROTECT_DIR", home.File("keys")};
    // The main window makes the folder at login.
    bool userSetFolder = std::filesystem::create_directories(home.File("UserSet"));
};

TEST_F(RoomSettingsTest, RoundTripKeepsEveryValueAndTheRestOfTheFile) {
    home.Write("UserSet/alice.ini", "[set]\r\nsound=0\r\n[roomset]\r\nnet=5\r\n");
    RoomSettings saved;
    saved.password = "secret99";
    saved.withVip = true;
    saved.psd = true;
    saved.flagNet = false;
    saved.flagGold = true;
    saved.flagScore = true;
    saved.sameIp = true;
    saved.invite = 2;
    saved.net = 0;
    saved.gold = 2147483647;
    saved.score = 300;
    ASSERT_TRUE(WriteRoomSettings(File(), saved));
    EXPECT_EQ(ReadRoomSettings(File()), saved);
    EXPECT_EQ(IniReadString("set", "sound", File()), "0");
    EXPECT_EQ(IniReadString("roomset", "gold", File()), "2147483647");
    EXPECT_EQ(IniReadString("roomset", "withvip", File()), "1");
    EXPECT_EQ(IniReadString("roomset", "flagnet", File()), "0");
}

TEST_F(RoomSettingsTest, ThePasswordIsNeverInTheFileInTheClear) {
    RoomSettings saved;
    saved.password = "hunter2x";
    ASSERT_TRUE(WriteRoomSettings(File(), saved));
    EXPECT_EQ(home.Read("UserSet/alice.ini").find("hunter2x"), std::string::npos);
    const std::string stored = Stored();
    // Base64 of a 24-byte nonce, a 16-byte tag and the 8 bytes: 64 characters.
    EXPECT_EQ(stored.size(), 64u);
    std::string plain;
    ASSERT_EQ(Platform::Unprotect(stored, Platform::ProtectForm::Base64, plain),
              Platform::UnprotectResult::Opened);
    EXPECT_EQ(plain, "hunter2x");
    // The key was made on first use, outside the program directory's files, for this user only.
    struct stat st {};
    ASSERT_EQ(::stat(home.File("keys/protect.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // An empty password is an empty value.
    saved.password.clear();
    ASSERT_TRUE(WriteRoomSettings(File(), saved));
    EXPECT_EQ(Stored(), "");
}

TEST_F(RoomSettingsTest, AClearPasswordOfAnOlderVersionIsReadAndRewrittenProtected) {
    home.Write("UserSet/alice.ini", "[roomset]\r\npassword=abc123xyz\r\npsd=1\r\n");
    RoomSettings read = ReadRoomSettings(File());
    EXPECT_EQ(read.password, "abc123xyz");
    EXPECT_TRUE(read.psd);
    ASSERT_TRUE(WriteRoomSettings(File(), read));
    EXPECT_NE(Stored(), "abc123xyz");
    EXPECT_EQ(home.Read("UserSet/alice.ini").find("abc123xyz"), std::string::npos);
    EXPECT_EQ(ReadRoomSettings(File()).password, "abc123xyz");
}

TEST_F(RoomSettingsTest, AClearValueThatNoTablePromptTakesIsNoPassword) {
    // Too short, not ASCII, and too long: the last, stored protected, would be longer than a
    // settings value reads (1,023 characters), and the next read would take the cut Base64 text
    // for the password.
    for (const std::string& clear :
         {std::string("abc"), std::string("\xc3\xa9t\xc3\xa9-2024"), std::string(760, 'A')}) {
        home.Write("UserSet/alice.ini", "[roomset]\r\npassword=" + clear + "\r\npsd=1\r\n");
        const RoomSettings read = ReadRoomSettings(File());
        EXPECT_EQ(read.password, "") << clear;
        EXPECT_TRUE(read.psd);
        ASSERT_TRUE(WriteRoomSettings(File(), read));
        EXPECT_EQ(Stored(), "");
        EXPECT_EQ(ReadRoomSettings(File()), read);
    }
}

TEST_F(RoomSettingsTest, AValueProtectedUnderAnotherKeyIsNoPassword) {
    RoomSettings saved;
    saved.password = "elsewhere1";
    ASSERT_TRUE(WriteRoomSettings(File(), saved));
    RoomTest::ScopedEnv other("LOBBY_PROTECT_DIR", home.File("other-keys"));
    // Neither the password nor the box's Base64 text, which no table prompt would take.
    EXPECT_EQ(ReadRoomSettings(File()).password, "");
}

TEST(TablePasswordCheck, AsTheTablePromptTakesThem) {
    const struct {
        const char* text;
        TablePasswordFault fault;
    } cases[] = {
        {"", TablePasswordFault::None},
        {"abcde", TablePasswordFault::Length},
        {"abcdef", TablePasswordFault::None},
        {"0123456789abcdef", TablePasswordFault::None},
        {"0123456789abcdefg", TablePasswordFault::Length},
        {"密码密码", TablePasswordFault::NotAscii},  // 8 GBK bytes, but Chinese
        {"abc密码", TablePasswordFault::NotAscii},
        {"a", TablePasswordFault::Length},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckTablePassword(c.text), c.fault) << c.text;
}

TEST(LimitText, DigitsUpToTheLargestInt) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"0", true},
        {"2147483647", true},
        {"2147483648", false},
        {"9999999999", false},
        {"12a", false},
        {"-1", false},
        {"00000000001", false},
        {"0000000001", true},
        {" 1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLimitText(c.text), c.ok) << c.text;
}

TEST(MakeRoomSetInfo, SendsTheChecksAndTheThreeLimitsOfTheRoomSettings) {
    RoomSetInfo kept{};
    kept.value1 = 0x40 | kRoomSetNet;  // a bit of no option, and a switch turned off since
    kept.value5 = 77;
    kept.value8 = 9;
    kept.text = "oldpass1";
    RoomSettings gold;
    gold.flagGold = true;
    gold.gold = 1000;
    gold.net = 3;
    gold.invite = 0;
    RoomSettings all = gold;
    all.withVip = true;
    all.sameIp = true;
    all.flagNet = true;
    all.flagScore = true;
    all.score = -5;
    all.invite = 1;
    RoomSettings neither;
    neither.invite = 2;
    const struct {
        const char* name;
        bool watch;
        const RoomSettings* shown;
        const char* password;
        int32_t value1;
        uint8_t flag1, flag2, flag3;
        int32_t net, gold, score;
        const char* text;
    } cases[] = {
        {"no dialog yet: the watch bit alone changes", true, nullptr, "", 0x40 | 0x8 | 0x1, 0, 0, 0,
         0, 0, 0, "oldpass1"},
        {"the gold limit", false, &gold, "", 0x40 | 0x10, 0, 0, 0, 3, 1000, 0, ""},
        {"every check, invitations refused", true, &all, "table123", 0x40 | 0x3F, 1, 1, 1, 3, 1000,
         -5, "table123"},
        {"no invitation chosen", false, &neither, "", 0x40, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomSetInfo sent = MakeRoomSetInfo(kept, c.watch, c.shown, c.password);
        EXPECT_EQ(sent.value1, c.value1);
        EXPECT_EQ(sent.flag1, c.flag1);
        EXPECT_EQ(sent.flag2, c.flag2);
        EXPECT_EQ(sent.flag3, c.flag3);
        EXPECT_EQ(sent.value2, c.net);
        EXPECT_EQ(sent.value3, c.gold);
        EXPECT_EQ(sent.value4, c.score);
        EXPECT_EQ(sent.text.Str(), c.text);
        // What no option of the lobby sets stays as it was kept.
        EXPECT_EQ(sent.value5, 77);
        EXPECT_EQ(sent.value8, 9);
    }
}

}  // namespace
