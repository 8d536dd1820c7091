/*
 * Keeps a short list of logins in memory, most recent first, and mirrors it to an INI file. Load
 * fills the slots and passes each stored digest through ReadStoredDigest; Save and Remove rebuild
 * the array and leave the file to Write, which turns each digest into its StoredForm. The lookups
 * read memory alone, so they find nothing until Load has run. Load must also come before the first
 * Save or Remove, since Write puts all slots over the stored ones.
 */
#include "account/AccountStore.h"

#include <vector>

#include "base/LogThread.h"
#include "data/IniWriter.h"
#include "platform/Protect.h"
#include "util/SkinIni.h"

namespace {

constexpr char kSection[] = "user";
constexpr size_t kClearDigestLength = 32;

// The two keys of a slot; the reader and the writer walk the same names.
struct SlotKeys {
    std::string account;
    std::string digest;
};
SlotKeys KeysOf(int slot) {
    const std::string n = std::to_string(slot);
    return {"username" + n, "password" + n};
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsClearDigest(std::string_view value) {
    if (value.size() != kClearDigestLength) return false;
    for (const char c : value) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

// An account name that would break its line of the file, or that names nobody.
bool CanBeAccount(std::string_view account) {
    // The explicit length 3 keeps the NUL in the searched set; a view made from the bare literal
    // would end before it.
    return !account.empty() &&
           account.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

CAccountStore::CAccountStore(std::string path) : m_path(std::move(path)) {}

void CAccountStore::Load() {
    for (int i = 0; i < kSlots; ++i) {
        const SlotKeys keys = KeysOf(i);
        RememberedAccount& slot = m_slots[static_cast<size_t>(i)];
        slot.account = IniReadString(kSection, keys.account, m_path);
        // A value that does not open leaves the account in its slot with an empty digest:
        // FindPrefix still finds it, FindWithDigest passes it over.
        slot.passwordDigest = ReadStoredDigest(IniReadString(kSection, keys.digest, m_path));
    }
}

std::string CAccountStore::ReadStoredDigest(std::string_view value) {
    if (value.empty()) return {};
    if (IsClearDigest(value)) return std::string(value);
    std::string digest;
    if (Platform::Unprotect(value, Platform::ProtectForm::Hex, digest) !=
        Platform::UnprotectResult::Opened) {
        return {};
    }
    return digest;
}

std::string CAccountStore::StoredForm(const std::string& digest) {
    if (digest.empty()) return {};
    // When protecting fails, the digest key is written empty while the slot in memory keeps its
    // digest until the next Load.
    return Platform::Protect(digest, Platform::ProtectForm::Hex).value_or(std::string());
}

bool CAccountStore::Save(const std::string& account, const std::string& digest) {
    if (!CanBeAccount(account)) {
        LogFormat(LOG_WARN, "CAccountStore::Save: not an account name, nothing remembered");
        return false;
    }
    // Built apart from m_slots because the loop below still reads the old order. With A, B, C
    // remembered, saving C gives C, A, B.
    Slots next;
    next[0] = {account, digest};
    size_t filled = 1;
    for (const RememberedAccount& old : m_slots) {
        // Tested before the copy, so filled never runs past the array; with five other accounts
        // remembered, the last one falls out here.
        if (filled == next.size()) break;
        if (old.account.empty() || old.account == account) continue;
        next[filled++] = old;
    }
    m_slots = next;
    return Write();
}

bool CAccountStore::Remove(const std::string& account) {
    for (RememberedAccount& slot : m_slots) {
        if (slot.account == account) {
            slot = RememberedAccount{};
            break;
        }
    }
    // Gaps that Load took from empty keys close here too. Removing B from A, B, C leaves A, C and
    // three blank slots.
    Slots compacted;
    size_t filled = 0;
    for (const RememberedAccount& slot : m_slots) {
        if (!slot.account.empty()) compacted[filled++] = slot;
    }
    m_slots = compacted;
    return Write();
}

int CAccountStore::FindPrefix(std::string_view text) const {
    for (int i = 0; i < kSlots; ++i) {
        const std::string& account = m_slots[static_cast<size_t>(i)].account;
        // An empty text is a prefix of every name, so it finds the first filled slot.
        if (!account.empty() && account.starts_with(text)) return i;
    }
    return -1;
}

int CAccountStore::FindWithDigest(std::string_view account) const {
    for (int i = 0; i < kSlots; ++i) {
        const RememberedAccount& slot = m_slots[static_cast<size_t>(i)];
        if (slot.account == account && !slot.passwordDigest.empty()) return i;
    }
    return -1;
}

bool CAccountStore::Write() const {
    // Names first, then digests: the order in which a new set.lock lists them.
    std::vector<IniEntry> entries;
    entries.reserve(2 * kSlots);
    // Free slots are written as empty values too; skipping them would leave a removed account's
    // old keys in the file for the next Load.
    for (int i = 0; i < kSlots; ++i) {
        entries.push_back({kSection, KeysOf(i).account, m_slots[static_cast<size_t>(i)].account});
    }
    for (int i = 0; i < kSlots; ++i) {
        entries.push_back({kSection, KeysOf(i).digest,
                           StoredForm(m_slots[static_cast<size_t>(i)].passwordDigest)});
    }
    return WriteIniEntries(m_path, entries);
}
