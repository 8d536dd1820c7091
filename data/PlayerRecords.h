// The record the lobby keeps of its player's tasks from the lobby server's lists, for the task
// window, which may not exist. Free of shared state; the main window's thread.
#pragma once

#include <cstdint>
#include <map>

#include "protocol/CommonBodies.h"

// A task's state as the task window shows it.
struct TaskProgress {
    int32_t taskId = 0;
    int32_t status = 0;
    int32_t progress = 0;
    int32_t minutesLeft = 0;  // negative when past
    bool operator==(const TaskProgress&) const = default;
};

// The state of a received task at nowMs (milliseconds since 1970).
TaskProgress MakeTaskProgress(const TaskEntry& entry, int64_t nowMs);

// What the lobby knows of its player's tasks.
class CPlayerRecords {
  public:
    void SetTask(const TaskProgress& task) { m_tasks[task.taskId] = task; }
    const std::map<int32_t, TaskProgress>& Tasks() const { return m_tasks; }

  private:
    std::map<int32_t, TaskProgress> m_tasks;
};
