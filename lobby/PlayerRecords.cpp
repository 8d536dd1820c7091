/*
 * Turns the lobby server's mail and task entries into the records the windows show, and keeps the
 * player's items and mails. Malformed numbers become 0 instead of failing, and looking up an
 * unknown item gives 0 or an empty text. Items keep the order of their first arrival, mails are
 * ordered by falling id.
 */
#include "lobby/PlayerRecords.h"

#include <algorithm>
#include <charconv>

#include "util/StringUtil.h"

namespace {

// A decimal field as a whole; 0 when it is not one.
int32_t Number(const std::string& field) {
    int32_t value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // The number must fill the whole field: "12" gives 12, while "12x", an empty field or a value
    // too big for 32 bits gives 0.
    return ec == std::errc() && ptr == end ? value : 0;
}

// The mask bits are tested by rank, and the first match decides: 0x01 or 0x02 gives 0 even if 0x04
// is set too, and 0x08 without 0x04 keeps 0x20 from being read.
int32_t TaskProgressValue(const TaskEntry& t) {
    if (t.mask & (0x01 | 0x02)) return 0;
    if (t.mask & 0x04) {
        // group4[0] is the group's first value, group4[4] its fifth.
        const int32_t sub = t.group4[0];
        // The server's values may be any; their sum wraps as the server's would.
        if (sub & 0x01) {
            // Adding as unsigned keeps the wrap defined; overflow of signed values would not be.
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

// The attachment text is a list split at commas, each piece having three fields split at colons.
// The first field is not kept: "1:5:10" is stored as 5 and 10.
MailInfo MakeMailInfo(const PlayerMailEntry& entry) {
    MailInfo mail;
    mail.id = entry.mailId;
    mail.title = entry.title.Str();
    mail.value3 = entry.value3;
    mail.value4 = entry.value4;
    mail.sender = entry.sender.Str();
    mail.time = entry.value6;
    mail.read = entry.value5;
    std::vector<std::string> pieces;
    const int count = SplitString(entry.attachment.Str(), ',', pieces);
    // No more than three pieces are taken, which also bounds the index into attachments below.
    mail.attachmentCount = std::min(count, 3);
    std::vector<std::string> fields;
    for (int i = 0; i < mail.attachmentCount; ++i) {
        // A piece without exactly three fields leaves its slot at the default but still counts, so
        // later attachments keep their positions.
        if (SplitString(pieces[static_cast<size_t>(i)], ':', fields) != 3) continue;
        mail.attachments[static_cast<size_t>(i)] = {Number(fields[1]), Number(fields[2])};
    }
    return mail;
}

// base[4] is an end time in seconds, while nowMs is in milliseconds. With 90 seconds left
// minutesLeft is 1; from 59 seconds before the end to 59 after it, it is 0.
TaskProgress MakeTaskProgress(const TaskEntry& entry, int64_t nowMs) {
    TaskProgress task;
    task.taskId = entry.base[2];
    // Status 4 is shown as 2; other values pass unchanged.
    task.status = entry.base[5] == 4 ? 2 : entry.base[5];
    // Truncated toward zero, as the division of C++ does.
    task.minutesLeft =
        static_cast<int32_t>((static_cast<int64_t>(entry.base[4]) - nowMs / 1000) / 60);
    task.progress = TaskProgressValue(entry);
    return task;
}

void CPlayerRecords::SetItemCount(int32_t itemId, int32_t count) {
    // The id joins the order only when it is new. An item whose count falls to 0 stays listed in
    // its place.
    if (m_items.find(itemId) == m_items.end()) m_itemOrder.push_back(itemId);
    m_items[itemId] = count;
}

int32_t CPlayerRecords::ItemCount(int32_t itemId) const {
    const auto it = m_items.find(itemId);
    return it == m_items.end() ? 0 : it->second;
}

std::string CPlayerRecords::ItemExpiry(int32_t itemId) const {
    const auto it = m_expiry.find(itemId);
    return it == m_expiry.end() ? std::string() : it->second;
}

// A mail with a known id replaces the old record, so a mail sent again is not listed twice.
// Sorting after each change puts the highest id first.
void CPlayerRecords::AddMail(const MailInfo& mail) {
    const auto same = std::find_if(m_mails.begin(), m_mails.end(),
                                   [&](const MailInfo& m) { return m.id == mail.id; });
    if (same != m_mails.end()) {
        *same = mail;
    } else {
        m_mails.push_back(mail);
    }
    std::stable_sort(m_mails.begin(), m_mails.end(),
                     [](const MailInfo& a, const MailInfo& b) { return a.id > b.id; });
}

void CPlayerRecords::ClearAttachments(int32_t mailId) {
    for (MailInfo& mail : m_mails) {
        if (mail.id != mailId) continue;
        mail.attachmentCount = 0;
        mail.attachments = {};
    }
}
