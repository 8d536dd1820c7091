// The settings' plain rules: which stored folder counts, which default replaces it, how [set]
// reads, and the game bank dialog's take-out check, as tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "account/BankDlg.h"
#include "account/UserSettings.h"
#include "testing/ProgramDir.h"

namespace {

namespace fs = std::filesystem;

// What a take-out request must carry for the password "888888": 32 upper-case hex digits in place
// of the typed text.
constexpr char kDigest888888[] = "55E965CDE7A21F347ABE8622CCB2C115";

// Gives each test a program directory with one real folder, "saves", and one plain file,
// "afile.txt", so that a path can fail by being missing or by not being a folder.
class UserSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(home.File("saves"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test looks at it.
        std::ofstream(home.File("afile.txt")) << "x";
    }
    LobbyTest::ProgramDir home;
};

TEST_F(UserSettingsTest, OnlyAnExistingFolderNamedByAnAbsolutePathCounts) {
    // A relative name that does exist below the current directory still does not count.
    const fs::path cwd = fs::current_path();
    // From here "saves" and "./saves" name a folder that exists, so they can only be refused for
    // being relative.
    fs::current_path(home.File(""));
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {home.File("saves"), true},
        {home.File("saves") + "/", true},
        {home.File("afile.txt"), false},
        {home.File("missing"), false},
        {"saves", false},
        {"./saves", false},
        {"", false},
    };
    // EXPECT rather than ASSERT: a failed case must not leave the test before the current
    // directory, which the whole process shares, is set back.
    for (const auto& c : cases) EXPECT_EQ(IsUsableFolder(c.path), c.usable) << c.path;
    fs::current_path(cwd);
}

// An empty setting takes the first default, while a path that is set but unusable takes the
// second. Whenever a default replaces the stored value, writeBack asks for it to be stored.
TEST_F(UserSettingsTest, StoredFolderKeepsOrTakesTheDefaultOfItsFault) {
    const std::string saves = home.File("saves");
    const struct {
        std::string stored;
        FolderChoice want;
    } cases[] = {
        {saves, {saves, false}},
        {"", {"/exe/cut", true}},
        {home.File("gone"), {"/exe/screen", true}},
        {home.File("afile.txt"), {"/exe/screen", true}},
        {"saves", {"/exe/screen", true}},
    };
    for (const auto& c : cases) {
        // The defaults come back as given, so plain text is enough for them and no such folders
        // need to be created.
        const FolderChoice got = ChooseFolder(c.stored, "/exe/cut", "/exe/screen");
        EXPECT_EQ(got.folder, c.want.folder) << c.stored;
        EXPECT_EQ(got.writeBack, c.want.writeBack) << c.stored;
    }
}

TEST_F(UserSettingsTest, FlagsAreIntegersAndAMissingFileReadsAsZero) {
    // A flag is on for any number but zero, so 2 and -1 both count as true, while "x" reads as 0
    // and gives false. A missing key gives false, 0 or an empty string by its type.
    home.Write("UserSet/a.ini",
               "[set]\r\nmusic=2\r\nsound=0\r\nwatch=x\r\nbubble=-1\r\nvolume=35\r\n"
               "savepath=/s\r\n");
    const UserSetValues got = ReadUserSetValues(home.File("UserSet/a.ini"));
    EXPECT_TRUE(got.music);
    EXPECT_FALSE(got.sound);
    EXPECT_FALSE(got.watch);
    EXPECT_TRUE(got.bubble);
    EXPECT_FALSE(got.autosave);  // missing
    EXPECT_EQ(got.volume, 35);
    EXPECT_EQ(got.savepath, "/s");
    EXPECT_EQ(got.cutpath, "");
    const UserSetValues none = ReadUserSetValues(home.File("UserSet/none.ini"));
    EXPECT_FALSE(none.music || none.sound || none.watch || none.bubble || none.autosave);
    EXPECT_EQ(none.volume, 0);
    EXPECT_EQ(none.savepath, "");
}

// Without a main window nothing is sent and no notice is given, even for an empty amount.
// Otherwise a missing safe password is reported ahead of a missing amount, and an amount above the
// bank's gold is refused.
TEST(GameTakeOutCheck, RefusesInOrderAndNeverNarrowsTheAmount) {
    BankState lobby;
    lobby.hasLobby = true;
    lobby.hasSafePassword = true;
    lobby.bankGold = 1000;
    // A copy that differs in one field, so its notice can only come from the missing safe
    // password.
    BankState noSafe = lobby;
    noSafe.hasSafePassword = false;
    const BankState noLobby{};
    // The notice quotes the bank's gold, so the number in it must follow lobby.bankGold.
    const std::string over = "取出金币超出银行最大金币(1000)，请重新输入。";
    // The limit is inclusive: 1000 of 1000 is sent and 1001 is refused. Zero gets the same notice
    // as an empty amount.
    const struct {
        const char* what;
        BankState state;
        const char* amount;
        const char* password;
        std::optional<BankNotice> notice;
        bool sent;
        int amountSent;
    } cases[] = {
        {"no safe password first", noSafe, "", "",
         BankNotice{MsgBoxCode::SetSafePassword, "请先设置安全密码"}, false, 0},
        {"no amount", lobby, "", "888888", BankNotice{MsgBoxCode::Notice, "请输入要取出的金币数。"},
         false, 0},
        {"zero", lobby, "0", "888888", BankNotice{MsgBoxCode::Notice, "请输入要取出的金币数。"},
         false, 0},
        {"no password", lobby, "10", "", BankNotice{MsgBoxCode::Notice, "请输入银行密码。"}, false,
         0},
        {"over", lobby, "1001", "888888", BankNotice{MsgBoxCode::Notice, over}, false, 0},
        {"ten digits", lobby, "9999999999", "888888", BankNotice{MsgBoxCode::Notice, over}, false,
         0},
        // 4294967396 would be 100 once cut to 32 bits.
        {"wraps when cut", lobby, "4294967396", "888888", BankNotice{MsgBoxCode::Notice, over},
         false, 0},
        {"all of it", lobby, "1000", "888888", std::nullopt, true, 1000},
        {"no main window", noLobby, "10", "888888", std::nullopt, false, 0},
        {"no main window, no amount", noLobby, "", "", std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        const BankOutcome got = CheckGameTakeOut(c.state, c.amount, c.password);
        EXPECT_EQ(got.notice, c.notice) << c.what;
        // The edits are cleared just when a request goes out; after a refusal the typed text stays
        // for the player to correct.
        EXPECT_EQ(got.clearEdits, c.sent) << c.what;
        if (c.sent) {
            EXPECT_EQ(got.request, BankRequest(BankInOutRequest{1, c.amountSent, kDigest888888}))
                << c.what;
        } else {
            // The request is a variant, and std::monostate in it means there is nothing to send.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(got.request)) << c.what;
        }
    }
}

}  // namespace
