// CWheelSpin: the lucky wheel's pointer: its spin state, angle and speed, stepped once per tick
// of the wheel's 15 ms timer. Every value is a float and every sum is rounded to float at each
// step (WheelSpin.cpp is built without fused operations), so that a spin of 501 slowing ticks
// from full speed turns the pointer by 20 turns and 285 degrees. No window; any thread that
// owns it.
#pragma once

#include <string>

// One prize of the wheel's config.lua. Id 0 is no prize.
struct WheelPrize {
    int id = 0;
    int angle = 0;  // degrees clockwise from the top
    std::string name;
    std::string dsp;  // shown when the wheel rests on it
};

class CWheelSpin {
  public:
    enum State : int { kIdle = 0, kAccelerating = 1, kFullSpeed = 2, kSlowing = 3 };
    // What a tick changed, for the window's buttons and texts.
    enum class Event { kNone, kReachedFullSpeed, kCameToRest };

    static constexpr float kAccel = 0.5f;
    static constexpr float kTopSpeed = 30.0f;
    static constexpr float kBrake = 0.06f;  // the float nearest 0.06
    static constexpr float kLandingOffset = 285.0f;
    static constexpr float kTurn = 360.0f;

    // A granted spin: accelerates from the current speed and angle.
    void Start(const WheelPrize& prize);
    // Only at full speed; false otherwise. With a prize, the pointer jumps to prize angle - 285
    // so that the slowing turns end on the prize; without one it slows from where it stands.
    bool Stop();
    // One timer tick.
    Event Tick();

    State GetState() const { return m_state; }
    float Angle() const { return m_angle; }
    float Speed() const { return m_speed; }
    const WheelPrize& Prize() const { return m_prize; }
    // For tests: the pointer placed before a stop.
    void SetAngle(float angle) { m_angle = angle; }

  private:
    State m_state = kIdle;
    float m_angle = 0.0f;
    float m_speed = 0.0f;
    WheelPrize m_prize;
};
