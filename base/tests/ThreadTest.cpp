#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/Thread.h"

namespace {

using namespace std::chrono_literals;

// Loops on its flag, or throws at once when asked to.
class Worker : public Base::CThread {
  public:
    explicit Worker(bool fail = false) : CThread("worker"), m_fail(fail) {}
    ~Worker() override { StopAndWait(1000); }

    std::atomic<int> loops{0};
    std::atomic<bool> returned{false};

  protected:
    int Run() override {
        if (m_fail) throw std::runtime_error("boom");
        while (IsRunning()) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
        returned = true;
        return 0;
    }

  private:
    bool m_fail;
};

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Thread, StartTwiceFailsAndFirstKeepsRunning) {
    Worker worker;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitFor([&] { return worker.loops > 0; }));
    EXPECT_FALSE(worker.Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("thread start failed\n"), std::string::npos);
    const int before = worker.loops;
    EXPECT_TRUE(WaitFor([&] { return worker.loops > before; }));
    worker.Stop(1000);
    EXPECT_TRUE(worker.returned);
}

TEST(Thread, DiagnosticsNameTheThread) {
    testing::internal::CaptureStderr();
    {
        Worker failing(true);
        ASSERT_TRUE(failing.Start());
        failing.Stop(1000);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Info: thread worker is running\n"), std::string::npos);
    EXPECT_NE(err.find("Error: thread worker run catch a err\n"), std::string::npos);
}

TEST(Thread, StopOfNeverStartedAndSecondStopDoNothing) {
    Worker worker;
    const auto start = std::chrono::steady_clock::now();
    // A Stop that waited would wait the whole time-out, far beyond the bound.
    worker.Stop(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
    ASSERT_TRUE(worker.Start());
    worker.Stop(1000);
    worker.Stop(1000);
    EXPECT_TRUE(worker.returned);
}

TEST(Thread, RestartAfterStop) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    worker.Stop(1000);
    worker.returned = false;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop(1000);
    EXPECT_TRUE(worker.returned);
}

TEST(Thread, RunThatReturnedStillNeedsStopBeforeStart) {
    class Once : public Base::CThread {
      public:
        Once() : CThread("once") {}
        ~Once() override { StopAndWait(1000); }
        std::atomic<bool> done{false};

      protected:
        int Run() override {
            done = true;
            return 0;
        }
    } once;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(once.Start());
    ASSERT_TRUE(WaitFor([&] { return once.done.load(); }));
    EXPECT_FALSE(once.Start());
    testing::internal::GetCapturedStderr();
    once.Stop(1000);
    EXPECT_TRUE(once.Start());
}

// Ignores its running flag until released, then writes to itself.
class Stubborn : public Base::CThread {
  public:
    Stubborn(std::atomic<bool>& release, std::atomic<bool>& returned)
        : CThread("stubborn"), m_release(release), m_returned(returned) {}
    ~Stubborn() override { StopAndWait(50); }
    std::atomic<bool> sawStop{false};

  protected:
    int Run() override {
        while (!m_release.load()) {
            if (!IsRunning()) sawStop = true;
            std::this_thread::sleep_for(1ms);
        }
        m_scratch = 42;
        m_returned = true;
        return 0;
    }

  private:
    std::atomic<bool>& m_release;
    std::atomic<bool>& m_returned;
    int m_scratch = 0;
};

// Stop of a thread that ignores its flag returns after the time-out, with the thread still
// running; the thread ends by itself later, and the object can then start again.
TEST(Thread, StopOfThreadIgnoringItsFlagReturnsAfterTimeout) {
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    Stubborn stubborn(release, returned);
    ASSERT_TRUE(stubborn.Start());
    // Should Stop wait for the thread, this ends the wait, well after the time-out.
    std::thread safetyNet([&] {
        WaitFor([&] { return returned.load(); }, 5000ms);
        release = true;
    });
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    stubborn.Stop(50);
    const auto took = std::chrono::steady_clock::now() - start;
    const bool returnedInStop = returned.load();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(took, 50ms);
    EXPECT_FALSE(returnedInStop) << "Stop waited for the thread";
    EXPECT_NE(err.find("did not stop within 50 ms"), std::string::npos);
    release = true;
    safetyNet.join();
    ASSERT_TRUE(returned.load());
    release = false;
    returned = false;
    ASSERT_TRUE(WaitFor([&] { return stubborn.Start(); }));
    release = true;
    stubborn.Stop(1000);
    EXPECT_TRUE(returned.load());
}

// A destructor whose Stop times out waits for the thread: the object is never freed under a Run
// that is still running.
TEST(Thread, DestructorWaitsForAThreadLeftBehind) {
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    auto* stubborn = new Stubborn(release, returned);
    ASSERT_TRUE(stubborn->Start());
    std::atomic<bool> deleted{false};
    std::atomic<bool> returnedAtDelete{false};
    testing::internal::CaptureStderr();
    std::thread deleter([&] {
        delete stubborn;
        returnedAtDelete = returned.load();
        deleted = true;
    });
    // The destructor's Stop times out after 50 ms; the deleter must still be waiting after it.
    EXPECT_FALSE(WaitFor([&] { return deleted.load(); }, 300ms));
    release = true;
    deleter.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returnedAtDelete.load()) << "freed while its Run was still running";
    EXPECT_NE(err.find("did not stop within 50 ms"), std::string::npos);
}

// While a thread left behind by a timed-out Stop still runs, Start refuses: two Runs never share
// one object.
TEST(Thread, StartRefusedWhileAThreadLeftBehindRuns) {
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    Stubborn stubborn(release, returned);
    ASSERT_TRUE(stubborn.Start());
    testing::internal::CaptureStderr();
    stubborn.Stop(20);
    // Seen by the thread itself, however late it runs after the time-out.
    EXPECT_TRUE(WaitFor([&] { return stubborn.sawStop.load(); }));
    EXPECT_FALSE(stubborn.Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("thread start failed\n"), std::string::npos);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return returned.load(); }));
    release = false;
    returned = false;
    // Once it has ended, the object starts again.
    EXPECT_TRUE(WaitFor([&] { return stubborn.Start(); }));
    release = true;
}

TEST(Thread, StopFromInsideRunReturnsAtOnce) {
    class SelfStop : public Base::CThread {
      public:
        SelfStop() : CThread("self") {}
        ~SelfStop() override { StopAndWait(1000); }
        std::atomic<bool> stopped{false};

      protected:
        int Run() override {
            const auto start = std::chrono::steady_clock::now();
            // A Stop that waited for its own thread would wait the whole time-out.
            Stop(20000);
            stopped = std::chrono::steady_clock::now() - start < 5000ms && !IsRunning();
            return 0;
        }
    } self;
    ASSERT_TRUE(self.Start());
    EXPECT_TRUE(WaitFor([&] { return self.stopped.load(); }));
}

}  // namespace
