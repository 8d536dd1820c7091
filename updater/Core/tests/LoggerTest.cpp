/*
 * Tests the logger by writing lines with RKLOG and reading the resulting files back, while the
 * level-name and prefix tests call the formatting functions directly with fixed input. The open
 * file, the minimum level and the fatal hook are state of the whole process, so the fixture gives
 * a test its own program directory and resets the logger afterwards. A fatal line ends the
 * process; those cases therefore run in a child, and the parent checks its exit code, its standard
 * error and the files it left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/ProgramHome.h"
#include "updater/Core/Logger.h"

namespace {

namespace fs = std::filesystem;
using namespace Refreshkit;

// A program directory of the test's own (REFRESHKIT_HOME).
class UpdaterHome : public ::testing::Test {
  protected:
    // gtest calls this before the fixture's members are destroyed, so the logger lets go of its
    // file while m_home still exists. The level and the hook go back too, or they would leak into
    // the next test in the process.
    void TearDown() override {
        LogInit("", kLogToDebugger, 1, true);  // closes the file
        SetMinLogLevel(kLogInfo);
        SetFatalMessageHook(nullptr);
    }
    std::string Read(const std::string& name) const { return m_home.Read(name); }
    // Splits at '\n' only, so a line that ends in CRLF keeps its '\r', which the expected strings
    // below include. The last newline adds no empty entry, so the size is the number of lines
    // written.
    std::vector<std::string> Lines(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(Read(name));
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    // Must stay above m_dir: members are initialised in the order of declaration, and m_dir is
    // read from this object.
    Testing::CProgramHome m_home{"REFRESHKIT_HOME"};
    const std::string m_dir = m_home.Dir();
};

TEST(Logger, LevelNames) {
    const std::pair<int, const char*> table[] = {
        {0, "INFO"}, {1, "WARNING"}, {2, "ERROR"}, {3, "FATAL"}, {4, "UNKNOWN"}, {-1, "UNKNOWN"},
    };
    for (const auto& [level, name] : table) EXPECT_STREQ(LogLevelName(level), name) << level;
}

TEST(Logger, Prefixes) {
    std::tm t{};
    // tm_mon counts from zero, so 2 is printed as month 03 and the whole time as 0305/090702.
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    struct Case {
        // In order, the flags switch on the fields printed as 41, 42, the date and time, and
        // 123456. {true, false, true, false} gives "41:0305/090702:"; level, file and line are
        // printed whatever the flags say.
        LogPrefixItems items;
        int level;
        const char* file;
        const char* want;
    };
    // The file is cut to what follows its last separator, slash or backslash: ".\\Core\\Installer"
    // becomes "Installer". An empty name leaves just "(77)".
    const Case cases[] = {
        {{true, true, true, true},
         2,
         ".\\Core\\Installer",
         "[41:42:0305/090702:123456:ERROR:Installer(77)] "},
        {{false, false, false, false}, 0, "Parser", "[INFO:Parser(77)] "},
        {{true, false, true, false},
         1,
         "/src/updater/Core/Parser.cpp",
         "[41:0305/090702:WARNING:Parser.cpp(77)] "},
        {{false, true, false, true}, 3, "", "[42:123456:FATAL:(77)] "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLogPrefix(c.items, 41, 42, t, 123456, c.level, c.file, 77), c.want);
    }
}

TEST_F(UpdaterHome, LevelsBelowTheMinimumWriteNothing) {
    StartRefreshkitLog(kLogError);
    EXPECT_EQ(LogFilePath(), m_dir + "refreshkit.log");
    testing::internal::CaptureStderr();
    RKLOG(kLogInfo) << "info";
    RKLOG(kLogWarning) << "warning";
    RKLOG(kLogError) << "error " << 42;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the file only
    const auto lines = Lines("refreshkit.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(":ERROR:LoggerTest.cpp("), std::string::npos) << lines[0];
    // The last 11 characters are "] error 42\r", so the message follows the prefix directly and
    // nothing comes after it but the line end.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 11), "] error 42\r");

    // Both destinations: the same lines on standard error, still filtered.
    LogInit("both.log", kLogToBoth, 0, false);
    // From here a warning passes, which the error level set at the start of the test would have
    // held back.
    SetMinLogLevel(kLogWarning);
    testing::internal::CaptureStderr();
    RKLOG(kLogInfo) << "hidden";
    RKLOG(kLogWarning) << "shown";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("hidden"), std::string::npos);
    EXPECT_NE(err.find("] shown\r\n"), std::string::npos);
    EXPECT_EQ(Lines("both.log").size(), 1u);
}

TEST_F(UpdaterHome, StandardErrorIsUtf8AndTheFileGbk) {
    LogInit("both.log", kLogToBoth, 1, false);
    testing::internal::CaptureStderr();
    RKLOG(kLogError) << "下载失败";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("] 下载失败\r\n"), std::string::npos) << err;
    const auto lines = Lines("both.log");
    ASSERT_EQ(lines.size(), 1u);
    // Four characters of two bytes in GBK, against three bytes each on standard error: the same
    // message is converted for the file alone.
    EXPECT_NE(lines[0].find("] \xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\r"), std::string::npos);
}

TEST_F(UpdaterHome, LinesAreWholeAndInGbk) {
    StartRefreshkitLog(kLogInfo);
    constexpr int kLines = 10000;
    // The body repeats the writer's own mark 40 times, so text from the other thread inside a line
    // would show up as a wrong letter.
    auto writer = [](char mark) {
        const std::string body(40, mark);
        for (int i = 0; i < kLines; ++i) RKLOG(kLogInfo) << mark << i << ":" << body << "|end";
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    // Both writers must be done before the next line is logged, because the checks expect it to be
    // the last in the file.
    a.join();
    b.join();
    RKLOG(kLogInfo) << "中文";

    const auto lines = Lines("refreshkit.log");
    // 2 * 10000 + 1 = 20001 lines. This has to be an ASSERT, since the loop below indexes the
    // lines without a further check.
    ASSERT_EQ(lines.size(), 2u * kLines + 1);
    std::set<std::string> seen;
    for (int i = 0; i < 2 * kLines; ++i) {
        const std::string& line = lines[i];
        const std::size_t start = line.find(")] ");
        ASSERT_NE(start, std::string::npos) << line;
        const std::string message = line.substr(start + 3);
        // One thread's line: its mark, a number, 40 of its mark, the end, nothing else.
        const char mark = message[0];
        ASSERT_TRUE(mark == 'a' || mark == 'b') << line;
        const std::size_t colon = message.find(':');
        ASSERT_EQ(message.substr(colon + 1), std::string(40, mark) + "|end\r") << line;
        // The key is mark and number, such as "a17". The set drops repeats, so 20000 distinct keys
        // mean that no message was lost or written twice.
        seen.insert(message.substr(0, colon));
    }
    EXPECT_EQ(seen.size(), 2u * kLines);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 5), "\xD6\xD0\xCE\xC4\r");
}

TEST_F(UpdaterHome, ARestartEmptiesTheFile) {
    StartRefreshkitLog(kLogInfo);
    RKLOG(kLogInfo) << "first run";
    StartRefreshkitLog(kLogInfo);
    RKLOG(kLogInfo) << "second run";
    auto lines = Lines("refreshkit.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("second run"), std::string::npos);
    // Keeping the old file appends.
    LogInit("refreshkit.log", kLogToFile, 1, true);
    RKLOG(kLogInfo) << "kept";
    EXPECT_EQ(Lines("refreshkit.log").size(), 2u);
    // An empty path is debug.log in the program directory.
    LogInit("", kLogToFile, 1, false);
    RKLOG(kLogInfo) << "default";
    EXPECT_EQ(Lines("debug.log").size(), 1u);
}

TEST_F(UpdaterHome, FatalShowsTheTextAndEndsWithOne) {
    // In this style the child runs the test binary anew instead of going on from a bare fork, so
    // the lines above a death statement are executed in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message program gets the text as its argument.
    const std::string notavox = m_dir + "Notavox";
    // The script writes its first argument to shown.txt beside itself. The unnamed stream is
    // closed at the end of this statement, so the script is complete before it is started.
    std::ofstream(notavox) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/shown.txt\"\n";
    chmod(notavox.c_str(), 0755);
    // The block has no exit of its own: the fatal line must end the child with code 1. The empty
    // pattern accepts whatever is on standard error.
    EXPECT_EXIT(
        {
            StartRefreshkitLog(kLogError);
            RKLOG(kLogFatal) << "cannot go on";
        },
        testing::ExitedWithCode(1), "");
    // Read as soon as the child has ended, so the message program has to be finished by then.
    const std::string shown = Read("shown.txt");
    EXPECT_NE(shown.find(":FATAL:LoggerTest.cpp("), std::string::npos) << shown;
    EXPECT_NE(shown.find("] cannot go on\r\n"), std::string::npos) << shown;
    EXPECT_NE(Read("refreshkit.log").find("] cannot go on"), std::string::npos);
    // Without the program the user interface's hook shows it, and without a hook (or when the
    // hook does not show it) standard error.
    fs::remove(notavox);
    // The hook is set inside the child and leaves the parent's logger alone. Its "hook: " mark on
    // standard error tells this route from the fallback, and returning true reports the text as
    // shown.
    EXPECT_EXIT(
        {
            SetFatalMessageHook([](const std::string& text) {
                std::fprintf(stderr, "hook: %s", text.c_str());
                return true;
            });
            StartRefreshkitLog(kLogError);
            RKLOG(kLogFatal) << "hooked";
        },
        testing::ExitedWithCode(1), "hook: .*hooked");
    EXPECT_EXIT(
        {
            SetFatalMessageHook([](const std::string&) { return false; });
            StartRefreshkitLog(kLogError);
            RKLOG(kLogFatal) << "alone";
        },
        testing::ExitedWithCode(1), "Fatal error: .*alone");
}

// The message program is started as the platform starts every program: it holds none of the
// updater's descriptors, not even those open across exec (the log, the lobby's pipe).
TEST_F(UpdaterHome, TheMessageProgramHoldsNoneOfTheUpdatersDescriptors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string notavox = m_dir + "Notavox";
    // The script prints the target of each descriptor it holds, taken from /proc under its own
    // process id, into held.txt.
    std::ofstream(notavox) << "#!/bin/sh\n"
                              "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done"
                              " > \"$(dirname \"$0\")/held.txt\"\n";
    chmod(notavox.c_str(), 0755);
    const std::string secret = m_dir + "secret.dat";
    std::ofstream(secret) << "kept";
    // A failed open leaves with code 2, so the expected 1 can't hide a descriptor that was never
    // there.
    EXPECT_EXIT(
        {
            // Open across exec: only the way the program is started keeps it here.
            if (::open(secret.c_str(), O_RDONLY) < 0) std::_Exit(2);
            StartRefreshkitLog(kLogError);
            RKLOG(kLogFatal) << "cannot go on";
        },
        testing::ExitedWithCode(1), "");
    const std::string held = Read("held.txt");
    // Without this check, a script that did not run would pass both searches below.
    EXPECT_FALSE(held.empty());
    EXPECT_EQ(held.find("secret.dat"), std::string::npos) << held;
    EXPECT_EQ(held.find("refreshkit.log"), std::string::npos) << held;
}

}  // namespace

namespace {

TEST_F(UpdaterHome, TheLevelComesFromConfigIni) {
    const std::string config = m_dir + "Config.ini";
    EXPECT_EQ(ConfiguredLogLevel(), 2);  // no file
    std::ofstream(config, std::ios::binary) << "[DEBUG]\r\nLevel=1\r\n";
    EXPECT_EQ(ConfiguredLogLevel(), 1);
    // Opening the stream again truncates the file, so the [DEBUG] section is gone and the result
    // falls back to 2, as with no file.
    std::ofstream(config, std::ios::binary) << "[OTHER]\r\nLevel=0\r\n";
    EXPECT_EQ(ConfiguredLogLevel(), 2);  // no such key
}

}  // namespace
