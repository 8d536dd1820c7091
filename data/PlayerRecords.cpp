#include "data/PlayerRecords.h"

namespace {

int32_t TaskProgressValue(const TaskEntry& t) {
    if (t.mask & (0x01 | 0x02)) return 0;
    if (t.mask & 0x04) {
        // group4[0] is the group's first value, group4[4] its fifth.
        const int32_t sub = t.group4[0];
        // The server's values may be any; their sum wraps as the server's would.
        if (sub & 0x01) {
            return static_cast<int32_t>(static_cast<uint32_t>(t.group4[4]) +
                                        static_cast<uint32_t>(t.group4[5]) +
                                        static_cast<uint32_t>(t.group4[6]));
        }
        if (sub & 0x02) return t.group4[4];
        if (sub & 0x04) return t.group4[3];
        return 0;
    }
    if (!(t.mask & 0x08) && (t.mask & 0x20)) return t.group20[4];
    return 0;
}

}  // namespace

TaskProgress MakeTaskProgress(const TaskEntry& entry, int64_t nowMs) {
    TaskProgress task;
    task.taskId = entry.base[2];
    task.status = entry.base[5];
    // Truncated toward zero, as the division of C++ does.
    task.minutesLeft =
        static_cast<int32_t>((static_cast<int64_t>(entry.base[4]) - nowMs / 1000) / 60);
    task.progress = TaskProgressValue(entry);
    return task;
}
