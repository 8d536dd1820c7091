// The bag's rules without a window: the item counts the lobby keeps in it, the order in which
// items are shown (item i of the order in slot i), the validity texts, the grid of cells read
// from the skin, the slot under a point, the highlight area of a slot and the item tip's items.
// The bag window (BagDlg.h) holds them. User-interface thread.
#pragma once

#include <QSize>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/Catalogues.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class CBagItems {
  public:
    // Shown at the end when new; the count becomes count.
    void SetProp(int id, int count);
    // Shown at the end when new; count set when there was none, else added (held at the
    // largest int32 count).
    void AddProp(int id, int count);
    // A used amount: more than owned, an unknown id or one without a count logs an error and
    // changes nothing; all of it leaves the count at 0 and takes the item out of the order.
    // A negative count, given to any of the three, logs an error and changes nothing.
    void SubProp(int id, int count);
    // 0 for an id without a count.
    int GetPropCount(int id) const;

    const std::vector<int>& Order() const { return m_order; }
    // The item shown in slot; 0 when the slot holds none.
    int ItemAt(int slot) const;
    bool IsItemSlot(int slot) const { return slot >= 0 && slot < static_cast<int>(m_order.size()); }

    void SetValidity(int id, const std::string& text) { m_validity[id] = text; }
    std::string Validity(int id) const;

  private:
    std::vector<int> m_order;
    std::map<int, int32_t> m_counts;
    std::map<int, std::string> m_validity;
};

// The cells of the bag's grid, in slot order.
class CBagGrid {
  public:
    // [config] gridsize, gridnum and gridpt00.. of the skin's config.ini; a gridnum of 0 or
    // less gives no cells.
    void Read(const std::string& configIni);
    void SetCells(std::vector<Rect> cells) { m_cells = std::move(cells); }
    const std::vector<Rect>& Cells() const { return m_cells; }
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    // The first cell holding the point; -1 when none.
    int SlotAt(int x, int y) const;
    // A rectangle of highlight's size centred in the slot's cell; empty for -1 or beyond the
    // grid.
    Rect HighlightArea(int slot, QSize highlight) const;
    // Where the tip of slot's item goes, as a rectangle of the tip's size in the grid's
    // coordinates: beside its cell (right of it first, then left), else beside the grid (right,
    // left), else below or above the grid, the first place inside area that covers no cell, so
    // that the pointer can always reach every other item. When none fits, beside the grid on the
    // right, moved into area.
    Rect TipPlace(int slot, QSize tip, const Rect& area) const;

  private:
    std::vector<Rect> m_cells;
};

struct BagTipColours {
    COLORREF name = 0, use = 0, day = 0, dsp = 0;
};
// The item tip's text items; the validity line only for types 1 and 2 with a validity text.
std::vector<TipTextItem> BagTipItems(const PropInfo& prop, const std::string& validity,
                                     const BagTipColours& colours);
