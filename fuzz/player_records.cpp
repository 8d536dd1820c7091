// A task's values come from the lobby server: the state made of them must take any values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/PlayerRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TaskEntry task{};
    const size_t taskBytes = std::min(size, sizeof task);
    std::memcpy(&task, data, taskBytes);
    int64_t now = 0;
    if (size >= taskBytes + sizeof now) std::memcpy(&now, data + taskBytes, sizeof now);
    const TaskProgress progress = MakeTaskProgress(task, now);
    if (progress.taskId != task.base[2]) std::abort();
    if (progress.status != task.base[5]) std::abort();
    return 0;
}
