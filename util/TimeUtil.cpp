/*
 * Turns 32-bit times into display texts and reads the clock in milliseconds. Two zones meet here:
 * localtime_r gives dates and hours in the computer's own zone, while the day borders and the
 * offset in GetNowMs are fixed at UTC+8. FormatRelativeTime picks the day word by those borders
 * and leaves the rest to LocalText.
 */
#include "util/TimeUtil.h"

#include <cstdio>

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kUtc8 = 8 * 3600;

std::string LocalText(int32_t time, const char* format) {
    const std::time_t t = time;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::string();
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

}  // namespace

std::string FormatDateTime(int32_t time) {
    if (time == 0) return "0000-00-00 00:00:00";
    const std::time_t t = time;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return "0000-00-00 00:00:00";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

int FormatRelativeTime(int32_t time, std::string& out) {
    return FormatRelativeTime(time, out, std::time(nullptr));
}

int FormatRelativeTime(int32_t time, std::string& out, std::time_t now) {
    const int64_t present = now;
    // The second modulo keeps the remainder in 0..86399 even for a negative sum. With present
    // 100000 the sum is 128800, the remainder 42400 and midnight 57600, which is 16:00 UTC; times
    // from 144000 on are then tomorrow.
    const int64_t midnight = present - (((present + kUtc8) % kDay + kDay) % kDay);
    const int64_t d = time - midnight;
    const char* day = nullptr;
    if (d >= 0 && d < kDay) {
        day = "今天";
    } else if (d >= kDay && d < 2 * kDay) {
        day = "明天";
    } else if (d >= -kDay && d < 0) {
        day = "昨天";
    }
    out = day != nullptr ? day + LocalText(time, " %H:%M") : LocalText(time, "%m/%d %H:%M");
    return static_cast<int>(out.size());
}

int64_t GetNowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // The wall-clock fields counted as UTC, then moved back by the UTC+8 offset.
    const int64_t seconds = static_cast<int64_t>(timegm(&local)) - kUtc8;
    return seconds * 1000 + now.tv_nsec / 1000000;
}
