/*
 * Keeps a list of entries that several threads may add to, copy and wait on, and turns entries
 * into text lines and back. FormatJournalLine parts server, connection, id, name and key=value
 * fields by single blanks, with Escape hiding blanks inside them, and ParseJournalLine reads such
 * a line again. CJournal guards its entries and its file with m_mutex, and Add wakes the threads
 * waiting in WaitForIndex. Entries are appended and not removed here, so an index stays good
 * between calls.
 */
#include "testing/peer/Journal.h"

#include <charconv>

#include "util/Md5.h"

namespace Peer {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes from 0x80 up pass, so UTF-8 text stays as it is. The parameter is unsigned because a
// signed char would make those bytes negative and fail the first test. A % is not plain because it
// opens an escape.
bool Plain(unsigned char c) { return c > 0x20 && c != 0x7F && c != '%'; }

void Escape(std::string& out, std::string_view value) {
    for (unsigned char c : value) {
        if (Plain(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            // The high four bits pick the first digit and the low four the second, so a blank
            // (0x20) becomes %20 and a % becomes %25.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Capitals only, as Escape writes them; %2f is refused.
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: in a text of just %2, 0 + 2 reaches the size of 2 and the
        // text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// Names (servers, message names, keys) are plain words.
bool Word(std::string_view text) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        // An = would end a key early, and words checked here are not unescaped on reading, so an
        // escape in them is refused too.
        if (!Plain(c) || c == '=') return false;
    }
    return true;
}

std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text fails through ec, and 12x through the test of end.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The first field wins when a key was added twice. A missing key and an empty value both give an
// empty string; Has tells them apart.
std::string JournalEntry::Field(std::string_view key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) return v;
    }
    return {};
}

bool JournalEntry::Has(std::string_view key) const {
    for (const auto& field : fields) {
        if (field.first == key) return true;
    }
    return false;
}

JournalEntry& JournalEntry::Add(std::string key, std::string value) {
    fields.emplace_back(std::move(key), std::move(value));
    return *this;
}

JournalEntry& JournalEntry::Add(std::string key, long long value) {
    return Add(std::move(key), std::to_string(value));
}

std::string JournalHex(std::string_view bytes) {
    // BytesToHex writes into the string's own storage, so it gets its full length first, two
    // digits for each byte.
    std::string out(2 * bytes.size(), '\0');
    BytesToHex(out.data(), reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<int>(bytes.size()));
    return out;
}

std::string FormatJournalLine(const JournalEntry& entry) {
    std::string line;
    Escape(line, entry.server);
    line += ' ';
    line += std::to_string(entry.conn);
    line += ' ';
    line += std::to_string(entry.id);
    line += ' ';
    Escape(line, entry.name);
    for (const auto& [key, value] : entry.fields) {
        line += ' ';
        Escape(line, key);
        line += '=';
        Escape(line, value);
    }
    return line;
}

std::optional<JournalEntry> ParseJournalLine(std::string_view line) {
    std::vector<std::string_view> words;
    size_t start = 0;
    // Each blank ends a word, so two in a row, or one at the end, give an empty word that the
    // later tests refuse. The <= is what lets an empty word at the very end be seen.
    while (start <= line.size()) {
        const size_t blank = line.find(' ', start);
        const size_t end = blank == std::string_view::npos ? line.size() : blank;
        words.push_back(line.substr(start, end - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    if (words.size() < 4 || !Word(words[0]) || !Word(words[3])) return std::nullopt;
    JournalEntry entry;
    entry.server = std::string(words[0]);
    entry.name = std::string(words[3]);
    const auto conn = Number(words[1]);
    const auto id = Number(words[2]);
    if (!conn || !id) return std::nullopt;
    entry.conn = *conn;
    entry.id = *id;
    for (size_t i = 4; i < words.size(); ++i) {
        // The first = splits the word, so line=a=b has the key line and the value a=b. A word such
        // as key= is a field with an empty value.
        const size_t equals = words[i].find('=');
        if (equals == std::string_view::npos || !Word(words[i].substr(0, equals))) {
            return std::nullopt;
        }
        auto value = Unescape(words[i].substr(equals + 1));
        if (!value) return std::nullopt;
        entry.fields.emplace_back(std::string(words[i].substr(0, equals)), std::move(*value));
    }
    return entry;
}

std::vector<JournalEntry> ParseJournal(std::string_view text, int* skipped) {
    std::vector<JournalEntry> entries;
    int bad = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are passed over without counting as skipped.
        if (!line.empty()) {
            if (auto entry = ParseJournalLine(line)) {
                entries.push_back(std::move(*entry));
            } else {
                ++bad;
            }
        }
        // Without a last newline end is the size of the text, and this step goes past it and ends
        // the loop.
        start = end + 1;
    }
    if (skipped) *skipped = bad;
    return entries;
}

namespace {

void WriteLine(std::FILE* file, const JournalEntry& entry) {
    const std::string line = FormatJournalLine(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    // Flushed for each entry, so that a reader of the file sees it while the program still runs.
    std::fflush(file);
}

}  // namespace

void CJournal::SetFile(std::FILE* file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = file;
    if (m_file) {
        // Earlier entries are written under the same lock that Add takes, so no new entry can slip
        // in between them.
        for (const JournalEntry& entry : m_entries) WriteLine(m_file, entry);
    }
}

void CJournal::Add(JournalEntry entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Comes before the move into m_entries, which may leave entry empty.
    if (m_file) WriteLine(m_file, entry);
    m_entries.push_back(std::move(entry));
    m_added.notify_all();
}

std::vector<JournalEntry> CJournal::Entries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

size_t CJournal::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

long CJournal::WaitForIndex(const Match& match, std::chrono::milliseconds limit,
                            size_t from) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    long found = -1;
    // Lives outside the predicate so that a wake tests only new entries: from 3 with five entries,
    // 3 and 4 are tested first and 5 once it is added.
    size_t next = from;
    // The predicate runs before the first wait, so an entry already there is found at once. match
    // is called with the mutex held and must not call this journal, as one thread cannot lock a
    // std::mutex twice.
    m_added.wait_for(lock, limit, [&] {
        for (; next < m_entries.size(); ++next) {
            if (match(m_entries[next])) {
                found = static_cast<long>(next);
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<JournalEntry> CJournal::WaitFor(const Match& match, std::chrono::milliseconds limit,
                                              size_t from) const {
    const long index = WaitForIndex(match, limit, from);
    if (index < 0) return std::nullopt;
    // WaitForIndex has released the mutex by now, so it is taken again for the copy.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries[static_cast<size_t>(index)];
}

CJournal::Match Received(std::string server, int id) {
    // The predicate owns its copy of the server name and can outlive the caller's string.
    // Connection and message name play no part in the match.
    return [server = std::move(server), id](const JournalEntry& e) {
        return e.server == server && e.id == id;
    };
}

}  // namespace Peer
