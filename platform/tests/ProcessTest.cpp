#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"

namespace {

using Platform::CProcess;
using namespace std::chrono_literals;

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/process-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(m_dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_dir;
};

// Whether the process of pid is still a child of ours that nobody reaped.
bool Unreaped(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Waits, within a bound, until nothing of pid is left to reap: the reaper has taken it.
bool WaitReaped(int pid) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (Unreaped(pid) || ::kill(pid, 0) == 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A process of this one that no CProcess started, as QProcess starts one: it ends at once.
int ForkedChild() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    return pid;
}

// The child sees the environment given, none of our descriptors, no blocked signal and a
// session of its own.
TEST_F(ProcessTest, ChildInheritsNothingButTheStandardDescriptors) {
    // A descriptor without close-on-exec, as a socket of a library might be.
    const int devNull = ::open("/dev/null", O_RDONLY);
    const int leaked = ::fcntl(devNull, F_DUPFD, 50);
    ::close(devNull);
    ASSERT_GE(leaked, 50);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    CProcess process;
    const bool started =
        process.Start("/bin/sh",
                      {"-c",
                       "cd \"$OUT\" || exit 9; echo \"$PROBE\" > env; ls /proc/self/fd > fds; "
                       "grep SigBlk /proc/self/status > mask; cut -d' ' -f6 /proc/$$/stat > sid"},
                      {"PROBE=given value", "OUT=" + m_dir});
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(leaked);
    ASSERT_TRUE(started);
    EXPECT_TRUE(process.IsChild());
    const int pid = process.Pid();
    ASSERT_TRUE(process.WaitForExit(10000));
    EXPECT_EQ(Read("env"), "given value\n");
    std::istringstream fds(Read("fds"));
    std::string fd;
    int count = 0;
    while (fds >> fd) {
        ++count;
        EXPECT_LE(std::stoi(fd), 3) << "inherited descriptor " << fd;  // 3: ls's own listing
    }
    EXPECT_GE(count, 3);
    EXPECT_EQ(Read("mask"), "SigBlk:\t0000000000000000\n");
    EXPECT_EQ(Read("sid"), std::to_string(pid) + "\n");
}

// A child given descriptors reads and writes through them as its standard input and output; Kill
// ends it at once, and only while it runs.
TEST_F(ProcessTest, AChildTalksThroughTheDescriptorsGivenAndIsKilled) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    CProcess child;
    const bool started = child.Start(
        "/bin/sh", {"-c", "read line; echo \"got $line\"; exec sleep 30"}, {}, {pair[1], pair[1]});
    ::close(pair[1]);
    ASSERT_TRUE(started);
    ASSERT_EQ(::write(pair[0], "ping\n", 5), 5);
    std::string answer;
    char c = 0;
    while (answer.find('\n') == std::string::npos && ::read(pair[0], &c, 1) == 1) answer += c;
    EXPECT_EQ(answer, "got ping\n");
    EXPECT_TRUE(child.IsAlive());
    const int pid = child.Pid();
    EXPECT_TRUE(child.Kill());
    EXPECT_TRUE(child.WaitForExit(10000));
    EXPECT_FALSE(child.Kill());
    EXPECT_TRUE(WaitReaped(pid));
    // The killed child held the other end: it is closed.
    EXPECT_EQ(::read(pair[0], &c, 1), 0);
    ::close(pair[0]);
    CProcess none;
    EXPECT_FALSE(none.Kill());
}

// A child that ends is reaped as soon as it is seen ended; a zombie that nobody reaped (which
// kill(pid, 0) still finds) counts as ended for a watcher, who does not reap it.
TEST_F(ProcessTest, LivenessSeesEndsAndReapsOnlyChildren) {
    CProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}));
    const int pid = child.Pid();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(child.IsAlive());
    EXPECT_FALSE(child.WaitForExit(20));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(child.WaitForExit(10000));
    EXPECT_FALSE(child.IsAlive());
    EXPECT_TRUE(WaitReaped(pid));
    EXPECT_EQ(child.Pid(), pid);

    // A process of ours that ends when told, and that nothing reaps meanwhile.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0) {
        char byte;
        ::close(go[1]);
        ::_exit(::read(go[0], &byte, 1) >= 0 ? 0 : 1);
    }
    ::close(go[0]);
    CProcess watcher;
    ASSERT_TRUE(watcher.Watch(zombie));
    EXPECT_FALSE(watcher.IsChild());
    EXPECT_TRUE(watcher.IsAlive());
    ::close(go[1]);
    EXPECT_TRUE(watcher.WaitForExit(10000));
    EXPECT_FALSE(watcher.IsAlive());
    EXPECT_EQ(::kill(zombie, 0), 0);  // a zombie still answers
    EXPECT_TRUE(Unreaped(zombie));    // the watcher left it to its parent
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
    EXPECT_FALSE(watcher.Watch(zombie));  // gone now
    EXPECT_EQ(watcher.Pid(), 0);
}

