/*
 * Checks the date texts and the millisecond clock under several time zones. Each row names a zone,
 * which a scoped object installs for one pass of the loop and removes before the next. The
 * expected values fix which parts follow local time and which follow UTC+8. Relative times get a
 * fixed "now", so only the last test depends on the real clock and needs a tolerance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "util/TimeUtil.h"

namespace {

// Sets the process's time zone for one test and puts the old one back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied, since setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            // An empty TZ would select UTC, while an unset one selects the system default.
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> m_old;
};

TEST(TimeUtil, FormatDateTimeInLocalTime) {
    struct Case {
        const char* zone;
        int32_t time;
        const char* text;
    };
    // POSIX zone signs run backwards: "CST-8" is eight hours east of UTC. Time 0 prints as zeros
    // in both zones, yet -1 is an ordinary time.
    const Case cases[] = {
        {"CST-8", 0, "0000-00-00 00:00:00"},          {"UTC0", 0, "0000-00-00 00:00:00"},
        {"CST-8", 1, "1970-01-01 08:00:01"},          {"CST-8", -1, "1970-01-01 07:59:59"},
        {"CST-8", 1700000000, "2023-11-15 06:13:20"}, {"UTC0", 1700000000, "2023-11-14 22:13:20"},
        {"CST-8", INT32_MAX, "2038-01-19 11:14:07"},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatDateTime(c.time), c.text) << c.zone << " " << c.time;
    }
}

TEST(TimeUtil, FormatRelativeTimeCountsDaysAtUtc8) {
    const std::time_t now = 1700000000;           // 2023-11-15 06:13:20 at UTC+8
    // 06:13:20 is 6 * 3600 + 13 * 60 + 20 = 22400 seconds after midnight.
    const int32_t midnight = 1700000000 - 22400;  // 2023-11-15 00:00:00 at UTC+8
    struct Case {
        const char* zone;
        int32_t time;
        const char* text;
    };
    const Case cases[] = {
        {"CST-8", midnight + 1800, "今天 00:30"},
        {"CST-8", midnight, "今天 00:00"},
        {"CST-8", midnight + 86399, "今天 23:59"},
        {"CST-8", midnight - 1, "昨天 23:59"},
        {"CST-8", midnight - 86400, "昨天 00:00"},
        {"CST-8", midnight - 86401, "11/13 23:59"},
        {"CST-8", midnight + 86400, "明天 00:00"},
        {"CST-8", midnight + 172799, "明天 23:59"},
        {"CST-8", midnight + 172800, "11/17 00:00"},
        {"CST-8", 0, "01/01 08:00"},
        // The day is counted at UTC+8 and the hour shown in local time.
        {"UTC0", midnight + 1800, "今天 16:30"},
        {"UTC0", midnight + 172800, "11/16 16:00"},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        std::string out = "stale";
        const int length = FormatRelativeTime(c.time, out, now);
        // The returned length is in bytes: "今天 00:30" counts 12.
        EXPECT_EQ(length, static_cast<int>(out.size()));
        EXPECT_EQ(out, c.text) << c.zone << " " << c.time;
    }
}

TEST(TimeUtil, GetNowMsReadsTheWallClockAsUtc8) {
    struct Case {
        const char* zone;
        int64_t shiftHours;  // GetNowMs minus the true time
    };
    // The shift is the zone's UTC offset minus 8, so EST5 gives -5 - 8 = -13.
    const Case cases[] = {{"CST-8", 0}, {"UTC0", -8}, {"EST5", -13}, {"JST-9", 1}};
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        const int64_t trueMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        const int64_t shift = GetNowMs() - trueMs - c.shiftHours * 3600 * 1000;
        // The true time is read first, so a negative rest can only come from dropped milliseconds;
        // the upper bound leaves room for a slow run.
        EXPECT_GE(shift, -1000) << c.zone;
        EXPECT_LT(shift, 5000) << c.zone;
    }
}

}  // namespace
