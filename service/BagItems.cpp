/*
 * Holds the bag's data and geometry: what is owned and in which order, where the cells lie, and
 * what the item tip says and where it goes. CBagItems keeps each id at most once in m_order;
 * SetProp and AddProp append new ids, and SubProp removes an id once its count is used up, though
 * the record in m_counts stays at 0. CBagGrid knows nothing of items, so a valid cell may have no
 * item and callers must check both. BagTipItems lays the texts out from top to bottom in the tip's
 * own coordinates.
 */
#include "service/BagItems.h"

#include <algorithm>
#include <limits>

#include "base/LogThread.h"
#include "service/ShopRules.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/MapFind.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

constexpr char kTipNameFont[] = "宋体,14,1";
constexpr char kTipTextFont[] = "宋体,12,0";

TipTextItem TipText(const std::string& text, const char* font, COLORREF colour, Rect rect,
                    unsigned format = 0) {
    TipTextItem item;
    item.text = text;
    item.font = GetFont(font);
    item.colour = colour;
    item.format = format;
    item.rect = rect;
    return item;
}

}  // namespace

namespace {

// Counts come from the game server: a negative one is no count.
bool RefusedCount(const char* what, int id, int count) {
    // Zero passes, so SetProp with 0 still gives a new item a slot.
    if (count >= 0) return false;
    LogFormat(LOG_ERROR, "CBagDlg::%s 道具数量不合法 id = %d, num = %d", what, id, count);
    return true;
}

}  // namespace

void CBagItems::SetProp(int id, int count) {
    if (RefusedCount("SetProp", id, count)) return;
    // A known id keeps its slot; only a new one, or one that SubProp took out, goes to the end.
    if (std::find(m_order.begin(), m_order.end(), id) == m_order.end()) m_order.push_back(id);
    m_counts[id] = count;
}

void CBagItems::AddProp(int id, int count) {
    if (RefusedCount("AddProp", id, count)) return;
    if (std::find(m_order.begin(), m_order.end(), id) == m_order.end()) m_order.push_back(id);
    // A used-up item still has its record at 0, so it takes the summing branch and 0 + 5 gives 5.
    // Near the limit, 2147483600 + 100 is held at 2147483647.
    auto it = m_counts.find(id);
    if (it == m_counts.end()) {
        m_counts[id] = count;
    } else {
        // Summed in 64 bits and held at the largest count: a sum never wraps to a lack.
        it->second = static_cast<int32_t>(
            std::min<int64_t>(int64_t{it->second} + count, std::numeric_limits<int32_t>::max()));
    }
}

void CBagItems::SubProp(int id, int count) {
    if (RefusedCount("SubProp", id, count)) return;
    // The order is searched first, so an item already used up is reported as not found although
    // its count record still exists.
    const auto shown = std::find(m_order.begin(), m_order.end(), id);
    if (shown == m_order.end()) {
        LogFormat(LOG_ERROR, "CBagDlg::SubProp 没有找到对应的道具 id = %d", id);
        return;
    }
    auto it = m_counts.find(id);
    if (it == m_counts.end()) {
        LogFormat(LOG_ERROR, "CBagDlg::SubProp 没有找到对应的道具数量记录 id = %d", id);
        return;
    }
    // With 5 owned, using 3 leaves 2, using 5 leaves 0 and frees the slot, and using 6 logs an
    // error and leaves 5.
    if (it->second > count) {
        it->second -= count;
    } else if (it->second == count) {
        it->second = 0;
        // Every later item moves up one slot, so slot numbers held elsewhere may now mean another
        // item. The iterator is still valid because m_order has not changed since the search.
        m_order.erase(shown);
    } else {
        LogFormat(LOG_ERROR, "CBagDlg::SubProp 对应的道具数量不够 id = %d, number = %d, num = %d",
                  id, it->second, count);
    }
}

int CBagItems::GetPropCount(int id) const { return FindOrDefault(m_counts, id); }

int CBagItems::ItemAt(int slot) const {
    return IsItemSlot(slot) ? m_order[static_cast<size_t>(slot)] : 0;
}

std::string CBagItems::Validity(int id) const { return FindOrDefault(m_validity, id); }

void CBagGrid::Read(const std::string& configIni) {
    // Cleared first so that a second read replaces the cells instead of adding to them.
    m_cells.clear();
    const QSize size = IniReadSize("config", "gridsize", configIni);
    const int count = IniReadInt("config", "gridnum", configIni);
    for (int i = 0; i < count; ++i) {
        std::string key;
        // Index 3 gives the key gridpt03. The point is the cell's top left corner and the size is
        // shared by all cells: size 50 by 60 at (20, 40) gives the cell {20, 40, 70, 100}.
        FormatString(key, "gridpt%02d", i);
        const QPoint at = IniReadPoint("config", key, configIni);
        m_cells.push_back(Rect{at.x(), at.y(), at.x() + size.width(), at.y() + size.height()});
    }
}

