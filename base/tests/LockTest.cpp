#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/Lock.h"

namespace {

TEST(LockTest, TheHolderEntersAgainAndOthersWaitUntilTheLastRelease) {
    Base::CLock lock;
    std::atomic<bool> taken{false};
    {
        Base::CAutoLock outer(lock);
        {
            Base::CAutoLock inner(lock);
        }
        // Still held once: another thread neither tries nor takes it.
        std::thread other([&] { taken = lock.TryLock(); });
        other.join();
        EXPECT_FALSE(taken);
    }
    std::thread other([&] {
        Base::CAutoLock guard(lock);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}

// Threads that take the lock at once, many times, both while it is held briefly and while it is
// held longer (taken after sleeping), lose no update of the plain counter it guards.
TEST(LockTest, ContendedUpdatesAreNeverLost) {
    struct Case {
        int work;  // pauses while the lock is held
        int rounds;
    };
    for (const Case& c : {Case{0, 20000}, Case{500, 300}}) {
        Base::CLock lock;
        long counter = 0;
        constexpr int kThreads = 4;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < c.rounds; ++i) {
                    Base::CAutoLock guard(lock);
                    const long seen = counter;
                    for (int step = 0; step < c.work; ++step) Base::CpuRelax();
                    counter = seen + 1;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(counter, long{kThreads} * c.rounds) << "work " << c.work;
    }
}

}  // namespace
