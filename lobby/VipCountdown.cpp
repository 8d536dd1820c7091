/*
 * Turns a membership's end time into a timer period, from its two arguments alone.
 */
#include "lobby/VipCountdown.h"

#include <algorithm>
#include <climits>

VipCountdown ComputeVipCountdown(int64_t endTime, int64_t nowSeconds) {
    VipCountdown countdown;
    const int64_t remaining = endTime - nowSeconds;
    if (remaining < 1) return countdown;
    countdown.expired = false;
    const int64_t delay = remaining * 1000 + 10000;
    // 5 s left gives 15000 ms; 30 days is cut to INT_MAX.
    countdown.delayMs = static_cast<int>(std::min<int64_t>(delay, INT_MAX));
    return countdown;
}
