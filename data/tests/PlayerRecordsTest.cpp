/*
 * Checks two conversions from received records to the values the lobby shows: mail attachment text
 * into a fixed array of item slots, and raw task fields into status, minutes left and progress.
 * Both are table driven and pure, with no files or shared state.
 */
#include <gtest/gtest.h>

#include "data/MailInfo.h"
#include "data/PlayerRecords.h"

namespace {

using Slots = std::array<MailItem, MailInfo::kMaxItems>;

// The header the lobby files for a received mail.
TEST(PlayerRecords, ReadsUpToThreeAttachmentsOfThreeFieldsEach) {
    // Commas part the attachments and colons their fields; the second and third fields fill a
    // slot. So 1:200:3 gives {200, 3}, while a:b:c:d still counts but reads as zeros. A fourth
    // attachment is dropped.
    const struct {
        const char* text;
        int count;
        Slots slots;
    } cases[] = {
        {"1:200:3,a:b:c:d", 2, {{{200, 3}, {0, 0}, {0, 0}}}},
        {"1:22:3", 1, {{{22, 3}, {0, 0}, {0, 0}}}},
        {"", 0, {}},
        {"1:5:1,1:6:2,1:7:3,1:8:4", 3, {{{5, 1}, {6, 2}, {7, 3}}}},
    };
    for (const auto& c : cases) {
        PlayerMailEntry entry{};
        entry.mailId = 501;
        entry.attachment = c.text;
        const MailInfo mail = MailInfoFromEntry(entry);
        EXPECT_EQ(mail.itemCount, c.count) << c.text;
        // Whole arrays are compared, so slots past itemCount must be zero too.
        EXPECT_EQ(mail.items, c.slots) << c.text;
    }
}

TEST(PlayerRecords, MakesATasksStatusTimeAndProgress) {
    constexpr int64_t kNow = 1767225600;
    struct Case {
        const char* name;
        int status, endOffset, mask;
        int sub;  // the first value of group 0x04
        int status2, minutes, progress;
    };
    const Case cases[] = {
        {"status 4 (reward ready) passes as it is", 4, 3600, 0, 0, 4, 60, 0},
        {"119 s ahead is one minute", 1, 119, 0, 0, 1, 1, 0},
        {"past: negative, toward zero", 1, -119, 0, 0, 1, -1, 0},
        {"bit 0x01 or 0x02 has no progress", 1, 0, 0x05, 1, 1, 0, 0},
        {"0x04, sub 0x01: values 5 to 7 summed", 1, 0, 0x04, 1, 1, 0, 5 + 6 + 7},
        {"0x04, sub 0x02: value 5", 1, 0, 0x04, 2, 1, 0, 5},
        {"0x04, sub 0x04: value 4", 1, 0, 0x04, 4, 1, 0, 4},
        {"0x04, other sub", 1, 0, 0x04, 8, 1, 0, 0},
        {"0x20 without 0x08: its value 5", 1, 0, 0x20, 0, 1, 0, 50},
        {"0x20 with 0x08", 1, 0, 0x28, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TaskEntry entry{};
        entry.base[2] = 301;
        entry.base[4] = static_cast<int32_t>(kNow + c.endOffset);
        entry.base[5] = c.status;
        entry.mask = c.mask;
        entry.group4[0] = c.sub;
        for (int i = 1; i < 7; ++i) entry.group4[i] = i + 1;  // value n holds n
        // Both groups are filled in every case, so a progress of 0 comes from the mask or sub
        // value, not from missing data. Mask 0x05 with sub 1 would give 18 if bit 0x01 did not win
        // over 0x04.
        entry.group20[4] = 50;
        // The clock is in milliseconds and the end time in seconds. The extra 999 ms must be cut
        // off before subtracting: 3600 s ahead is then 60 minutes, where keeping them would leave
        // 3599.001 s and give 59.
        const TaskProgress task = MakeTaskProgress(entry, kNow * 1000 + 999);
        EXPECT_EQ(task.taskId, 301) << c.name;
        EXPECT_EQ(task.status, c.status2) << c.name;
        EXPECT_EQ(task.minutesLeft, c.minutes) << c.name;
        EXPECT_EQ(task.progress, c.progress) << c.name;
    }
}

}  // namespace
