// CHeadWnd: the scrollable grid of avatar pictures (heads 0..n-1 from the head-picture cache)
// from which the player picks one. Each cell shows a frame of "headbkg.png" (normal, hover,
// selected) with the head centred on it; a click on a new head sends WM_HEADSELECT to the owner
// (wParam points to a copy of the HeadItem during the call, lParam 0). A vertical CScrollWnd
// scrolls it. The pictures are taken when the grid first paints (the heads from their cache, for
// good; the cell background until DropPictures), so a picker never shown decodes none.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/DeferredImage.h"
#include "util/Color.h"
#include "util/Rect.h"

class CScrollWnd;

// One cell: the head number first, as the receivers of WM_HEADSELECT read it.
struct HeadItem {
    int index = 0;
    const QImage* head = nullptr;  // owned by the head-picture cache; null when missing or not
                                   // yet looked up (the grid's cells until it paints)
    Rect rect;                     // its place in the content
};

// The grid for a client width: at least one column, so a narrow picker still lays out.
struct HeadGridLayout {
    int columns = 1;
    int rows = 0;
    int contentWidth = 0;
    int contentHeight = 0;
};
HeadGridLayout LayoutHeadGrid(int clientWidth, int clientHeight, int cellWidth, int cellHeight,
                              int cellCount);

class CHeadWnd : public QWidget, public Platform::IMsgReceiver {
  public:
    static constexpr int kBarWidth = 14;

    // owner receives WM_HEADSELECT (it may be null); the picker is a child of parent.
    CHeadWnd(QObject* owner, QWidget* parent);
    ~CHeadWnd() override;

    // Stores folder and colour, takes "headbkg.png" (its size), makes the cells 0..headCount-1
    // and the bar ("scrollbar.png" of the folder, line step one cell height).
    void Init(const std::string& skinDir, COLORREF background, int headCount);
    // New folder and colour; the cell background is replaced only when one is loaded (its cell
    // size kept); new bar image.
    void SetSkin(const std::string& skinDir, COLORREF background);
    // Marks a head as selected without telling the owner.
    void SelectHead(int index);
    // Lets go of the decoded cell background (the picker's window hid); the next paint decodes
    // it again.
    void DropPictures() { m_cellBackground.Drop(); }
    bool IsCellBackgroundDecoded() const { return m_cellBackground.IsDecoded(); }  // tests

    int SelectedIndex() const { return m_selected; }
    int HoverIndex() const { return m_hover; }
    int Offset() const { return m_offset; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    // The layout that is due, and the cell at a window point (-1 for none).
    const HeadGridLayout& Layout();
    int HitTest(int x, int y);
    CScrollWnd* ScrollBar() const { return m_bar.get(); }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void EnsureLayout();
    int MaxOffset() const;
    void RedrawCell(int index);
    void DrawCell(QPainter& painter, HeadItem& item) const;

    QObject* m_owner;
    bool m_dirty = true;
    HeadGridLayout m_layout;
    QSize m_layoutSize;  // the client size of the last layout
    std::string m_skinDir;
    COLORREF m_background = 0;
    std::unique_ptr<CScrollWnd> m_bar;
    int m_offset = 0;
    int m_selected = -1;
    int m_hover = -1;
    bool m_tracking = false;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    CDeferredImage m_cellBackground;
    std::map<int, HeadItem> m_cells;
};