int CBagGrid::SlotAt(int x, int y) const {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Rect& r = m_cells[i];
        // Right and bottom are excluded, so cells that touch share no point: in {20, 40, 70, 100},
        // x = 69 is inside and x = 70 is not. If cells overlap, the lower slot wins.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

Rect CBagGrid::HighlightArea(int slot, QSize highlight) const {
    if (slot < 0 || slot >= CellCount()) return Rect{};
    const Rect& cell = m_cells[static_cast<size_t>(slot)];
    // Each offset is half the difference, truncated toward zero.
    const int dx = (cell.Width() - highlight.width()) / 2;
    // The difference may be negative when the highlight is larger than the cell. For a cell from
    // 40 to 100 and a highlight 67 high, -7 / 2 gives -3, so the area runs from 37 to 104.
    const int dy = (cell.Height() - highlight.height()) / 2;
    return Rect{cell.left + dx, cell.top + dy, cell.left + dx + highlight.width(),
                cell.top + dy + highlight.height()};
}

Rect CBagGrid::TipPlace(int slot, QSize tip, const Rect& area) const {
    if (slot < 0 || slot >= CellCount()) return Rect{};
    const Rect& cell = m_cells[static_cast<size_t>(slot)];
    // Grows from the slot's own cell to the bounding box of the whole grid, which the places
    // beside, below and above the grid are measured from.
    Rect grid = cell;
    for (const Rect& r : m_cells) {
        grid = Rect{std::min(grid.left, r.left), std::min(grid.top, r.top),
                    std::max(grid.right, r.right), std::max(grid.bottom, r.bottom)};
    }
    constexpr int kGap = 10;
    const int w = tip.width();
    const int h = tip.height();
    const int top = cell.top - 2;
    const QPoint places[] = {
        {cell.right + kGap, top},        {cell.left - kGap - w, top},
        {grid.right + kGap, top},        {grid.left - kGap - w, top},
        {cell.left, grid.bottom + kGap}, {cell.left, grid.top - kGap - h},
    };
    const auto overlaps = [](const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    // Takes the first place that is inside the area and clear of the cells. With cells {20, 40,
    // 70, 100} and {80, 40, 130, 100}, a tip of 200 by 90 for slot 0 and the area {-100, -100,
    // 900, 700}, the first place starts at x = 80 and covers the second cell, the next starts at
    // -190 and is outside, and the third, {140, 38, 340, 128}, is returned.
    for (const QPoint& at : places) {
        const Rect place{at.x(), at.y(), at.x() + w, at.y() + h};
        const bool inside = place.left >= area.left && place.top >= area.top &&
                            place.right <= area.right && place.bottom <= area.bottom;
        if (!inside) continue;
        if (std::none_of(m_cells.begin(), m_cells.end(),
                         [&](const Rect& r) { return overlaps(place, r); })) {
            return place;
        }
    }
    // The outer max decides last, so a tip larger than the area keeps its left and top edges
    // inside and runs over on the right or bottom. Cells may be covered here.
    const int left = std::max(area.left, std::min(grid.right + kGap, area.right - w));
    const int y = std::max(area.top, std::min(top, area.bottom - h));
    return Rect{left, y, left + w, y + h};
}

std::vector<TipTextItem> BagTipItems(const PropInfo& prop, const std::string& validity,
                                     const BagTipColours& colours) {
    std::vector<TipTextItem> items;
    items.push_back(TipText(prop.name, kTipNameFont, colours.name, Rect{10, 10, 190, 23}));
    items.push_back(TipText("使用： ", kTipTextFont, colours.use, Rect{10, 30, 46, 42}));
    int h = ShopRules::TipTextHeight(prop.use);
    items.push_back(
        TipText(prop.use, kTipTextFont, colours.use, Rect{45, 30, 189, 30 + h}, DT_WORDBREAK));
    // y is the top of the next line, 5 below the last one. With a use text 24 high it is 59; a
    // validity line then fills 59 to 71 and moves the description to 76, otherwise the description
    // starts at 59.
    int y = 30 + h + 5;
    if ((prop.type == 1 || prop.type == 2) && !validity.empty()) {
        items.push_back(TipText("有效期： ", kTipTextFont, colours.day, Rect{10, y, 58, y + 12}));
        items.push_back(TipText(validity, kTipTextFont, colours.day, Rect{57, y, 201, y + 12}));
        y += 12 + 5;
    }
    items.push_back(TipText("描叙： ", kTipTextFont, colours.dsp, Rect{10, y, 46, y + 12}));
    h = ShopRules::TipTextHeight(prop.dsp);
    items.push_back(
        TipText(prop.dsp, kTipTextFont, colours.dsp, Rect{45, y, 189, y + h}, DT_WORDBREAK));
    return items;
}
