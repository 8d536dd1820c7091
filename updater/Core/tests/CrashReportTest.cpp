/*
 * Checks the crash reporter from both sides. The plain tests call its translating and formatting
 * functions directly with tables of inputs. The CrashHome tests let a death-test child crash, or
 * write a report without crashing, and the parent then reads what the child left in the program
 * folder: ERRORLOG.TXT, CRASH.DMP and, where a test adds the small reporter script, reported.txt.
 * Where the child is meant to crash, Crashed judges its exit status, and alarm turns a handler
 * that hangs into a status that is refused.
 */
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "testing/Crash.h"
#include "testing/ProgramHome.h"
#include "updater/Core/CrashReport.h"

namespace {

namespace fs = std::filesystem;
using namespace Refreshkit;

TEST(CrashReport, ExceptionDescriptions) {
    const std::pair<uint32_t, const char*> table[] = {
        {0xC0000005, "an Access Violation"},
        {0xC00000FD, "a Stack Overflow"},
        {0xE06D7363, "a Microsoft C++ Exception"},
        {0xC0000094, "an Integer Divide by Zero"},
        {0x80000003, "a Breakpoint"},
        {0xC000008C, "a Array Bounds Exceeded"},
        {0x40010005, "a Control-C"},
        {0xC0000142, "a DLL Initialization Failed"},
        {0, "an Unknown exception type"},
        {0x12345678, "an Unknown exception type"},
    };
    for (const auto& [code, text] : table) EXPECT_STREQ(ExceptionDescription(code), text) << code;
}

TEST(CrashReport, SignalsStandForExceptionCodes) {
    const uintptr_t sp = 0x7ffd00100000;
    struct Case {
        int signal;
        int code;
        bool terminate;
        uintptr_t address;
        uint32_t want;
    };
    // The first two rows differ in the address alone: sp - 64 is 0x7ffd000fffc0, so close to the
    // stack pointer that the fault counts as a stack overflow. The two SIGABRT rows differ in the
    // terminate flag, which gives the code of a C++ exception; without it the code is 0.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 8, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, false, sp - 64, 0xC00000FD},  // beside the stack pointer
        {SIGBUS, BUS_ADRALN, false, 3, 0x80000002},
        {SIGBUS, BUS_ADRERR, false, 3, 0xC0000006},
        {SIGFPE, FPE_INTDIV, false, 0, 0xC0000094},
        {SIGFPE, FPE_FLTOVF, false, 0, 0xC0000091},
        {SIGILL, ILL_ILLOPC, false, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, false, 0, 0xC0000096},
        {SIGTRAP, 0, false, 0, 0x80000003},
        {SIGABRT, 0, true, 0, 0xE06D7363},
        {SIGABRT, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignalExceptionCode(c.signal, c.code, c.terminate, c.address, sp), c.want)
            << c.signal << "/" << c.code;
    }
}