TEST_F(ProcessTest, NothingToStartOrWatch) {
    CProcess process;
    EXPECT_FALSE(process.Start(m_dir + "/missing", {}));
    EXPECT_FALSE(process.Start(m_dir, {}));  // a folder
    EXPECT_EQ(process.Pid(), 0);
    EXPECT_FALSE(process.IsAlive());
    EXPECT_TRUE(process.WaitForExit(0));
    for (int pid : {0, -1}) EXPECT_FALSE(process.Watch(pid)) << pid;
    EXPECT_TRUE(process.Watch(::getpid()));
    EXPECT_TRUE(process.IsAlive());
}

// Children started here are reaped as soon as they end, whether an object still holds them or
// was let go, with no call of anyone; a child that other code started is left to that code.
TEST_F(ProcessTest, ChildrenAreReapedWhenTheyEndAndOnlyThey) {
    const int other = ForkedChild();
    ASSERT_GT(other, 0);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!Unreaped(other)) {  // it has ended, and waits for its parent
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(2ms);
    }
    CProcess held;
    ASSERT_TRUE(held.Start("/bin/sh", {"-c", "exit 0"}));
    int letGo = 0;
    {
        CProcess process;
        ASSERT_TRUE(process.Start("/bin/sh", {"-c", "exit 3"}));
        letGo = process.Pid();
    }
    EXPECT_TRUE(WaitReaped(held.Pid()));
    EXPECT_TRUE(WaitReaped(letGo));
    EXPECT_FALSE(held.IsAlive());
    EXPECT_TRUE(Unreaped(other)) << "another's child was reaped";
    ASSERT_EQ(::waitpid(other, nullptr, 0), other);
}

// A program file replaced while its program runs (an upgrade, a new build) or removed is
// still named by its path, not by the system's mark of a file gone from it.
TEST_F(ProcessTest, TheProgramFileOfAProgramWhoseFileWasReplacedIsItsPath) {
    namespace fs = std::filesystem;
    EXPECT_EQ(Platform::RunningProgramFile(), fs::read_symlink("/proc/self/exe").string());
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        const std::string program = m_dir + "/prog";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        CProcess process;
        ASSERT_TRUE(process.Start(program, {"30"}));
        // The file is there as long as the process has not been started from it.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (Platform::ProgramFileOf(process.Pid()) != program) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            std::this_thread::sleep_for(2ms);
        }
        if (replaced) {
            fs::copy_file("/bin/true", program + ".new");
            fs::rename(program + ".new", program);
        } else {
            fs::remove(program);
        }
        EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(process.Pid()) + "/exe").string(),
                  program);
        EXPECT_EQ(Platform::ProgramFileOf(process.Pid()), program);
        ::kill(process.Pid(), SIGKILL);
        EXPECT_TRUE(process.WaitForExit(10000));
    }
    EXPECT_EQ(Platform::ProgramFileOf(0), "");
}

// The environment a program is started with is the one kept at its start, whatever this
// process put into its own since; the entries given on a start are put in all the same.
TEST_F(ProcessTest, ChildrenGetTheKeptEnvironment) {
    ::setenv("PROCESS_TEST_PROBE", "at start", 1);
    ::unsetenv("PROCESS_TEST_ADDED");
    Platform::KeepStartEnvironment();
    ::setenv("PROCESS_TEST_PROBE", "changed since", 1);
    ::setenv("PROCESS_TEST_ADDED", "added since", 1);
    const auto run = [&](const std::string& out) {
        CProcess process;
        EXPECT_TRUE(process.Start(
            "/bin/sh",
            {"-c", "echo \"$PROCESS_TEST_PROBE|${PROCESS_TEST_ADDED-none}|$GIVEN\" > \"$OUT\""},
            {"GIVEN=given", "OUT=" + m_dir + "/" + out}));
        EXPECT_TRUE(process.WaitForExit(10000));
        return Read(out);
    };
    EXPECT_EQ(run("kept"), "at start|none|given\n");
    Platform::ForgetStartEnvironment();
    EXPECT_EQ(run("current"), "changed since|added since|given\n");
    ::unsetenv("PROCESS_TEST_PROBE");
    ::unsetenv("PROCESS_TEST_ADDED");
}

