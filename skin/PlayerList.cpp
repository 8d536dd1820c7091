/*
 * Works out the order, geometry and cell contents of the player list from plain arguments. A
 * PlayerSortRule is first built from the whole set of rows, then PlaceOf turns single rows into
 * sortable places, so a caller can keep the rule and place one changed row without sorting the
 * rest. SortPlayerRows runs both steps over the whole map. The remaining functions turn texts and
 * sizes into column widths, scroll bars, frame indexes and a shortened name.
 */
#include "skin/PlayerList.h"

#include <algorithm>

#include "util/CodePage.h"
#include "util/StringUtil.h"

PlayerSortRule PlayerSortRule::For(const PlayerRows& rows, bool tableMode, int64_t pinnedKey) {
    PlayerSortRule rule;
    rule.tableMode = tableMode;
    rule.pinnedKey = pinnedKey;
    const auto pinned = rows.find(pinnedKey);
    rule.hasPinned = pinned != rows.end();
    // Outside table mode the pinned row's value changes no place.
    rule.pinnedValue = rule.hasPinned && tableMode ? pinned->second.value : 0;
    return rule;
}

std::optional<PlayerRowPlace> PlayerSortRule::PlaceOf(int64_t key,
                                                      const PlayerListItem& item) const {
    // This check guards the reads of texts[2] and texts[0] below.
    if (item.texts.size() < (tableMode ? 3u : 1u)) return std::nullopt;
    PlayerRowPlace place;
    place.key = key;
    if (key == pinnedKey) {
        place.group = 0;
    } else if (tableMode) {
        place.group = hasPinned && item.value == pinnedValue ? 1 : 2;
    } else {
        place.group = 1;
    }
    // Descending by text 0 is ascending by its negation, in 64 bits so that INT_MIN has one.
    place.number = tableMode ? AtoiText(item.texts[2]) : -int64_t{AtoiText(item.texts[0])};
    return place;
}

std::vector<int64_t> SortPlayerRows(const PlayerRows& rows, bool tableMode, int64_t pinnedKey) {
    const PlayerSortRule rule = PlayerSortRule::For(rows, tableMode, pinnedKey);
    std::vector<PlayerRowPlace> places;
    places.reserve(rows.size());
    for (const auto& [key, item] : rows) {
        if (const auto place = rule.PlaceOf(key, item)) places.push_back(*place);
    }
    std::sort(places.begin(), places.end());
    std::vector<int64_t> keys;
    keys.reserve(places.size());
    for (const PlayerRowPlace& place : places) keys.push_back(place.key);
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
    // One bar's strip can force the other: a client of 200 by 100 with content of 190 by 110 needs
    // vBar, and the 186 pixels left are narrower than 190, so hBar follows.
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

// Frames are counted from 1 here, unlike in VipFrame: with 4 frames "1" gives 0, "6" becomes 4 and
// gives 3, and "0" gives -1.
int StatusFrame(const std::string& text, int frameCount) {
    int s = AtoiText(text);
    if (s == 6 || s == 11) s = 4;
    return s >= 1 && s <= frameCount ? s - 1 : -1;
}

// Seven two-byte characters make 14 bytes and are cut to five plus the ellipsis; six make 12 and
// stay whole.
std::string ShortenPlayerName(const std::string& name) {
    if (GbkLength(name) <= 12) return name;
    return TruncateGbk(name, 10) + "…";
}
