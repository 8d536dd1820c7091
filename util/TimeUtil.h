// Time texts shown in lists and mails, and the millisecond clock used for measurements and
// unique names. Times are 32-bit seconds since 1970-01-01 00:00 UTC. Free of shared state; any
// thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// "YYYY-MM-DD hh:mm:ss" in local time; "0000-00-00 00:00:00" for time 0.
std::string FormatDateTime(int32_t time);

// out = "今天 hh:mm", "明天 hh:mm" or "昨天 hh:mm" when time falls on today, tomorrow or
// yesterday (days start at midnight UTC+8), otherwise "MM/DD hh:mm"; hours and minutes in local
// time. Returns the length of out in bytes.
int FormatRelativeTime(int32_t time, std::string& out);
// The same, relative to the given present instead of the clock.
int FormatRelativeTime(int32_t time, std::string& out, std::time_t now);

// The local wall-clock time in milliseconds since 1970, read as if the clock were set to UTC+8:
// the true time on a computer in UTC+8, shifted by the difference elsewhere.
int64_t GetNowMs();
