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

}  // namespace
