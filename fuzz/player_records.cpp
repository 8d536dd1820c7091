// A mail's attachment text and a task's values come from the lobby server: the records made of
// them must take any bytes and stay within their slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lobby/PlayerRecords.h"
#include "util/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TaskEntry task{};
    const size_t taskBytes = std::min(size, sizeof task);
    std::memcpy(&task, data, taskBytes);
    int64_t now = 0;
    if (size >= taskBytes + sizeof now) std::memcpy(&now, data + taskBytes, sizeof now);
    const TaskProgress progress = MakeTaskProgress(task, now);
    if (progress.taskId != task.base[2]) std::abort();
    if (progress.status == 4) std::abort();

    PlayerMailEntry mail{};
    const std::string raw(reinterpret_cast<const char*>(data), size);
    mail.attachment = AnsiToUtf8(raw);  // as off the wire
    const MailInfo info = MakeMailInfo(mail);
    if (info.attachmentCount < 0 || info.attachmentCount > 3) std::abort();
    for (int i = info.attachmentCount; i < 3; ++i) {
        if (!(info.attachments[static_cast<size_t>(i)] == MailInfo::Attachment{})) std::abort();
    }
    CPlayerRecords records;
    records.AddMail(info);
    records.ClearAttachments(info.id);
    if (records.Mails().size() != 1 || records.Mails()[0].attachmentCount != 0) std::abort();
    return 0;
}