TEST(CrashReport, FileTimes) {
    struct Case {
        Platform::SafeTime time;
        const char* want;
    };
    // DOS times count seconds in steps of two, so 59 becomes 58 and 1 becomes 0, and their
    // seven-bit year runs from 1980 to 2107; a time outside that gives an empty text.
    const Case cases[] = {
        {{2026, 3, 5, 9, 7, 2}, "3/5/2026 09:07:02"},
        {{2026, 12, 31, 23, 59, 59}, "12/31/2026 23:59:58"},  // 2-second steps
        {{1980, 1, 1, 0, 0, 1}, "1/1/1980 00:00:00"},
        {{1979, 12, 31, 23, 59, 59}, ""},  // before DOS dates
        {{2108, 1, 1, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that a refused time empties the buffer and does not just leave it
        // alone.
        char out[64] = "old";
        FormatFileTime(out, sizeof out, c.time);
        EXPECT_STREQ(out, c.want);
    }
    // Sizes are rounded up to whole megabytes: 1048576 bytes make 1, one byte more makes 2.
    EXPECT_EQ(MegaBytes(0), 0u);
    EXPECT_EQ(MegaBytes(1), 1u);
    EXPECT_EQ(MegaBytes(1 << 20), 1u);
    EXPECT_EQ(MegaBytes((1 << 20) + 1), 2u);
}

// Each group is a 32-bit word read in little-endian order, so the bytes 41 42 43 44 print as
// 44434241. In the character column 0x7F, 0xFF and the control bytes become dots, while the space
// 0x20 stays.
TEST(CrashReport, StackLines) {
    const uint8_t bytes[16] = {'A',  'B', 'C',  'D',  0x01, 0x02, 0x03, 0x04,
                               0x7F, 'x', 0x20, 0xFF, 'h',  'i',  '!',  0x00};
    struct Case {
        std::size_t count;
        const char* want;
    };
    // A missing word leaves nine blanks, eight for its digits and one for the gap: 4 bytes leave
    // out three words and so add 27 blanks.
    const Case cases[] = {
        {16, "0x00007ffd00001000: 44434241 04030201 ff20787f 00216968 ABCD.....x .hi!.\r\n"},
        {12, "0x00007ffd00001000: 44434241 04030201 ff20787f          ABCD.....x .\r\n"},
        {4, "0x00007ffd00001000: 44434241                            ABCD\r\n"},
    };
    for (const Case& c : cases) {
        char out[200];
        const std::size_t n = FormatStackLine(out, sizeof out, 0x7ffd00001000, bytes, c.count);
        EXPECT_STREQ(out, c.want);
        EXPECT_EQ(n, strlen(c.want));
    }
    // The character column starts at the same place whatever the count.
    char full[200];
    char shortLine[200];
    FormatStackLine(full, sizeof full, 0, bytes, 16);
    FormatStackLine(shortLine, sizeof shortLine, 0, bytes, 4);
    EXPECT_EQ(std::string(full).find("ABCD"), std::string(shortLine).find("ABCD"));
}

// The program directory of a death test, handed to the child in the environment.
class CrashHome : public ::testing::Test {
  protected:
    // In this style the child is a fresh run of the test program that comes back to the same test,
    // so the set-up runs in it too.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    std::string Read(const std::string& name) const { return m_home.Read(name); }
    // A reporter that writes the argument it was started with into reported.txt.
    void AddReporter() const {
        const std::string reporter = m_dir + "Crash";
        m_home.Write("Crash",
                     "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/reported.txt\"\n");
        chmod(reporter.c_str(), 0755);
    }
    // The reporter runs on its own; waits a bounded time for its file.
    std::string Reported() const {
        // 500 rounds of 10 ms make about 5 seconds; after that the file is read all the same.
        for (int i = 0; i < 500 && !fs::exists(m_dir + "reported.txt"); ++i) usleep(10 * 1000);
        return Read("reported.txt");
    }

    Testing::CProgramHome m_home{"REFRESHKIT_HOME"};
    // Declared after m_home, which must exist when this is initialised. It keeps the first folder
    // even after a test redirects the home.
    const std::string m_dir = m_home.Dir();
};

// 24 is 0x18, which ExpectReport looks for as "location 00000018".
constexpr uintptr_t kBadAddress = 24;

[[noreturn]] void CrashWithReport() {
    alarm(20);  // a handler that loops ends by SIGALRM, which the checks refuse
    InstallCrashHandler();
    Testing::WriteToAddress(kBadAddress, 1);
    _exit(0);
}

// Writes to 32, not 24, so a report overwritten by the second crash would name location 00000020.
void CrashAgain() { Testing::WriteToAddress(kBadAddress + 8, 2); }

// Leaves open how the handler ends the process: by a signal other than SIGALRM or by a status
// other than 0.
bool Crashed(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) != SIGALRM;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

void ExpectReport(const std::string& report, const std::string& dump) {
    const std::string program = fs::canonical("/proc/self/exe").filename().string();
    // 0x0000000b is signal 11, SIGSEGV on Linux: the text comes from the exception code, the
    // number from the signal.
    EXPECT_EQ(report.find(program + " caused an Access Violation (0x0000000b) \r\nin module " +
                          program + " at "),
              0u)
        << report.substr(0, 200);
    EXPECT_NE(
        report.find(
            "Exception handler called in \xB3\xCC\xD0\xF2\xD2\xEC\xB3\xA3\xCD\xCB\xB3\xF6.\r\n"),
        std::string::npos);  // 程序异常退出 in GBK
    EXPECT_NE(report.find("Error occurred at "), std::string::npos);
    EXPECT_NE(report.find("Operating system:  Linux ("), std::string::npos);
    EXPECT_NE(report.find("Write to location 00000018 caused an access violation.\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\r\nContext:\r\nRDI:    0x"), std::string::npos);
    EXPECT_NE(report.find("\r\nBytes at CS:EIP:\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\n\r\nStack:\r\n0x"), std::string::npos);
    EXPECT_NE(report.find("Module 1\r\n"), std::string::npos);
    EXPECT_NE(report.find("libc.so"), std::string::npos);
    const std::string end = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
    // Checked first because the subtraction below would wrap around for a shorter report.
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);
    ASSERT_GE(dump.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    memcpy(&header, dump.data(), sizeof header);
    EXPECT_EQ(memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_type, ET_CORE);
}

TEST_F(CrashHome, CrashLeavesTheReportAndTheDump) {
    // The reporter gets the program's file name.
    AddReporter();
    EXPECT_EXIT(CrashWithReport(), Crashed, "");
    ExpectReport(Read("ERRORLOG.TXT"), Read("CRASH.DMP"));
    EXPECT_EQ(Reported(), fs::canonical("/proc/self/exe").filename().string());
}

// glibc aborts a double free while it holds its allocator's lock, so the handler must start
// the reporter without fork(), which takes that lock again and never returns.
TEST_F(CrashHome, DoubleFreeEndsWithTheReportAndTheReporter) {
    if (!Testing::kSystemAllocator) GTEST_SKIP() << "a sanitizer's allocator takes the free";
    AddReporter();
    EXPECT_EXIT(
        {
            alarm(5);  // a handler that hangs ends by SIGALRM, which the check refuses
            InstallCrashHandler();
            Testing::FreeTwice();
            _exit(0);
        },
        Crashed, "");
    const std::string report = Read("ERRORLOG.TXT");
    // Signal 6 is SIGABRT. No terminate is involved, so the exception code is 0 and the text is
    // the one for unknown types.
    EXPECT_NE(report.find(" caused an Unknown exception type (0x00000006) "), std::string::npos)
        << report.substr(0, 200);
    EXPECT_NE(report.find("\r\n===== [end of ERRORLOG.TXT] =====\r\n"), std::string::npos);
    EXPECT_EQ(Reported(), fs::canonical("/proc/self/exe").filename().string());
}

TEST_F(CrashHome, ASecondCrashInTheHandlerDoesNotLoop) {
    // The hook makes a fault of its own while the first crash is being handled; the alarm in
    // CrashWithReport catches a loop.
    EXPECT_EXIT(
        {
            SetCrashReportHook(CrashAgain);
            CrashWithReport();
        },
        Crashed, "");
    // The first report stands whole; the second crash wrote nothing over it.
    ExpectReport(Read("ERRORLOG.TXT"), Read("CRASH.DMP"));
}

// Recurses until the stack is gone (the limit is never reached).
int Recurse(int depth, int limit) {
    // The volatile array takes 512 bytes at each level, and its use after the call keeps the
    // recursion from becoming a loop. With the usual 8 MiB stack at most 16384 levels fit, far
    // below the limit passed in.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == limit) return frame[0];
    return Recurse(depth + 1, limit) + frame[0];
}

// With the stack used up there is no room on it for the handler's own frame, so the handler must
// run on a separate one. The signal is 11 as for a bad pointer; the text tells the two apart.
TEST_F(CrashHome, StackOverflowIsReportedFromTheAlternateStack) {
    EXPECT_EXIT(
        {
            alarm(20);
            InstallCrashHandler();
            Recurse(0, std::numeric_limits<int>::max());
        },
        Crashed, "");
    const std::string report = Read("ERRORLOG.TXT");
    EXPECT_NE(report.find(" caused a Stack Overflow (0x0000000b) "), std::string::npos)
        << report.substr(0, 200);
    const std::string end = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
    EXPECT_NE(report.find(end), std::string::npos);
}

TEST_F(CrashHome, ReportIsWrittenOncePerProcess) {
    EXPECT_EXIT(
        {
            alarm(20);
            InstallCrashHandler();
            EXPECT_EQ(WriteCrashReport(nullptr, "first"), 0);  // no reporter here
            WriteCrashReport(nullptr, "second");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string report = Read("ERRORLOG.TXT");
    // The child made two calls; the text of the first must be there and that of the second must
    // not.
    EXPECT_NE(report.find("Exception handler called in first."), std::string::npos);
    EXPECT_EQ(report.find("second"), std::string::npos);
    EXPECT_NE(report.find("caused an Unknown exception type (0x00000000)"), std::string::npos);
    // Without a context there is no dump to make, but the file is created anew.
    EXPECT_TRUE(fs::exists(m_dir + "CRASH.DMP"));
}

// The names go in as UTF-8 and come out as GBK, two bytes for each Chinese character. The opening
// line has the file name without its folder and extension.
TEST_F(CrashHome, TheProgramAndTheUserAreWrittenInGbk) {
    EXPECT_EXIT(
        {
            InstallCrashHandler();
            SetReportIdentity("/opt/游戏/更新器.bin", "玩家");
            _exit(WriteCrashReport(nullptr, "x"));
        },
        testing::ExitedWithCode(0), "");
    const std::string report = Read("ERRORLOG.TXT");
    // 更新器 caused ...; /opt/游戏/更新器.bin, run by 玩家.
    EXPECT_EQ(report.find("\xB8\xFC\xD0\xC2\xC6\xF7 caused "), 0u) << report.substr(0, 100);
    EXPECT_NE(report.find("/opt/\xD3\xCE\xCF\xB7/\xB8\xFC\xD0\xC2\xC6\xF7.bin, run by "
                          "\xCD\xE6\xBC\xD2.\r\n"),
              std::string::npos);
}

TEST_F(CrashHome, AFolderThatCannotBeWrittenMakesNoReport) {
    // The program now looks to a folder that does not exist, while m_dir still names the old one.
    // The call must tell of the failure on standard error, return 0 and create no folder.
    m_home.Redirect(m_dir + "missing");
    EXPECT_EXIT(
        {
            InstallCrashHandler();
            _exit(WriteCrashReport(nullptr, "x"));
        },
        testing::ExitedWithCode(0), "Error creating exception report");
    EXPECT_FALSE(fs::exists(m_dir + "missing"));
}

}  // namespace
