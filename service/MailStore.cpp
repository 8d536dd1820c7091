#include "service/MailStore.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "base/LogThread.h"
#include "data/SafeFileName.h"
#include "platform/OffThread.h"
#include "util/CodePage.h"
#include "util/FileBytes.h"
#include "util/Path.h"
#include "util/ReplacingFile.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

constexpr char kSection[] = "mail";
constexpr char kKey[] = "mails";

// A whole decimal id ("-3" included); nothing for any other field.
std::optional<int> ParseId(const std::string& field) {
    int id = 0;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, id);
    if (field.empty() || error != std::errc() || at != end) return std::nullopt;
    return id;
}

// The list's order: greatest id first.
bool GreaterId(const MailEntry& entry, int id) { return entry.header.id > id; }

void RemoveIfThere(const std::string& path) {
    if (!path.empty()) std::remove(path.c_str());
}

}  // namespace

std::string CMailStore::IndexPath() const {
    return m_folder.empty() ? std::string() : m_folder + "mail.ini";
}

std::string CMailStore::HeaderPath(int id) const {
    return m_folder.empty() ? std::string() : m_folder + std::to_string(id) + ".mail";
}

std::string CMailStore::BodyPath(int id) const {
    return m_folder.empty() ? std::string() : m_folder + std::to_string(id) + ".html";
}

void CMailStore::LoadMailStore(const std::string& programDir, const std::string& account) {
    // A second login starts from an empty list: the last account's mails are not this one's.
    m_mails.clear();
    m_folder.clear();
    const std::string name = SafeFileName(account);
    if (name.empty()) return;
    // One level: mail/ comes with the program.
    m_folder = programDir + "mail/" + name + "/";
    ::mkdir(m_folder.c_str(), 0755);
    const std::string index = IndexPath();
    if (!FileExists(index)) SaveMailIndex();
    // The whole value, however many ids it holds.
    std::string ids;
    ReadProfileString(kSection, kKey, index, static_cast<size_t>(-1), ids);
    std::vector<std::string> fields;
    SplitString(ids, ',', fields);
    for (const std::string& field : fields) {
        const std::optional<int> id = ParseId(field);
        if (!id) continue;
        std::string bytes;
        if (!ReadFileBytes(HeaderPath(*id), bytes)) continue;
        MailInfo header;
        if (!DecodeMailInfo(bytes, header)) {
            LogFormat(LOG_WARN, "CMailWnd::LoadMailStore %d.mail is %zu bytes: skipped", *id,
                      bytes.size());
            continue;
        }
        AddMail(std::move(header));
    }
}

size_t CMailStore::AddMail(MailInfo header) {
    header.param1 = 0;
    header.param2 = 0;
    header.title = TruncateGbk(header.title, static_cast<int>(MailInfo::kTitleWidth - 1));
    header.sender = TruncateGbk(header.sender, static_cast<int>(MailInfo::kSenderWidth - 1));
    ClampItems(header);
    // The list stays sorted, so the entry's place is found, not the whole list sorted again.
    const int id = header.id;
    MailEntry entry;
    entry.header = std::move(header);
    auto at = std::lower_bound(m_mails.begin(), m_mails.end(), id, GreaterId);
    if (at != m_mails.end() && at->header.id == id) {
        *at = std::move(entry);
    } else {
        at = m_mails.insert(at, std::move(entry));
    }
    return static_cast<size_t>(at - m_mails.begin());
}

