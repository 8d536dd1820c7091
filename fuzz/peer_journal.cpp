// The local platform's journal reader on arbitrary text: a line it takes formats back to a line
// that reads to the same entry, and nothing reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/peer/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int skipped = 0;
    for (const Peer::JournalEntry& entry : Peer::ParseJournal(text, &skipped)) {
        const std::string line = Peer::FormatJournalLine(entry);
        if (line.find('\n') != std::string::npos) std::abort();
        const auto again = Peer::ParseJournalLine(line);
        if (!again || !(*again == entry)) std::abort();
    }
    if (skipped < 0) std::abort();
    return 0;
}
