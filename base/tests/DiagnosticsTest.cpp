/*
 * Checks how diagnostic lines are sorted by level and where they end up: in a routed sink, on
 * standard error, or both. The fixture installs a sink that stores each line under a mutex, since
 * lines come from the threads that the tests start, and the tests then count those lines or poll
 * for them. Threads that ignore their stop request provoke warnings on demand. Where the terminal
 * matters too, standard error is captured around the same steps and compared with what the sink
 * got.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Diagnostics.h"
#include "base/LinkPool.h"
#include "base/LogThread.h"
#include "base/Thread.h"

namespace {

using namespace std::chrono_literals;

// Runs until released, whatever its flag says: a thread that outlasts its Stop.
class Stubborn : public Base::CThread {
  public:
    explicit Stubborn(std::string name) : CThread(std::move(name)) {}
    // Run looks at release alone, so it must be set before the stop or the loop would go on. This
    // can't be left to the base destructor: release is a member of this class and is gone by then.
    ~Stubborn() override {
        release = true;
        StopAndWait(1000);
    }
    std::atomic<bool> release{false};

  protected:
    int Run() override {
        while (!release) std::this_thread::sleep_for(1ms);
        return 0;
    }
};

// Routes the diagnostics to a recording sink for the test's length.
class Diagnostics : public testing::Test {
  protected:
    void SetUp() override {
        Base::RouteDiagnostics([this](int level, std::string_view text) {
            std::lock_guard lock(m_mutex);
            // The text is copied, as a string_view does not keep its characters alive after the
            // call.
            m_lines.emplace_back(level, std::string(text));
        });
    }
    // The sink holds this, so it is replaced before the fixture and its m_lines are destroyed.
    void TearDown() override { Base::RouteDiagnosticsToTerminal(); }

    int Count(int level, const std::string& text) {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [l, t] : m_lines) n += l == level && t == text ? 1 : 0;
        return n;
    }
    // Polls through Count, which takes the mutex itself, so it must not be called with m_mutex
    // held. A line recorded before the call satisfies it at once.
    bool WaitFor(int level, const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (Count(level, text) == 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::vector<std::string> TextsOf(int level) {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& [l, t] : m_lines) {
            if (l == level) texts.push_back(t);
        }
        return texts;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_lines;
};

// The blank after the colon is part of the tag: "Error: bind failed" yields "bind failed", while
// "Info:no blank" keeps its whole text and counts as an error.
TEST(DiagnosticLevel, TheTagTellsTheLevel) {
    const struct {
        const char* line;
        int level;
        const char* text;
    } cases[] = {
        {"Info: thread x is running", LOG_INFO, "thread x is running"},
        {"INFO: CIndirPool::OnClose", LOG_INFO, "CIndirPool::OnClose"},
        {"Warning: send buffer full", LOG_WARN, "send buffer full"},
        {"Error: bind failed", LOG_ERROR, "bind failed"},
        {"ERROR: bad frame", LOG_ERROR, "bad frame"},
        // Untagged lines of the library are its failures.
        {"thread start failed", LOG_ERROR, "thread start failed"},
        {"Info:no blank", LOG_ERROR, "Info:no blank"},
        {"", LOG_ERROR, ""},
    };
    for (const auto& c : cases) {
        std::string_view text;
        EXPECT_EQ(Base::DiagnosticLevelOf(c.line, &text), c.level) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST(DiagnosticRoute, UnroutedLinesReachStandardErrorAsWritten) {
    testing::internal::CaptureStderr();
    {
        Stubborn worker("unrouted");
        ASSERT_TRUE(worker.Start());
        // Released first, so that Run can return within the time given to Stop.
        worker.release = true;
        worker.Stop(5000);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Info: thread unrouted is running\n"),
              std::string::npos);
}

TEST_F(Diagnostics, InfoGoesToTheSinkOnlyAndAWarningToTheTerminalOnce) {
    testing::internal::CaptureStderr();
    // Two threads of one name that outlast their Stop: the same warning twice.
    for (int i = 0; i < 2; ++i) {
        Stubborn worker("stubborn");
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(WaitFor(LOG_INFO, "thread stubborn is running"));
        // release is still false here, so the 1 ms runs out and the warning is issued; the
        // destructor then ends the thread.
        worker.Stop(1);
    }
    const std::string warning = "thread stubborn did not stop within 1 ms, left running";
    EXPECT_EQ(Count(LOG_WARN, warning), 2);
    EXPECT_EQ(Count(LOG_INFO, "thread stubborn is running"), 2);
    const std::string terminal = testing::internal::GetCapturedStderr();
    const std::string shown = "Warning: " + warning + "\n";
    const std::size_t first = terminal.find(shown);
    EXPECT_NE(first, std::string::npos) << terminal;
    // Searching from first + 1 finds a repeat only. Were first npos, the sum would wrap to 0 and
    // search the whole text.
    EXPECT_EQ(terminal.find(shown, first + 1), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("is running"), std::string::npos) << terminal;
}

TEST_F(Diagnostics, LinesOfManyThreadsArriveWhole) {
    // Held by pointer because the atomic member makes a Stubborn impossible to move into a vector.
    std::vector<std::unique_ptr<Stubborn>> workers;
    for (int i = 0; i < 8; ++i) {
        workers.push_back(std::make_unique<Stubborn>("worker number " + std::to_string(i)));
    }
    for (auto& worker : workers) ASSERT_TRUE(worker->Start());
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(WaitFor(LOG_INFO, "thread worker number " + std::to_string(i) + " is running"));
    }
    // WaitFor compares whole texts, so a torn line would not match; the exact total also rules out
    // stray fragments.
    EXPECT_EQ(TextsOf(LOG_INFO).size(), 8u);
}

// Every thread of the link pool says its name when it starts: none is nameless.
TEST_F(Diagnostics, TheLinkPoolsThreadsHaveNames) {
    {
        CLinkPool pool;
        ASSERT_TRUE(CreateLinkPool(&pool));
        ASSERT_TRUE(pool.Start(0, 0, 10));
        // Both lines are awaited before Stop, so the check below has the names of these threads to
        // look at.
        EXPECT_TRUE(WaitFor(LOG_INFO, "thread dispatcher is running"));
        EXPECT_TRUE(WaitFor(LOG_INFO, "thread reconnect is running"));
        pool.Stop();
    }
    for (const std::string& text : TextsOf(LOG_INFO)) {
        // The two blanks are what an empty name leaves between the words.
        EXPECT_NE(text, "thread  is running");
    }
}

}  // namespace
