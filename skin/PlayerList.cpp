#include "skin/PlayerList.h"

#include <utility>

#include "util/CodePage.h"
#include "util/StringUtil.h"

namespace {

struct SortEntry {
    int64_t key;
    int value;
    int first;   // atoi of text 0
    int second;  // atoi of text 2 in table mode
};

}  // namespace

std::vector<int64_t> SortPlayerRows(const PlayerRows& rows, bool tableMode, int64_t pinnedKey) {
    const size_t needed = tableMode ? 3 : 1;
    std::vector<SortEntry> entries;
    entries.reserve(rows.size());
    for (const auto& [key, item] : rows) {
        if (item.texts.size() < needed) continue;
        entries.push_back(
            {key, item.value, AtoiText(item.texts[0]), tableMode ? AtoiText(item.texts[2]) : 0});
    }
    const auto pinned = rows.find(pinnedKey);
    const bool hasPinned = pinned != rows.end();
    const int pinnedValue = hasPinned ? pinned->second.value : 0;
    auto before = [&](const SortEntry& x, const SortEntry& y) {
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
    // The exchange sort the order is defined by (the relation need not be a strict order).
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (!before(entries[i], entries[j])) std::swap(entries[i], entries[j]);
        }
    }
    std::vector<int64_t> keys;
    keys.reserve(entries.size());
    for (const SortEntry& entry : entries) keys.push_back(entry.key);
    return keys;
}

std::vector<int> ParseColumnWidths(const std::string& text) {
    std::vector<std::string> fields;
    SplitString(text, ',', fields);
    std::vector<int> widths;
    widths.reserve(fields.size());
    for (const std::string& field : fields) widths.push_back(AtoiText(field));
    return widths;
}

PlayerListLayout LayoutPlayerList(int clientWidth, int clientHeight, int columnsWidth, int rowCount,
                                  int rowHeight, int titleHeight) {
    constexpr int kBar = 14;
    PlayerListLayout layout;
    layout.contentHeight = rowCount * rowHeight + titleHeight;
    layout.contentWidth = columnsWidth;
    layout.vBar = clientHeight < layout.contentHeight;
    layout.hBar = clientWidth < layout.contentWidth;
    if (layout.hBar && !layout.vBar) layout.vBar = clientHeight - kBar < layout.contentHeight;
    if (layout.vBar && !layout.hBar) layout.hBar = clientWidth - kBar < layout.contentWidth;
    if (!layout.vBar) layout.contentHeight = clientHeight - (layout.hBar ? kBar : 0);
    if (!layout.hBar) layout.contentWidth = clientWidth - (layout.vBar ? kBar : 0);
    return layout;
}

int VipFrame(const std::string& text, int frameCount) {
    const int v = AtoiText(text);
    return v >= 0 && v < frameCount ? v : -1;
}

int StatusFrame(const std::string& text, int frameCount) {
    int s = AtoiText(text);
    if (s == 6 || s == 11) s = 4;
    return s >= 1 && s <= frameCount ? s - 1 : -1;
}

std::string ShortenPlayerName(const std::string& name) {
    if (GbkLength(name) <= 12) return name;
    return TruncateGbk(name, 10) + "…";
}
