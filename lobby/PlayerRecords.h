// The records the lobby keeps of its player's items and tasks from the lobby server's lists, for
// the windows that show them (bag, task window), which may not exist. Free of shared state; the
// main window's thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lobby/protocol/CommonBodies.h"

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

// What the lobby knows of its player's items and tasks.
class CPlayerRecords {
  public:
    // Items: the count of one (0 when not owned), the ids in the order they came.
    void SetItemCount(int32_t itemId, int32_t count);
    int32_t ItemCount(int32_t itemId) const;
    const std::vector<int32_t>& ItemOrder() const { return m_itemOrder; }
    void SetItemExpiry(int32_t itemId, const std::string& text) { m_expiry[itemId] = text; }
    std::string ItemExpiry(int32_t itemId) const;

    void SetTask(const TaskProgress& task) { m_tasks[task.taskId] = task; }
    const std::map<int32_t, TaskProgress>& Tasks() const { return m_tasks; }

  private:
    std::map<int32_t, int32_t> m_items;
    std::vector<int32_t> m_itemOrder;
    std::map<int32_t, std::string> m_expiry;
    std::map<int32_t, TaskProgress> m_tasks;
};
