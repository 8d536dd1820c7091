/*
 * Checks how an account name becomes a settings file. SafeFileName turns any name into a single
 * path component, and PrepareUserSet returns the path under UserSet, creating the file with
 * defaults when it is missing and reporting that as firstUse.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/SafeFileName.h"
#include "data/UserSet.h"
#include "testing/ProgramDir.h"
#include "util/Path.h"

namespace {

TEST(SafeFileName, EscapesWhatCouldLeaveTheFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    // A dot is escaped only in first place, while slashes, backslashes, colons and percent signs
    // are escaped anywhere. So ../x becomes %2E.%2Fx: the second dot stays, as it can no longer
    // form a parent step.
    const Case cases[] = {
        {"player01", "player01"},
        {"玩家一号", "玩家一号"},
        {"../x", "%2E.%2Fx"},
        {"..", "%2E."},
        {".", "%2E"},
        {".hidden", "%2Ehidden"},
        {"a.b.", "a.b."},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"C:x", "C%3Ax"},
        {"100%", "100%25"},
        {"%2E", "%252E"},
    };
    for (const Case& c : cases) {
        const std::string file = SafeFileName(c.name);
        EXPECT_EQ(file, c.file) << c.name;
        EXPECT_TRUE(IsSingleName(file)) << c.name;
    }
    // The explicit length keeps the zero byte, at which a plain C string would end.
    EXPECT_EQ(SafeFileName(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(SafeFileName(""), "");
    // Two names never share a file.
    EXPECT_NE(SafeFileName("a%2Fb"), SafeFileName("a/b"));
}

TEST(UserSet, NewFileGetsExactlyTheDefaults) {
    LobbyTest::ProgramDir home;
    const UserSetFile file = PrepareUserSet(home.Path(), "tester");
    ASSERT_EQ(file.path, home.File("UserSet/tester.ini"));
    EXPECT_TRUE(file.firstUse);
    EXPECT_EQ(home.Read("UserSet/tester.ini"),
              "[set]\r\nsound=1\r\nmusic=1\r\nvolume=50\r\nwatch=0\r\nbubble=1\r\nautosave=1\r\n"
              "savepath=\r\ncutpath=\r\n\r\n"
              "[roomset]\r\nwithvip=0\r\npsd=0\r\nflagnet=0\r\npassword=\r\nnet=0\r\nflaggold=0\r\n"
              "gold=0\r\nflagscore=0\r\nscore=0\r\nsameip=0\r\ninvite=0\r\n\r\n");
}

TEST(UserSet, ExistingFileIsKept) {
    LobbyTest::ProgramDir home;
    home.Write("UserSet/tester.ini", "[set]\r\nsound=0\r\n");
    const UserSetFile file = PrepareUserSet(home.Path(), "tester");
    EXPECT_FALSE(file.firstUse);
    EXPECT_EQ(file.path, home.File("UserSet/tester.ini"));
    // The file lacks most default keys, and they are not filled in: an existing file stays byte
    // for byte.
    EXPECT_EQ(home.Read("UserSet/tester.ini"), "[set]\r\nsound=0\r\n");
}

TEST(UserSet, AccountsStayInsideTheFolder) {
    LobbyTest::ProgramDir home;
    for (const char* account : {"../x", "..", "/etc/x", "a/../../b", ".ini"}) {
        const UserSetFile file = PrepareUserSet(home.Path(), account);
        ASSERT_FALSE(file.path.empty()) << account;
        EXPECT_EQ(std::filesystem::path(file.path).parent_path(),
                  std::filesystem::path(home.File("UserSet")))
            << account;
        EXPECT_TRUE(std::filesystem::is_regular_file(file.path)) << account;
    }
    // Joined unescaped, ../x would step out of UserSet and land here.
    EXPECT_FALSE(home.Exists("x.ini"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "../x.ini"));
    // No account, no file.
    EXPECT_TRUE(PrepareUserSet(home.Path(), "").path.empty());
}

}  // namespace
