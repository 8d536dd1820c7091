#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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
    EXPECT_FALSE(Unreaped(pid));  // reaped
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

// A child let go of while it runs is reaped later by any object, once it has ended.
TEST_F(ProcessTest, ChildLetGoIsReapedOnceEnded) {
    int pid = 0;
    {
        CProcess process;
        ASSERT_TRUE(process.Start("/bin/sh", {"-c", "exit 0"}));
        pid = process.Pid();
    }
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (Unreaped(pid) || ::kill(pid, 0) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "never reaped";
        std::this_thread::sleep_for(5ms);
        CProcess::ReapEnded();
    }
    siginfo_t info{};
    EXPECT_NE(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), 0);
}

}  // namespace
