// CBoxPager<Box>: the boxes of a page that shows them a fixed number to a page (the game classes,
// the rooms of a class): which page is shown, how many pages there are, and the state each box
// of the shown page takes under the mouse. Box is a record with an int32_t state (0 normal,
// 1 mouse over, 2 pressed) and a Rect rect in the page's client coordinates; where a box lies is
// the page's own rule, from its slot on its page (NextSlot). A box of size 0 is never hit.
// Plain data, user-interface thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "util/Rect.h"

enum BoxState : int32_t { BOX_NORMAL = 0, BOX_HOVER = 1, BOX_PRESSED = 2 };

template <class Box>
class CBoxPager {
  public:
    // Called with the rectangle of every box whose state changed.
    using Repaint = std::function<void(const Rect&)>;

    explicit CBoxPager(int perPage) : m_perPage(perPage) {}

    const std::vector<Box>& Boxes() const { return m_boxes; }
    std::vector<Box>& Boxes() { return m_boxes; }
    int PerPage() const { return m_perPage; }

    // The slot of the next box on its page: the boxes held, counted from the start of their
    // last page. (Counting on from the number held would put the box after a full first page
    // and more outside the page's grid.)
    int NextSlot() const { return static_cast<int>(m_boxes.size() % m_perPage); }
    void Append(Box box) { m_boxes.push_back(std::move(box)); }
    // Removes every box; the current page stays until the next Paginate.
    void Clear() { m_boxes.clear(); }

    // After boxes were added: the page count (at least 1), and the current page brought back
    // onto the last one when it lies beyond.
    void Paginate() {
        const int n = static_cast<int>(m_boxes.size());
        m_pageCount = std::max(1, (n + m_perPage - 1) / m_perPage);
        m_page = std::min(m_page, m_pageCount - 1);
    }
    int Page() const { return m_page; }
    int PageCount() const { return m_pageCount; }
    // The page buttons are shown only when there is somewhere to turn to.
    bool HasPageButtons() const { return m_pageCount >= 2; }
    // True when the page changed.
    bool PreviousPage() {
        if (m_page <= 0) return false;
        --m_page;
        return true;
    }
    bool NextPage() {
        if (m_page >= m_pageCount - 1) return false;
        ++m_page;
        return true;
    }

    // The boxes of the current page: indexes [First, Last).
    size_t First() const {
        return std::min(m_boxes.size(), static_cast<size_t>(m_page) * m_perPage);
    }
    size_t Last() const { return std::min(m_boxes.size(), First() + m_perPage); }

    // Mouse on the boxes of the current page; every box of the page is tested.
    // Move: a box under the point goes from normal to mouse over, a box elsewhere from mouse
    // over to normal; a pressed box stays pressed.
    void OnMouseMove(int x, int y, const Repaint& repaint) {
        ForPageAt(x, y, [&](Box& box, bool hit) {
            if (hit && box.state == BOX_NORMAL) Set(box, BOX_HOVER, repaint);
            if (!hit && box.state == BOX_HOVER) Set(box, BOX_NORMAL, repaint);
        });
    }
    // Button down: the box under the point is pressed; another pressed box goes back to normal.
    void OnLButtonDown(int x, int y, const Repaint& repaint) {
        ForPageAt(x, y, [&](Box& box, bool hit) {
            if (hit) {
                Set(box, BOX_PRESSED, repaint);
            } else if (box.state == BOX_PRESSED) {
                Set(box, BOX_NORMAL, repaint);
            }
        });
    }
    // Button up: the box under the point goes to mouse over, every other box to normal. Returns
    // the index of the box under the point, -1 when there is none.
    int OnLButtonUp(int x, int y, const Repaint& repaint) {
        int released = -1;
        ForPageAt(x, y, [&](Box& box, bool hit) {
            if (hit) {
                Set(box, BOX_HOVER, repaint);
                released = static_cast<int>(&box - m_boxes.data());
            } else if (box.state != BOX_NORMAL) {
                Set(box, BOX_NORMAL, repaint);
            }
        });
        return released;
    }

  private:
    static bool Contains(const Rect& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    // Calls f(box, hit) for each box of the current page, hit when the box holds the point.
    template <class F>
    void ForPageAt(int x, int y, F&& f) {
        for (size_t i = First(); i < Last(); ++i) f(m_boxes[i], Contains(m_boxes[i].rect, x, y));
    }
    static void Set(Box& box, int32_t state, const Repaint& repaint) {
        if (box.state == state) return;
        box.state = state;
        if (repaint) repaint(box.rect);
    }

    int m_perPage;
    std::vector<Box> m_boxes;
    int m_page = 0;
    int m_pageCount = 1;
};
