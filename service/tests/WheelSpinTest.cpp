// The wheel's pointer, stepped tick by tick: acceleration, the landing on the prize from any
// stop angle, and the spin without a known prize.
#include <gtest/gtest.h>

#include <cmath>

#include "service/WheelSpin.h"

namespace {

// Ticks until the pointer is at full speed; 0 when it never got there within the bound.
int AccelerateToFullSpeed(CWheelSpin& spin) {
    // The tick that ends the acceleration returns before the state check, which holds just for the
    // ticks ahead of it. The bound of 1000 keeps a spin that never gets there from hanging the
    // test.
    for (int tick = 1; tick <= 1000; ++tick) {
        const CWheelSpin::Event event = spin.Tick();
        if (event == CWheelSpin::Event::kReachedFullSpeed) return tick;
        EXPECT_EQ(spin.GetState(), CWheelSpin::kAccelerating) << tick;
    }
    return 0;
}

double AngularDistance(double a, double b) {
    // fmod keeps the sign of its first operand, so a negative remainder is lifted by one turn
    // before the shorter way round is taken: 5 against 15 gives -10, then 350, then 10.
    double d = std::fmod(a - b, 360.0);
    if (d < 0) d += 360.0;
    return std::min(d, 360.0 - d);
}

TEST(WheelSpinTest, ReachesFullSpeedOnTheSixtyFirstTick) {
    CWheelSpin spin;
    EXPECT_EQ(spin.Tick(), CWheelSpin::Event::kNone);  // idle: nothing moves
    EXPECT_EQ(spin.Angle(), 0.0f);
    spin.Start(WheelPrize{7, 45, "a", "b"});
    for (int tick = 1; tick <= 60; ++tick) spin.Tick();
    EXPECT_EQ(spin.GetState(), CWheelSpin::kAccelerating);
    // Sixty ticks already give speed 30; the next one leaves it there and reports the change of
    // state.
    EXPECT_EQ(spin.Speed(), 30.0f);
    EXPECT_EQ(spin.Tick(), CWheelSpin::Event::kReachedFullSpeed);
    EXPECT_EQ(spin.GetState(), CWheelSpin::kFullSpeed);
    EXPECT_EQ(spin.Speed(), 30.0f);
}

TEST(WheelSpinTest, StopIsRefusedBeforeFullSpeed) {
    CWheelSpin spin;
    EXPECT_FALSE(spin.Stop());
    spin.Start(WheelPrize{7, 45, "a", "b"});
    spin.Tick();
    EXPECT_FALSE(spin.Stop());
    EXPECT_EQ(spin.GetState(), CWheelSpin::kAccelerating);
}

TEST(WheelSpinTest, RestsOnThePrizeWhateverTheAngleAtStop) {
    struct Case {
        int prizeAngle;
        float angleAtStop;
    };
    const Case cases[] = {{0, 0.0f},     {0, 123.4f},  {45, 359.9f}, {285, 17.0f},
                          {359, 200.0f}, {359, -3.5f}, {180, 90.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prizeAngle << " from " << c.angleAtStop);
        CWheelSpin spin;
        spin.Start(WheelPrize{3, c.prizeAngle, "p", "won"});
        ASSERT_EQ(AccelerateToFullSpeed(spin), 61);
        spin.SetAngle(c.angleAtStop);
        ASSERT_TRUE(spin.Stop());
        // Stop puts the pointer 285 degrees short of the prize, wherever it stood, and the slowing
        // then covers 20 turns and 285 degrees. For prize 45 it starts at -240 and travels 7485,
        // ending at 7245, which is 45 after 20 full turns.
        EXPECT_EQ(spin.Angle(), static_cast<float>(c.prizeAngle) - 285.0f);
        int slowing = 0;
        CWheelSpin::Event event = CWheelSpin::Event::kNone;
        while (event != CWheelSpin::Event::kCameToRest && slowing < 2000) {
            event = spin.Tick();
            ++slowing;
        }
        EXPECT_EQ(slowing, 501);
        EXPECT_EQ(spin.GetState(), CWheelSpin::kIdle);
        EXPECT_EQ(spin.Speed(), 0.0f);
        EXPECT_LT(AngularDistance(spin.Angle(), c.prizeAngle), 0.05);
        const float rest = spin.Angle();
        EXPECT_EQ(spin.Tick(), CWheelSpin::Event::kNone);
        EXPECT_EQ(spin.Angle(), rest);
    }
}

TEST(WheelSpinTest, AnUnknownPrizeSlowsFromWhereThePointerStands) {
    CWheelSpin spin;
    spin.Start(WheelPrize{});  // the granted id was not configured
    ASSERT_EQ(AccelerateToFullSpeed(spin), 61);
    spin.SetAngle(100.0f);
    ASSERT_TRUE(spin.Stop());
    EXPECT_EQ(spin.Angle(), 100.0f);
    int slowing = 0;
    while (spin.Tick() != CWheelSpin::Event::kCameToRest && slowing < 2000) ++slowing;
    // The loop leaves out the tick that reports the rest, so 500 counted ticks and that one make
    // the same 501 as with a known prize.
    EXPECT_EQ(slowing + 1, 501);
    // 20 turns and 285 degrees from 100.
    EXPECT_LT(AngularDistance(spin.Angle(), 100.0 + 285.0), 0.05);
}

}  // namespace