namespace {

std::string_view HeaderBytes(const MailBytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string BodyBytes(const std::string& body) {
    return CutGbkBytes(Utf8ToAnsi(body), CMailStore::kMaxBodyBytes);
}

}  // namespace

bool CMailStore::OnDisk(std::function<bool()> work) const {
    m_disk.push_back(std::move(work));
    // Asked for while earlier work is flushed: it runs after it, before the first caller returns.
    if (m_diskBusy) return true;
    m_diskBusy = true;
    std::optional<bool> own;  // the first work is this caller's
    while (!m_disk.empty()) {
        std::function<bool()> next = std::move(m_disk.front());
        m_disk.pop_front();
        // Without an application there are no events to go on with meanwhile.
        const bool ok = QCoreApplication::instance() != nullptr
                            ? Platform::RunOffThreadFor<bool>(next)
                            : next();
        if (!own) own = ok;
    }
    m_diskBusy = false;
    return *own;
}

bool CMailStore::WriteMailHeader(const MailInfo& header) const {
    if (m_folder.empty()) return false;
    return OnDisk(
        [path = HeaderPath(header.id), bytes = std::string(HeaderBytes(EncodeMailInfo(header)))] {
            return ReplaceFileContents(path, bytes);
        });
}

bool CMailStore::WriteMailBody(int id, const std::string& body) const {
    if (m_folder.empty()) return false;
    return OnDisk([path = BodyPath(id), bytes = BodyBytes(body)] {
        return ReplaceFileContents(path, bytes);
    });
}

std::string CMailStore::IndexText() const {
    std::string ids;
    for (const MailEntry& entry : m_mails) {
        if (!ids.empty()) ids += ',';
        ids += std::to_string(entry.header.id);
    }
    // The index is the store's own file, written whole: whatever a damaged one held, the next
    // load reads exactly this list.
    return std::string("[") + kSection + "]\r\n" + kKey + "=" + ids + "\r\n";
}

bool CMailStore::SaveMailIndex() const {
    if (m_folder.empty()) return false;
    return OnDisk(
        [path = IndexPath(), text = IndexText()] { return ReplaceFileContents(path, text); });
}

bool CMailStore::StoreMails(const std::vector<ReceivedMail>& mails) {
    for (const ReceivedMail& mail : mails) AddMail(mail.header);
    if (m_folder.empty()) return false;
    // The bytes as they stand now; the files are made and flushed off this thread.
    auto files = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    // A mail that arrives twice in one batch ends as its last copy, as one at a time would.
    for (const ReceivedMail& mail : mails) {
        files->emplace_back(BodyPath(mail.header.id), BodyBytes(mail.body));
        files->emplace_back(HeaderPath(mail.header.id),
                            std::string(HeaderBytes(EncodeMailInfo(mail.header))));
    }
    files->emplace_back(IndexPath(), IndexText());
    return OnDisk([files, hook = m_batchHook] {
        CReplacingFiles batch;
        batch.SetStepHook(hook);
        for (const auto& [path, bytes] : *files) batch.Add(path, bytes);
        return batch.Commit();
    });
}

bool CMailStore::RemoveMail(int id) {
    const int at = Find(id);
    if (at < 0) return false;
    DeleteBodyFile(id);
    DeleteHeaderFile(id);
    m_mails.erase(m_mails.begin() + at);
    return true;
}

void CMailStore::DeleteBodyFile(int id) const {
    OnDisk([path = BodyPath(id)] {
        RemoveIfThere(path);
        return true;
    });
}

void CMailStore::DeleteHeaderFile(int id) const {
    OnDisk([path = HeaderPath(id)] {
        RemoveIfThere(path);
        return true;
    });
}

bool CMailStore::MarkRead(int id) {
    const int at = Find(id);
    if (at < 0) return false;
    MailInfo& header = m_mails[static_cast<size_t>(at)].header;
    if (header.read != 0) return false;
    header.read = 1;
    WriteMailHeader(header);
    return true;
}

bool CMailStore::ClearAttachments(int id) {
    const int at = Find(id);
    if (at < 0) return false;
    MailInfo& header = m_mails[static_cast<size_t>(at)].header;
    header.items = {};
    header.itemCount = 0;
    WriteMailHeader(header);
    return true;
}

int CMailStore::Find(int id) const {
    const auto at = std::lower_bound(m_mails.begin(), m_mails.end(), id, GreaterId);
    if (at == m_mails.end() || at->header.id != id) return -1;
    return static_cast<int>(at - m_mails.begin());
}

int CMailStore::UnreadCount() const {
    return static_cast<int>(std::count_if(m_mails.begin(), m_mails.end(),
                                          [](const MailEntry& e) { return e.header.read == 0; }));
}
