// The player list's order as the list was first defined: an exchange sort with its own relation
// (which is not a strict order), written from that definition. The tests compare the list's
// order against it, and the benchmark the list's placing of one row against it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "skin/PlayerList.h"
#include "util/StringUtil.h"

namespace SkinTest {

inline std::vector<int64_t> ExchangeSortPlayerRows(const PlayerRows& rows, bool tableMode,
                                                   int64_t pinnedKey) {
    struct Entry {
        int64_t key;
        int value;
        int first;   // atoi of text 0
        int second;  // atoi of text 2 in table mode
    };
    const size_t needed = tableMode ? 3 : 1;
    std::vector<Entry> entries;
    for (const auto& [key, item] : rows) {
        if (item.texts.size() < needed) continue;
        entries.push_back(
            {key, item.value, AtoiText(item.texts[0]), tableMode ? AtoiText(item.texts[2]) : 0});
    }
    const auto pinned = rows.find(pinnedKey);
    const bool hasPinned = pinned != rows.end();
    const int pinnedValue = hasPinned ? pinned->second.value : 0;
    auto before = [&](const Entry& x, const Entry& y) {
        if (x.key == pinnedKey) return true;
        if (y.key == pinnedKey) return false;
        if (!tableMode) return x.first > y.first;
        if (x.value == y.value) return x.second < y.second;
        if (hasPinned) {
            if (x.value == pinnedValue) return true;
            if (y.value == pinnedValue) return false;
        }
        return x.second < y.second;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (!before(entries[i], entries[j])) std::swap(entries[i], entries[j]);
        }
    }
    std::vector<int64_t> keys;
    for (const Entry& entry : entries) keys.push_back(entry.key);
    return keys;
}

}  // namespace SkinTest
