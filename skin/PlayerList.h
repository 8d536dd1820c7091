// The rules of the player list (CPlayerListWnd) that need no window: its skin record, its rows,
// the order of the rows with the pinned row first, the layout of content and scroll bars, and
// what a row's cells show. Free of shared state.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/Color.h"
#include "util/Rect.h"

class QFont;

// The look of a list, passed by value to Init and SetSkin.
struct PlayerListSkin {
    bool tableMode = false;  // the sort rule, the texts a row needs and the name column
    COLORREF normalBkg = 0;
    COLORREF hoverBkg = 0;
    COLORREF selectedBkg = 0;
    const QFont* font = nullptr;  // from the font cache
    COLORREF textColor = 0;
    COLORREF vipTextColor = 0;
    std::string columnWidths;  // "15,22,81,..." in pixels; their count is the column count
    std::string titleImage;
    std::string statusImage;
    std::string vipImage;
    std::string scrollImage;
    int rowHeight = 20;
    int statusFrames = 0;
    int vipFrames = 0;
};

// Where a shown row stands in the list's order: ascending by group, then by number, and among
// equals the greater key first. Keys are unique, so no two places are equal.
struct PlayerRowPlace {
    int group = 0;  // 0 the pinned row; table mode: 1 the pinned row's value, else 2
    int64_t number = 0;
    int64_t key = 0;
    bool operator<(const PlayerRowPlace& o) const {
        if (group != o.group) return group < o.group;
        if (number != o.number) return number < o.number;
        return key > o.key;
    }
    bool operator==(const PlayerRowPlace&) const = default;
};

// One row: the owner's grouping value (such as a table number) and one text a column.
struct PlayerListItem {
    int value = 0;
    std::vector<std::string> texts;
    // Its place in the list's order since it was last laid out; none when it is not shown.
    std::optional<PlayerRowPlace> place;
};

using PlayerRows = std::map<int64_t, PlayerListItem>;

// What a row's place depends on besides the row: the mode and the pinned row, whose value (table
// mode) makes a group of its own. Every place changes with it.
struct PlayerSortRule {
    bool tableMode = false;
    int64_t pinnedKey = 0;
    bool hasPinned = false;  // the pinned key is in the list
    int pinnedValue = 0;
    static PlayerSortRule For(const PlayerRows& rows, bool tableMode, int64_t pinnedKey);
    // None for a row with too few texts to be shown (table mode: 3, else 1).
    std::optional<PlayerRowPlace> PlaceOf(int64_t key, const PlayerListItem& item) const;
    bool operator==(const PlayerSortRule&) const = default;
};

// The keys of the rows that are shown, in the list's order: the pinned row first; in table mode
// the rows with the pinned row's value, then the rest, each group ascending by the number in
// text 2; otherwise descending by the number in text 0. Without the pinned row in the list no
// value is preferred. Rows that tie keep the order of the exchange sort the list was once
// defined by, which is the order of descending key.
std::vector<int64_t> SortPlayerRows(const PlayerRows& rows, bool tableMode, int64_t pinnedKey);

// The widths of the columns: atoi of each comma-separated field ("" and "x" count 0).
std::vector<int> ParseColumnWidths(const std::string& text);

// Content size and bars of one layout.
struct PlayerListLayout {
    int contentWidth = 0;
    int contentHeight = 0;
    bool hBar = false;
    bool vBar = false;
};
// The layout for a client size: the bars the content needs (each bar's 14-pixel strip can make
// the other needed), and content that fills at least the visible area. The width is taken from
// the columns every time, so a list widened and narrowed again scrolls no empty background.
PlayerListLayout LayoutPlayerList(int clientWidth, int clientHeight, int columnsWidth, int rowCount,
                                  int rowHeight, int titleHeight);

// The frame of a VIP icon strip a row's text 0 shows; -1 for none (outside the strip).
int VipFrame(const std::string& text, int frameCount);
// The frame of a status strip for a row's text 1 (6 and 11 show as 4); -1 for none.
int StatusFrame(const std::string& text, int frameCount);
// The name column's text: longer than 12 GBK bytes becomes its first 10 (whole characters)
// and "…".
std::string ShortenPlayerName(const std::string& name);
