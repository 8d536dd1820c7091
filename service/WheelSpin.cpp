/*
 * Start sets the pointer accelerating; Tick raises the speed and holds it until Stop, then brakes
 * it to rest.
 */
#include "service/WheelSpin.h"

void CWheelSpin::Start(const WheelPrize& prize) {
    m_state = kAccelerating;
    m_prize = prize;
}

bool CWheelSpin::Stop() {
    if (m_state != kFullSpeed) return false;
    m_state = kSlowing;
    // For a prize at 90 this gives -195; the 20 turns and 285 degrees of slowing then end at 90.
    if (m_prize.id != 0) m_angle = static_cast<float>(m_prize.angle) - kLandingOffset;
    return true;
}

CWheelSpin::Event CWheelSpin::Tick() {
    Event event = Event::kNone;
    switch (m_state) {
        case kIdle:
            return Event::kNone;
        case kAccelerating:
            m_speed = m_speed + kAccel;
            // From rest, 60 ticks reach exactly 30, so the 61st passes this test.
            if (m_speed > kTopSpeed) {
                m_speed = kTopSpeed;
                m_state = kFullSpeed;
                event = Event::kReachedFullSpeed;
            }
            break;
        case kFullSpeed:
            break;
        case kSlowing:
            m_speed = m_speed - kBrake;
            if (m_speed <= 0.0f) {
                m_speed = 0.0f;
                m_state = kIdle;
                event = Event::kCameToRest;
            }
            break;
    }
    m_angle = m_angle + m_speed;
    // A step is at most 30, so one subtraction brings an angle back within the turn.
    if (m_angle > kTurn) m_angle = m_angle - kTurn;
    return event;
}
