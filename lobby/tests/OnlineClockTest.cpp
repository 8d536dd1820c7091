// The on-line minutes' arithmetic: the timer's firings, the minutes a time out of sight is worth
// and when the next one ends.
#include <gtest/gtest.h>

#include <climits>

#include "lobby/OnlineClock.h"

namespace {

constexpr int64_t kMinute = COnlineClock::kMinuteMs;

TEST(OnlineClock, EachFiringIsAMinute) {
    COnlineClock clock;
    EXPECT_FALSE(clock.IsRunning());
    clock.Restart(1000);
    EXPECT_TRUE(clock.IsRunning());
    EXPECT_EQ(clock.Minutes(), 0);
    // A timer late by a few milliseconds: the next minute counts from the firing.
    clock.Tick(1000 + kMinute + 7);
    clock.Tick(1000 + 2 * kMinute + 9);
    EXPECT_EQ(clock.Minutes(), 2);
    EXPECT_EQ(clock.UntilNextMs(1000 + 2 * kMinute + 9), kMinute);
}

TEST(OnlineClock, ATimeOutOfSightCountsItsWholeMinutes) {
    const struct {
        int64_t away;  // since the minute under way began
        int minutes;
        int64_t untilNext;
    } cases[] = {
        {0, 0, kMinute},
        {kMinute - 1, 0, 1},
        {kMinute, 1, kMinute},
        {5 * kMinute + 30000, 5, 30000},
        {120 * kMinute + 1, 120, kMinute - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.away);
        COnlineClock clock;
        clock.Restart(0);
        clock.Tick(kMinute);  // one minute on line, the next from kMinute
        clock.CatchUp(kMinute + c.away);
        EXPECT_EQ(clock.Minutes(), 1 + c.minutes);
        EXPECT_EQ(clock.UntilNextMs(kMinute + c.away), c.untilNext);
        // Caught up again at once: nothing more.
        clock.CatchUp(kMinute + c.away);
        EXPECT_EQ(clock.Minutes(), 1 + c.minutes);
    }
}

TEST(OnlineClock, ASecondLoginGoesOnWithTheCount) {
    COnlineClock clock;
    clock.Restart(0);
    clock.CatchUp(3 * kMinute + 10);
    ASSERT_EQ(clock.Minutes(), 3);
    // The minute under way starts afresh, the count stays.
    clock.Restart(3 * kMinute + 50000);
    clock.CatchUp(4 * kMinute);
    EXPECT_EQ(clock.Minutes(), 3);
    EXPECT_EQ(clock.UntilNextMs(4 * kMinute), 50000);
}

TEST(OnlineClock, NeitherAStoppedClockNorOneThatGoesBackCounts) {
    COnlineClock stopped;
    stopped.CatchUp(10 * kMinute);
    EXPECT_EQ(stopped.Minutes(), 0);
    COnlineClock clock;
    clock.Restart(10 * kMinute);
    clock.CatchUp(kMinute);
    EXPECT_EQ(clock.Minutes(), 0);
    // The next minute's end is never further than a minute away, nor already past.
    EXPECT_EQ(clock.UntilNextMs(kMinute), kMinute);
    EXPECT_EQ(clock.UntilNextMs(20 * kMinute), 1);
}

TEST(OnlineClock, TheCountStopsAtItsLargest) {
    COnlineClock clock;
    clock.Restart(0);
    clock.CatchUp(static_cast<int64_t>(INT_MAX) * kMinute + 5 * kMinute);
    EXPECT_EQ(clock.Minutes(), INT_MAX);
    clock.Tick(static_cast<int64_t>(INT_MAX) * kMinute + 6 * kMinute);
    EXPECT_EQ(clock.Minutes(), INT_MAX);
}

}  // namespace
