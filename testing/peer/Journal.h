// Peer::CJournal: what the local platform received, one entry per message, HTTP request and
// connection event, in arrival order. Tests read it in memory or, when the platform runs as its
// own process, from the lines it writes (ParseJournalLine reads them back).
//
// A line is "<server> <connection> <id> <NAME> key=value ...": server is config, auth, lobby,
// signup, game or platform; values are UTF-8 with the bytes up to the blank, DEL and '%' written
// as %XX. Digests, passwords and tokens appear only as ok or bad (hidden where the platform has
// nothing to compare them with).
//
//   game 0 13080 MSGPLAYERCHANGESEAT roomid=1001 ... totable=0 toseat=2 password=ok
//   config 3 0 GET path=/svr.ini status=200
//   lobby 1 0 MALFORMED reason=frame%20body%20length%20-1
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Peer {

struct JournalEntry {
    std::string server;
    int conn = 0;
    int id = 0;
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of a field; "" when absent.
    std::string Field(std::string_view key) const;
    bool Has(std::string_view key) const;
    JournalEntry& Add(std::string key, std::string value);
    JournalEntry& Add(std::string key, long long value);
    bool operator==(const JournalEntry&) const = default;
};

std::string FormatJournalLine(const JournalEntry& entry);
// A raw block as a journal value: upper-case hexadecimal, two digits a byte.
std::string JournalHex(std::string_view bytes);
// One line (without its line end); nullopt when it is not a journal line.
std::optional<JournalEntry> ParseJournalLine(std::string_view line);
// Every journal line of a text; lines that are not journal lines are skipped and counted.
std::vector<JournalEntry> ParseJournal(std::string_view text, int* skipped = nullptr);

// Thread safe: entries are added on the platform's threads and read on any other.
class CJournal {
  public:
    using Match = std::function<bool(const JournalEntry&)>;

    // Writes every entry so far to file as lines, and each later one as it comes, flushed at
    // once (not owned; null stops the writing).
    void SetFile(std::FILE* file);
    void Add(JournalEntry entry);

    std::vector<JournalEntry> Entries() const;
    size_t Count() const;
    // The first entry at position from or later that matches, waiting at most limit for it.
    std::optional<JournalEntry> WaitFor(const Match& match, std::chrono::milliseconds limit,
                                        size_t from = 0) const;
    // The position of that entry, or -1.
    long WaitForIndex(const Match& match, std::chrono::milliseconds limit, size_t from = 0) const;

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<JournalEntry> m_entries;
    std::FILE* m_file = nullptr;
};

// Matches an entry by server and message id.
CJournal::Match Received(std::string server, int id);

}  // namespace Peer
