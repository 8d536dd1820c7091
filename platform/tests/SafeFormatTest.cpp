/*
 * Holds Platform::SafeFormat to the output of std::snprintf for a range of formats, then checks
 * what is its own: the returned length, cutting and a null string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/SafeFormat.h"

namespace {

// The arguments are expanded twice, so they must have no side effects.
#define EXPECT_LIKE_SNPRINTF(...)                             \
    do {                                                      \
        char ours[256];                                       \
        char theirs[256];                                     \
        Platform::SafeFormat(ours, sizeof ours, __VA_ARGS__); \
        std::snprintf(theirs, sizeof theirs, __VA_ARGS__);    \
        EXPECT_STREQ(ours, theirs);                           \
    } while (0)

TEST(SafeFormat, MatchesSnprintf) {
    EXPECT_LIKE_SNPRINTF("plain text");
    EXPECT_LIKE_SNPRINTF("%s caused %s (0x%08x) \r\nin module %s at %04x:%08x.\r\n\r\n", "prog",
                         "an Access Violation", 0xC0000005u, "libc.so.6", 0x33u, 0xdeadu);
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int.
    EXPECT_LIKE_SNPRINTF("%d|%5d|%-5d|%05d|%d", 0, -42, 7, -3, -2147483647 - 1);
    EXPECT_LIKE_SNPRINTF("%u %x %X %lx %llu %zu", 4294967295u, 0xabcu, 0xabcu, 0x123456789abUL,
                         18446744073709551615ULL, static_cast<size_t>(12));
    EXPECT_LIKE_SNPRINTF("%02x %02x ", 5u, 255u);
    EXPECT_LIKE_SNPRINTF("File Size:  %-10d  File Time:  %s|", 12345, "1/2/2026 03:04:06");
    EXPECT_LIKE_SNPRINTF("%d%% memory in use.", 42);
    EXPECT_LIKE_SNPRINTF("[%c] %3s|%-3s|", 'x', "a", "b");
    // An int narrowed by the length modifier, on purpose; clang flags any int passed for %hd.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat"
#endif
    // Only the low 16 bits count: 70000 - 65536 gives 4464 for both.
    EXPECT_LIKE_SNPRINTF("%hd %hu", 70000, 70000);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    EXPECT_LIKE_SNPRINTF("%016lx", 0x7fffUL);
}

TEST(SafeFormat, CutsAndTerminates) {
    char out[8];
    // Eight bytes hold seven characters and the terminator. The result is the length written,
    // where snprintf would return 10.
    EXPECT_EQ(Platform::SafeFormat(out, sizeof out, "%s", "0123456789"), 7u);
    EXPECT_STREQ(out, "0123456");
    char one[1] = {'x'};
    // One byte has room for the terminator only.
    EXPECT_EQ(Platform::SafeFormat(one, sizeof one, "abc"), 0u);
    EXPECT_EQ(one[0], '\0');
    char null[16];
    // volatile makes the compiler load the pointer at run time instead of working with a known
    // null.
    const char* volatile nothing = nullptr;
    Platform::SafeFormat(null, sizeof null, "<%s>", nothing);
    EXPECT_STREQ(null, "<(null)>");
}

}  // namespace
