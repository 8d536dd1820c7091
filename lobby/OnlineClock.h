// COnlineClock: the player's minutes on line in this run. The main window's minute timer counts
// one at each firing; while the window cannot be seen that timer is stopped, and the whole
// minutes that passed meanwhile, on a monotonic clock from the start of the minute then under
// way, are counted when it can be seen again. A second lobby login goes on with the count, the
// minute under way starting afresh. Plain: the main window gives it the time, in milliseconds of
// its monotonic clock.
#pragma once

#include <cstdint>

class COnlineClock {
  public:
    static constexpr int64_t kMinuteMs = 60000;

    // The timer starts (again) at nowMs: a minute begins.
    void Restart(int64_t nowMs);
    bool IsRunning() const { return m_running; }
    // The timer's firing: one more minute, and the next begins at nowMs.
    void Tick(int64_t nowMs);
    // After the timer was stopped: the whole minutes passed since the minute under way began are
    // counted, and the minute now under way began at the last of them.
    void CatchUp(int64_t nowMs);
    int Minutes() const { return m_minutes; }
    // Milliseconds from nowMs until the minute under way is over (1 to kMinuteMs).
    int64_t UntilNextMs(int64_t nowMs) const;

  private:
    bool m_running = false;
    int64_t m_minuteStartMs = 0;  // when the minute under way began
    int m_minutes = 0;
};
