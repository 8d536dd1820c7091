/*
 * Checks that a program run under CGuardMain leaves a dump file when it crashes and nothing when
 * it ends normally. SetDumpDir and SetSubDir choose the folder, then Execute calls the overridden
 * Run. The crashing runs happen in the child process of a death test, and the parent afterwards
 * looks at the folder under the program home. DumpFileName is also tested alone, for its format
 * and its limits.
 */
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/Crash.h"
#include "testing/ProgramHome.h"
#include "util/GuardMain.h"

namespace {

namespace fs = std::filesystem;

TEST(GuardMain, DumpFileNames) {
    struct Case {
        Platform::SafeTime time;
        const char* want;
    };
    const Case cases[] = {
        {{2026, 3, 5, 9, 7, 2}, "/p/dump/LobbyDump/2026.3.5_9.7.2.dmp"},
        {{2026, 12, 31, 23, 59, 59}, "/p/dump/LobbyDump/2026.12.31_23.59.59.dmp"},
        {{2027, 1, 1, 0, 0, 0}, "/p/dump/LobbyDump/2027.1.1_0.0.0.dmp"},
    };
    for (const Case& c : cases) {
        char name[300];
        ASSERT_TRUE(CGuardMain::DumpFileName(name, sizeof name, "/p/dump/LobbyDump", c.time));
        EXPECT_STREQ(name, c.want);
    }
    // The 255 characters bound the file name; the whole path only has to fit its buffer, so a
    // deep program directory still gets its dumps.
    const std::string deep = "/" + std::string(240, 'd');
    // The directory has 241 characters and the slash with the name adds 19, so the path of 260
    // passes 255 and still fits.
    char name[PATH_MAX];
    ASSERT_TRUE(CGuardMain::DumpFileName(name, sizeof name, deep.c_str(), cases[0].time));
    EXPECT_EQ(std::string(name), deep + "/2026.3.5_9.7.2.dmp");
    // Here PATH_MAX - 11 characters of directory plus 19 overrun the buffer, and the call must
    // return false rather than give a shortened path.
    const std::string tooDeep = "/" + std::string(PATH_MAX - 12, 'd');
    EXPECT_FALSE(CGuardMain::DumpFileName(name, sizeof name, tooDeep.c_str(), cases[0].time));
    EXPECT_FALSE(CGuardMain::DumpFileName(name, 10, "/p", cases[0].time));
    EXPECT_FALSE(CGuardMain::DumpFileName(name, 0, "/p", cases[0].time));
}

// Changes the subfolder after Execute has begun, so a dump in LobbyDump proves that the folder in
// force at the crash is used.
class CrashingRun : public CGuardMain {
  public:
    int Run(QApplication*) override {
        SetSubDir("LobbyDump");  // as the main window does once it runs
        // Ends the child if the crash handling hangs; Crashed does not accept SIGALRM, so the test
        // then fails instead of waiting forever.
        alarm(20);
        // Address 16 lies in the first page, which is normally unmapped, so the write faults.
        Testing::WriteToAddress(16, 1);
        return 0;
    }
};

class QuietRun : public CGuardMain {
  public:
    int Run(QApplication*) override { return 7; }
};

// Accepts either way a crash may end the child, by a signal or by a nonzero exit code.
bool Crashed(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) != SIGALRM;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST(GuardMain, CrashLeavesADumpNamedAfterTheTime) {
    // In this style the child starts the test program anew and runs this test from its beginning,
    // so lines before EXPECT_EXIT run there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::CProgramHome home;
    EXPECT_EXIT(
        {
            CrashingRun guard;
            guard.SetDumpDir("dump");
            guard.SetSubDir("untyped");
            guard.Execute(nullptr);
        },
        Crashed, "CGuardMain::DumpMiniDump");
    const fs::path folder = fs::path(home.Dir()) / "dump" / "LobbyDump";
    ASSERT_TRUE(fs::is_directory(folder));
    int dumps = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++dumps;
        const std::string name = entry.path().filename().string();
        // Numbers not zero-filled: the name formats back to itself.
        Platform::SafeTime t{};
        ASSERT_EQ(std::sscanf(name.c_str(), "%d.%d.%d_%d.%d.%d.dmp", &t.year, &t.month, &t.day,
                              &t.hour, &t.minute, &t.second),
                  6)
            << name;
        char again[300];
        ASSERT_TRUE(CGuardMain::DumpFileName(again, sizeof again, folder.c_str(), t));
        EXPECT_EQ(again, entry.path().string());
        EXPECT_GE(t.year, 2026);
        std::ifstream in(entry.path(), std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        // Despite its .dmp ending the dump is an ELF file, as core files are, and starts with the
        // ELF magic.
        EXPECT_EQ(std::string(magic, 4), std::string(ELFMAG, 4));
    }
    // One crash must leave exactly one file; this also catches an empty folder, for which the loop
    // checks nothing.
    EXPECT_EQ(dumps, 1);
}

TEST(GuardMain, ADeepProgramDirectoryStillGetsItsDump) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::CProgramHome home;
    // About 230 characters of program directory, as a deep installation has.
    std::string deep = home.Dir();
    while (deep.size() < 230) deep += "installation/";
    fs::create_directories(deep);  // the death test's child finds it made
    ASSERT_TRUE(fs::is_directory(deep));
    // The directory has at least 230 characters, so with "dump/LobbyDump" and the file name the
    // path is longer than 255.
    home.Redirect(deep);
    EXPECT_EXIT(
        {
            CrashingRun guard;
            guard.SetDumpDir("dump");
            guard.SetSubDir("untyped");
            guard.Execute(nullptr);
        },
        Crashed, "CGuardMain::DumpMiniDump");
    const fs::path folder = fs::path(deep) / "dump" / "LobbyDump";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::is_empty(folder));
}

TEST(GuardMain, AFolderTooLongForADumpSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::CProgramHome home;
    // The directory takes PATH_MAX - 18 characters. Adding "dump" would still fit, but not the
    // file name after it, so the folder is refused when it is set and reads as empty.
    home.Redirect("/" + std::string(PATH_MAX - 20, 'd') + "/");
    EXPECT_EXIT(
        {
            CrashingRun guard;
            guard.SetDumpDir("dump");
            EXPECT_STREQ(guard.DumpFolder(), "");
            guard.Execute(nullptr);
        },
        Crashed, "no dump could be made");
}

TEST(GuardMain, QuietRunReturnsItsResultAndLeavesNothing) {
    Testing::CProgramHome home;
    QuietRun guard;
    guard.SetDumpDir("dump");
    guard.SetSubDir("untyped");
    EXPECT_EQ(guard.Execute(nullptr), 7);
    // The folder is already known by name but is not created on disk unless a crash needs it.
    EXPECT_EQ(std::string(guard.DumpFolder()), home.Dir() + "dump/untyped");
    EXPECT_FALSE(fs::exists(fs::path(home.Dir()) / "dump"));
}

}  // namespace
