// What /proc tells of this process's threads: a new one is found, its wait on a condition shows,
// its switches grow with its wake-ups, and it is gone once it has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "testing/TcpPeer.h"
#include "testing/ThreadSwitches.h"

namespace {

TEST(ThreadSwitches, ANewThreadItsWaitAndItsEnd) {
    std::mutex lock;
    std::condition_variable changed;
    bool go = false;
    const std::set<long> before = Testing::ThreadIds();
    std::thread worker([&] {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return go; });
    });
    // Until the worker has been joined a failed check goes on (a thread left joinable would end
    // the program).
    const long id = Testing::NewThread(before);
    EXPECT_NE(id, 0);
    EXPECT_EQ(Testing::NewThread(Testing::ThreadIds()), 0) << "no other thread has come";
    EXPECT_FALSE(Testing::SleepsInAWait(static_cast<long>(::gettid()))) << "this one runs";
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(id); }));
    EXPECT_GE(Testing::Switches(id), 1);
    {
        std::lock_guard<std::mutex> hold(lock);
        go = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::Switches(id) < 0; }));
    EXPECT_FALSE(Testing::SleepsInAWait(id));
    EXPECT_EQ(Testing::NewThread(before), 0);
}

TEST(ThreadSwitches, EachWakeUpOfASleepingThreadIsASwitch) {
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    int answered = 0;
    const std::set<long> before = Testing::ThreadIds();
    std::thread worker([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (int seen = 1; seen <= 20; ++seen) {
            changed.wait(hold, [&] { return step >= seen; });
            answered = seen;
            changed.notify_all();
        }
    });
    const long id = Testing::NewThread(before);
    EXPECT_NE(id, 0);
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(id); }));
    const long asleep = Testing::Switches(id);
    long woken = 0;
    for (int i = 1; i <= 20; ++i) {
        std::unique_lock<std::mutex> hold(lock);
        step = i;
        changed.notify_all();
        changed.wait(hold, [&] { return answered == i; });
        hold.unlock();
        if (i == 20) break;  // the worker ends
        // Asleep again before the next step: each step is a wake-up of its own.
        EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(id); }));
        woken = Testing::Switches(id) - asleep;
    }
    worker.join();
    EXPECT_GE(woken, 19);
}

}  // namespace
