#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "updater/ui/ProcessWatch.h"
#include "updater/ui/tests/UpdaterFixture.h"

extern char** environ;

namespace {

using UpdaterTest::WaitUntil;

// A child running /bin/sh -c script; reaped by the test.
pid_t Spawn(const char* script) {
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", script, nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return 0;
    }
    return pid;
}

// Whether the child has ended, without reaping it.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

TEST(ProcessWatch, AProcessThatEndedCountsAsEndedBeforeItIsReaped) {
    ProcessWatch watch;
    EXPECT_FALSE(watch.Watch(0));
    EXPECT_FALSE(watch.IsAlive());
    ASSERT_TRUE(watch.Watch(static_cast<int>(::getpid())));
    EXPECT_TRUE(watch.IsAlive());

    const pid_t ended = Spawn("exit 0");
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(WaitUntil([&] { return HasEnded(ended); }));
    // A zombie still answers kill(pid, 0); it has ended all the same: there is nothing to watch.
    ASSERT_EQ(::kill(ended, 0), 0);
    EXPECT_FALSE(watch.Watch(static_cast<int>(ended)));
    EXPECT_FALSE(watch.IsAlive());
    int calls = 0;
    watch.WhenEnded([&] { ++calls; });
    EXPECT_EQ(calls, 0);  // from the event loop, not at once
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(watch.IsWaiting());
    ::waitpid(ended, nullptr, 0);
    // A reaped id names no process.
    EXPECT_FALSE(watch.Watch(static_cast<int>(ended)));
}

TEST(ProcessWatch, TheEndOfALiveProcessComesThroughTheEventLoopOnce) {
    const pid_t child = Spawn("exec sleep 30");
    ASSERT_GT(child, 0);
    ProcessWatch watch;
    ASSERT_TRUE(watch.Watch(static_cast<int>(child)));
    EXPECT_EQ(watch.Pid(), child);
    EXPECT_TRUE(watch.IsAlive());
    std::vector<int> calls;
    watch.WhenEnded([&] { calls.push_back(1); });
    watch.WhenEnded([&] { calls.push_back(2); });  // replaces the first
    EXPECT_TRUE(watch.IsWaiting());
    QApplication::processEvents();
    EXPECT_TRUE(calls.empty());

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_FALSE(watch.IsAlive());
    QApplication::processEvents();
    EXPECT_EQ(calls.size(), 1u);
    ::waitpid(child, nullptr, 0);

    // An end that a look at the process saw first still comes through the event loop.
    const pid_t seen = Spawn("exec sleep 30");
    ASSERT_TRUE(watch.Watch(static_cast<int>(seen)));
    watch.WhenEnded([&] { calls.push_back(4); });
    ASSERT_EQ(::kill(seen, SIGKILL), 0);
    // Waited for without turning the loop.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HasEnded(seen) && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(HasEnded(seen));
    EXPECT_FALSE(watch.IsAlive());  // before the loop has turned
    ASSERT_TRUE(WaitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.back(), 4);
    ::waitpid(seen, nullptr, 0);
    calls.pop_back();

    // Reset drops a wait that did not end.
    const pid_t other = Spawn("exec sleep 30");
    ASSERT_TRUE(watch.Watch(static_cast<int>(other)));
    watch.WhenEnded([&] { calls.push_back(3); });
    watch.Reset();
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
