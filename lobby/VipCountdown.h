// When the member badge turns to expired: the count-down of the main window's timer 1008.
// Membership ends at a time in seconds; the timer fires 10 s after the end. A timer holds at
// most INT_MAX ms (24.8 days), so a later end is reached by re-arming on each firing.
#pragma once

#include <cstdint>

struct VipCountdown {
    bool expired = true;
    int delayMs = 0;  // when not expired: the timer's next period, 1 .. INT_MAX
};

VipCountdown ComputeVipCountdown(int64_t endTime, int64_t nowSeconds);