// A web link goes to xdg-open, else to the browser DEFAULT_BROWSER or BROWSER names, found
// and started with the kept environment; with none there, nothing opens.
TEST_F(ProcessTest, WebLinksOpenInTheBrowserWithTheKeptEnvironment) {
    namespace fs = std::filesystem;
    struct Case {
        const char* program;   // the browser's file in the test's PATH folder, or none
        const char* variable;  // what names it, when not xdg-open
        bool opens;
    };
    const Case cases[] = {
        {"xdg-open", nullptr, true},
        {"my-browser", "BROWSER", true},
        {"other-browser", "DEFAULT_BROWSER", true},
        {nullptr, nullptr, false},
    };
    const std::string path = ::getenv("PATH") != nullptr ? ::getenv("PATH") : "";
    const std::string url = "http://example.com/page?user=a&x=1";
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program != nullptr ? c.program : "none");
        const std::string bin = m_dir + "/bin" + std::to_string(++round);
        fs::create_directories(bin);
        const std::string out = m_dir + "/opened" + std::to_string(round);
        if (c.program != nullptr) {
            std::ofstream(bin + "/" + c.program)
                << "#!/bin/sh\necho \"$1|$PROCESS_TEST_PROBE\" > " << out << ".tmp\n/bin/mv " << out
                << ".tmp " << out << "\n";
            fs::permissions(bin + "/" + c.program, fs::perms::owner_all);
        }
        // Only this folder: no browser of the machine is found.
        ::setenv("PATH", bin.c_str(), 1);
        ::setenv("PROCESS_TEST_PROBE", "at start", 1);
        ::unsetenv("BROWSER");
        ::unsetenv("DEFAULT_BROWSER");
        if (c.variable != nullptr) ::setenv(c.variable, c.program, 1);
        Platform::KeepStartEnvironment();
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("PROCESS_TEST_PROBE", "changed since", 1);
        EXPECT_EQ(Platform::StartBrowser(url), c.opens);
        EXPECT_FALSE(Platform::StartBrowser("file:///etc/passwd"));
        if (c.opens) {
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!fs::exists(out)) {
                ASSERT_LT(std::chrono::steady_clock::now(), until) << "no browser ran";
                std::this_thread::sleep_for(2ms);
            }
            EXPECT_EQ(Read("opened" + std::to_string(round)), url + "|at start\n");
        }
        if (c.variable != nullptr) ::unsetenv(c.variable);
    }
    Platform::ForgetStartEnvironment();
    ::unsetenv("PROCESS_TEST_PROBE");
    // Only what a start opened lies in the folder: the refused link started nothing.
    EXPECT_FALSE(fs::exists(m_dir + "/opened4"));
}

// Blocks freed below one still in use stay in the process until the allocator is asked to give
// their pages back.
TEST(ReturnFreeMemory, FreedBlocksInTheMiddleOfTheHeapLeaveTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
#endif
    // Below the size the allocator maps on its own, so that the blocks lie in its heap.
    constexpr size_t kBlock = 64 * 1024;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlock);
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
    // A page in the middle of each freed block, whether it is in memory.
    const auto residentPages = [&] {
        int resident = 0;
        for (size_t i = 0; i + 1 < blocks.size(); ++i) {
            const uintptr_t middle =
                (reinterpret_cast<uintptr_t>(blocks[i]) + kBlock / 2) & ~(page - 1);
            unsigned char in = 0;
            if (mincore(reinterpret_cast<void*>(middle), page, &in) == 0 && (in & 1) != 0)
                ++resident;
        }
        return resident;
    };
    ASSERT_GT(residentPages(), 0) << "the freed blocks left the process at once";
    Platform::ReturnFreeMemory();
    EXPECT_EQ(residentPages(), 0);
    std::free(blocks.back());
}

}  // namespace
