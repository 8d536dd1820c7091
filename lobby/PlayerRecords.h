// The records the lobby makes of its player's mails, tasks and items from the lobby server's
// lists, and the store that keeps them for the windows that show them (mail page, task window,
// bag), which may not exist. Free of shared state; the main window's thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lobby/protocol/CommonBodies.h"

// A mail's header as the mail page keeps and stores it.
struct MailInfo {
    struct Attachment {
        int32_t itemId = 0;
        int32_t count = 0;
        bool operator==(const Attachment&) const = default;
    };
    int32_t id = 0;
    std::string title;
    int32_t value3 = 0, value4 = 0;
    std::string sender;
    int32_t time = 0;
    int32_t read = 0;
    int32_t attachmentCount = 0;
    std::array<Attachment, 3> attachments{};
    bool operator==(const MailInfo&) const = default;
};

// A task's state as the task window shows it.
struct TaskProgress {
    int32_t taskId = 0;
    int32_t status = 0;
    int32_t progress = 0;
    int32_t minutesLeft = 0;  // negative when past
    bool operator==(const TaskProgress&) const = default;
};

// The header of a received mail. The attachment text is "kind:item:count" pieces separated by
// ','; at most three count, and a piece of another shape leaves its slot empty.
MailInfo MakeMailInfo(const PlayerMailEntry& entry);
// The state of a received task at nowMs (milliseconds since 1970).
TaskProgress MakeTaskProgress(const TaskEntry& entry, int64_t nowMs);

// What the lobby knows of its player's items, mails and tasks.
class CPlayerRecords {
  public:
    // Items: the count of one (0 when not owned), the ids in the order they came.
    void SetItemCount(int32_t itemId, int32_t count);
    int32_t ItemCount(int32_t itemId) const;
    const std::vector<int32_t>& ItemOrder() const { return m_itemOrder; }
    void SetItemExpiry(int32_t itemId, const std::string& text) { m_expiry[itemId] = text; }
    std::string ItemExpiry(int32_t itemId) const;

    // Mails, newest (highest id) first; a mail of a known id replaces it.
    void AddMail(const MailInfo& mail);
    void ClearAttachments(int32_t mailId);
    const std::vector<MailInfo>& Mails() const { return m_mails; }

    void SetTask(const TaskProgress& task) { m_tasks[task.taskId] = task; }
    const std::map<int32_t, TaskProgress>& Tasks() const { return m_tasks; }

  private:
    std::map<int32_t, int32_t> m_items;
    std::vector<int32_t> m_itemOrder;
    std::map<int32_t, std::string> m_expiry;
    std::vector<MailInfo> m_mails;
    std::map<int32_t, TaskProgress> m_tasks;
};
