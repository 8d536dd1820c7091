#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <vector>

#include "lobby/WindowTimers.h"

namespace {

TEST(WindowTimers, FireUnderTheirIdsUntilKilled) {
    QObject context;
    std::vector<int> fired;
    CWindowTimers timers(&context, [&](int id) { fired.push_back(id); });
    timers.SetTimer(1004, 5);
    EXPECT_TRUE(timers.IsSet(1004));
    EXPECT_EQ(timers.Interval(1004), 5);
    EXPECT_FALSE(timers.IsSet(1005));
    EXPECT_EQ(timers.Interval(1005), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() >= 2; }, 5000));
    EXPECT_EQ(fired[0], 1004);
    timers.KillTimer(1004);
    EXPECT_FALSE(timers.IsSet(1004));
    const size_t count = fired.size();
    // Another of the same period, set after: by its second call the killed one would have come.
    timers.SetTimer(1005, 5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(fired.begin() + count, fired.end(), 1005) >= 2; }, 5000));
    EXPECT_EQ(std::count(fired.begin() + count, fired.end(), 1004), 0);
}

TEST(WindowTimers, AHandlerMayKillItsOwnTimerAndSettingAgainRestarts) {
    QObject context;
    std::vector<int> fired;
    CWindowTimers* self = nullptr;
    CWindowTimers timers(&context, [&](int id) {
        fired.push_back(id);
        self->KillTimer(id);  // a one-shot, as the window's once-timers are
    });
    self = &timers;
    timers.SetTimer(1006, 1);
    timers.SetTimer(1006, 2);  // replaces the period, one timer
    EXPECT_EQ(timers.Interval(1006), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired.empty(); }, 5000));
    // Another of the same period, set after: by its call the first would have come again.
    timers.SetTimer(1007, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.back() == 1007; }, 5000));
    EXPECT_EQ(fired, (std::vector<int>{1006, 1007}));
    timers.SetTimer(1001, 1);
    timers.SetTimer(1002, 1);
    timers.KillAll();
    EXPECT_FALSE(timers.IsSet(1001));
    EXPECT_FALSE(timers.IsSet(1002));
}

}  // namespace
