/*
 * Counts online minutes from timer firings through Tick and, after a pause, from elapsed time
 * through CatchUp, both moving the start of the current minute.
 */
#include "lobby/OnlineClock.h"

#include <algorithm>
#include <climits>

void COnlineClock::Restart(int64_t nowMs) {
    m_running = true;
    m_minuteStartMs = nowMs;
}

void COnlineClock::Tick(int64_t nowMs) {
    if (m_minutes < INT_MAX) ++m_minutes;
    m_minuteStartMs = nowMs;
}

void COnlineClock::CatchUp(int64_t nowMs) {
    if (!m_running || nowMs < m_minuteStartMs) return;
    const int64_t whole = (nowMs - m_minuteStartMs) / kMinuteMs;
    // The part of a minute is kept: started at 0 and caught up at 150000, the count grows by 2 and
    // the current minute began at 120000, leaving 30000.
    m_minuteStartMs += whole * kMinuteMs;
    m_minutes = static_cast<int>(std::min<int64_t>(int64_t{m_minutes} + whole, INT_MAX));
}

int64_t COnlineClock::UntilNextMs(int64_t nowMs) const {
    return std::clamp<int64_t>(m_minuteStartMs + kMinuteMs - nowMs, 1, kMinuteMs);
}
