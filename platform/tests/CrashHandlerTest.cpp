/*
 * Crashes child processes on purpose, then checks from the parent what they left on disk; the last
 * tests call the time, module and folder helpers directly. A crash test makes its folder, calls
 * Prepare to store the paths in two globals, and lets EXPECT_EXIT run Crash or Terminate in a
 * child. There the installed writer reads those globals, so Prepare must come before the crash.
 * The parent then judges the exit status with Crashed and reads report.txt and core back.
 */
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/CrashHandler.h"
#include "platform/SafeFormat.h"
#include "testing/Crash.h"
#include "testing/ProgramHome.h"

namespace {

namespace fs = std::filesystem;

// A death test's child runs the test again from its start: the folder is handed down in the
// environment, so that parent and child use the same one.
class CrashFolder : public Testing::CProgramHome {
  public:
    CrashFolder() : CProgramHome("PLATFORM_CRASH_TEST_DIR") {}
    // Cuts the last character off Dir(), so that the tests can append "/core" or "/report.txt"
    // themselves.
    std::string Path() const { return Dir().substr(0, Dir().size() - 1); }
};

// A real fault, below any mapping (a null store would be caught by the sanitizer first).
constexpr uintptr_t kBadAddress = 8;

std::string g_folder;
// Formatted by Prepare ahead of the crash, so that the writer only has to open it.
char g_report[512];

// Writes what it was given into <folder>/report.txt and a core dump into <folder>/core.
void Writer(const Platform::CrashInfo& info, void*) {
    // The buffers are on the stack: in a crashed process the heap may be damaged or locked.
    char line[256];
    const std::size_t n = Platform::SafeFormat(
        line, sizeof line, "signal %s terminate %d address %p\n", Platform::SignalName(info.signal),
        info.terminate ? 1 : 0, info.address);
    // Appending makes a second run of the writer visible as a second line, which the exact
    // comparisons in the tests would refuse.
    const int fd = open(g_report, O_WRONLY | O_CREAT | O_APPEND, 0600);
    Platform::SafeWriteAll(fd, line, n);
    close(fd);
    char core[512];
    Platform::SafeFormat(core, sizeof core, "%s/core", g_folder.c_str());
    const int dump = open(core, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Platform::WriteCoreDump(dump, info);
    close(dump);
}

// Crashes in the writer itself.
void CrashingWriter(const Platform::CrashInfo& info, void* user) {
    Writer(info, user);
    Testing::WriteToAddress(kBadAddress, 1);
}

void Prepare(const std::string& folder) {
    g_folder = folder;
    Platform::SafeFormat(g_report, sizeof g_report, "%s/report.txt", folder.c_str());
}

// Meant to end by the fault. If the write to the bad address came back, _exit(0) would give a
// status that Crashed refuses, and the test would fail.
[[noreturn]] void Crash(Platform::CrashWriter writer) {
    alarm(20);  // a handler that loops ends by SIGALRM, which the checks refuse
    Platform::InstallCrashHandler(writer, nullptr);
    Testing::WriteToAddress(kBadAddress, 42);
    _exit(0);
}

// Ends without a bad memory access, so the report is expected to show SIGABRT, the terminate flag
// 1 and a null address.
[[noreturn]] void Terminate() {
    alarm(20);
    Platform::InstallCrashHandler(Writer, nullptr);
    std::terminate();
}

// Ended by a signal other than the watchdog's, or by a sanitizer's error exit.
bool Crashed(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) != SIGALRM;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

// A file that cannot be opened reads as an empty string, so a missing report fails the comparison
// rather than throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class CrashHandler : public ::testing::Test {
  protected:
    // In this style the child starts the program anew instead of going on from a fork, so the
    // globals are empty there until the test body runs Prepare again.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashHandler, FaultWritesReportAndDumpThenEnds) {
    CrashFolder folder;
    Prepare(folder.Path());
    EXPECT_EXIT(Crash(Writer), Crashed, "");
    EXPECT_EQ(ReadFile(folder.Path() + "/report.txt"), "signal SIGSEGV terminate 0 address 0x8\n");

    const std::string core = ReadFile(folder.Path() + "/core");
    // Stops here if the dump is too short, since the header is copied out of it next.
    ASSERT_GE(core.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    memcpy(&header, core.data(), sizeof header);
    EXPECT_EQ(memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_type, ET_CORE);
    // The two program headers read below lie one after the other from e_phoff: first the notes,
    // then the stack.
    ASSERT_EQ(header.e_phnum, 2);
    Elf64_Phdr notes;
    Elf64_Phdr stack;
    memcpy(&notes, core.data() + header.e_phoff, sizeof notes);
    memcpy(&stack, core.data() + header.e_phoff + sizeof notes, sizeof stack);
    EXPECT_EQ(notes.p_type, static_cast<Elf64_Word>(PT_NOTE));
    EXPECT_EQ(stack.p_type, static_cast<Elf64_Word>(PT_LOAD));
    EXPECT_GT(stack.p_filesz, 0u);
    // The stack's bytes come last, so the file must end exactly where that segment does; a dump
    // cut short would fail here.
    EXPECT_EQ(core.size(), stack.p_offset + stack.p_filesz);
    Elf64_Nhdr first;
    memcpy(&first, core.data() + notes.p_offset, sizeof first);
    // NT_PRSTATUS holds the thread's signal and registers, which a debugger needs to start a
    // backtrace.
    EXPECT_EQ(first.n_type, static_cast<Elf64_Word>(NT_PRSTATUS));
}

TEST_F(CrashHandler, CrashInsideTheWriterDoesNotLoop) {
    CrashFolder folder;
    Prepare(folder.Path());
    EXPECT_EXIT(Crash(CrashingWriter), Crashed, "");
    // The writer ran once: the second fault went straight on.
    EXPECT_EQ(ReadFile(folder.Path() + "/report.txt"), "signal SIGSEGV terminate 0 address 0x8\n");
}

TEST_F(CrashHandler, TerminateIsReported) {
    CrashFolder folder;
    Prepare(folder.Path());
    EXPECT_EXIT(Terminate(), Crashed, "");
    EXPECT_EQ(ReadFile(folder.Path() + "/report.txt"), "signal SIGABRT terminate 1 address 0x0\n");
}

TEST(CrashHelpers, SplitTime) {
    struct Case {
        time_t utc;
        long offset;
        Platform::SafeTime want;
    };
    // The offset is in seconds and is added to the UTC time: 8 * 3600 moves 01:07:02 to 09:07:02
    // on the same day. In the last case the sum is -3600, which must count back into 1969.
    const Case cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0}},
        {1772672822, 0, {2026, 3, 5, 1, 7, 2}},
        {1772672822, 8 * 3600, {2026, 3, 5, 9, 7, 2}},
        {951782400, 0, {2000, 2, 29, 0, 0, 0}},       // leap day of a century year
        {1704067199, 0, {2023, 12, 31, 23, 59, 59}},  // the last second of a year
        {0, -3600, {1969, 12, 31, 23, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        const Platform::SafeTime t = Platform::SplitTime(c.utc, c.offset);
        EXPECT_EQ(t.year, c.want.year);
        EXPECT_EQ(t.month, c.want.month);
        EXPECT_EQ(t.day, c.want.day);
        EXPECT_EQ(t.hour, c.want.hour);
        EXPECT_EQ(t.minute, c.want.minute);
        EXPECT_EQ(t.second, c.want.second);
    }
}

TEST(CrashHelpers, FindsModulesAndMakesFolders) {
    char path[1024];
    uintptr_t start = 0;
    uintptr_t end = 0;
    // The address of a function of this program, so the module found must be the test's own
    // executable.
    const auto code = reinterpret_cast<uintptr_t>(&Writer);
    ASSERT_TRUE(Platform::FindModule(code, path, sizeof path, &start, &end));
    EXPECT_EQ(fs::canonical(path), fs::canonical("/proc/self/exe"));
    EXPECT_LE(start, code);
    // The range is half open: start belongs to the module, end is the first address past it.
    EXPECT_LT(code, end);
    EXPECT_FALSE(Platform::FindModule(8, path, sizeof path, nullptr, nullptr));
    // Zero stands for an address that lies in no mapping.
    EXPECT_EQ(Platform::MappingEnd(8), 0u);
    const int local = 0;
    EXPECT_GT(Platform::MappingEnd(reinterpret_cast<uintptr_t>(&local)),
              reinterpret_cast<uintptr_t>(&local));

    CrashFolder folder;
    const std::string deep = folder.Path() + "/a/b/c/";
    EXPECT_TRUE(Platform::SafeMakeDirs(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path() + "/a/b/c"));
    EXPECT_TRUE(Platform::SafeMakeDirs(deep.c_str()));  // already there
    std::ofstream(folder.Path() + "/file") << "x";
    // A regular file stands where a parent folder is needed, so the call must fail.
    EXPECT_FALSE(Platform::SafeMakeDirs((folder.Path() + "/file/sub").c_str()));
}

}  // namespace
