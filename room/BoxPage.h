// CBoxPage<Box>: what the two box pages of the room page (the game classes, the rooms of a
// class) share: their boxes paged by a CBoxPager, the two page buttons 2006 and 2007, and the
// mouse on the boxes of the shown page, which repaints only the boxes that changed. A page says
// where its boxes lie and what a release over one of them does (OnBoxReleased).
// User-interface thread only.
#pragma once

#include <vector>

#include "room/BoxPager.h"
#include "skin/IBtnGroup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinWindow.h"

template <class Box>
class CBoxPage : public CSkinWindow<QWidget> {
  public:
    enum PageButton { kPreviousPage = 2006, kNextPage = 2007 };

    const std::vector<Box>& Boxes() const { return m_pager.Boxes(); }
    int Page() const { return m_pager.Page(); }
    int PageCount() const { return m_pager.PageCount(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    CBoxPage(int perPage, QWidget* parent)
        : CSkinWindow<QWidget>(PageVariant(), parent), m_pager(perPage) {}

    // The button was released over this box of the shown page.
    virtual void OnBoxReleased(const Box& box) = 0;

    // After boxes were added: the page count, the page buttons shown only when there is a page
    // to turn to, and a repaint.
    void Paginate() {
        m_pager.Paginate();
        if (m_btnGroup) {
            m_btnGroup->ShowButton(kPreviousPage, m_pager.HasPageButtons());
            m_btnGroup->ShowButton(kNextPage, m_pager.HasPageButtons());
        }
        update();
    }
    // 2006 and 2007 turn the page within its range and repaint only when it changed; false for
    // any other id.
    bool TurnPage(int id) {
        if (id != kPreviousPage && id != kNextPage) return false;
        if (id == kPreviousPage ? m_pager.PreviousPage() : m_pager.NextPage()) update();
        return true;
    }

    void OnMouseMove(int x, int y) override {
        m_pager.OnMouseMove(x, y, Repaint());
        CSkinWindow::OnMouseMove(x, y);
    }
    void OnLButtonDown(int x, int y) override {
        m_pager.OnLButtonDown(x, y, Repaint());
        CSkinWindow::OnLButtonDown(x, y);
    }
    void OnLButtonUp(int x, int y) override {
        const int released = m_pager.OnLButtonUp(x, y, Repaint());
        CSkinWindow::OnLButtonUp(x, y);
        if (released >= 0) OnBoxReleased(m_pager.Boxes()[static_cast<size_t>(released)]);
    }

    CBoxPager<Box> m_pager;

  private:
    typename CBoxPager<Box>::Repaint Repaint() {
        return [this](const Rect& r) { update(r.ToQRect()); };
    }
};
