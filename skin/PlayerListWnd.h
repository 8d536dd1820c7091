// CPlayerListWnd: the multi-column list of players beside the tables and in a game window's
// chat pane. Rows are keyed by the 64-bit user id and show a VIP icon, a status icon and text
// columns; the row of the pinned key is always first. Two CScrollWnd bars (ids 1 vertical, 2
// horizontal) scroll it; clicks and hovering go to the owner as WM_PLAYERLISTNOTIFY (sent;
// wParam points to the row's int64 key during the call, lParam the code):
//   1 left release, 2 right release, 3 double click on a row (selected first),
//   4 the mouse rested 200 ms on the hover row, 5 it moved onto another row,
//   6 it moved off all rows or left the window (with the pinned key).
//
// The sorted order is kept from the last layout (made when the rows change with redraw, on resize
// and on a skin switch): a row that changed since is placed again by itself, in logarithmic
// time, and only a change of the pinned row's group sorts every row again. A paint draws only
// the rows in view, and hover, selection and text updates repaint one row. User-interface
// thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "skin/DeferredImage.h"
#include "skin/PlayerList.h"

class CScrollWnd;
class QFont;

class CPlayerListWnd : public QWidget, public Platform::IMsgReceiver {
  public:
    static constexpr int kBarWidth = 14;
    static constexpr int kHoverMs = 200;
    enum Notify {
        NOTIFY_LCLICK = 1,
        NOTIFY_RCLICK = 2,
        NOTIFY_DBLCLICK = 3,
        NOTIFY_HOVER = 4,
        NOTIFY_ENTER = 5,
        NOTIFY_LEAVE = 6,
    };

    // owner receives the notices (it may be null); the list is a child of parent.
    CPlayerListWnd(QObject* owner, QWidget* parent);
    ~CPlayerListWnd() override;

    void Init(const PlayerListSkin& skin);
    // Reloads the images that are loaded now and takes the colours (not the font, widths or
    // sizes); new bar image; full layout on the next paint.
    void SetSkin(const PlayerListSkin& skin);
    // Inserts or replaces a row, its texts cut or padded to the column count; with redraw the
    // list is laid out and sorted again.
    void SetItem(int64_t key, int value, bool redraw, std::vector<std::string> texts);
    // New texts for an existing row, taken as they are; with redraw that row is repainted in
    // its place.
    void UpdateItemTexts(int64_t key, bool redraw, std::vector<std::string> texts);
    void RemoveItem(int64_t key);
    // Drops every row; hover, selection, pinned key and positions stay.
    void Clear();

    // The row always sorted first (the player's own id); the owner sets it. It takes effect with
    // the next layout.
    void SetPinnedKey(int64_t key) { m_pinnedKey = key; }
    int64_t PinnedKey() const { return m_pinnedKey; }
    int64_t HoverKey() const { return m_hoverKey; }
    int64_t SelectedKey() const { return m_selectedKey; }
    // The key of the row at a window point (0 for none); lays the list out first when due.
    int64_t HitTest(int x, int y);
    // The shown rows in order, after the layout that is due.
    std::vector<int64_t> Order();
    int VerticalPos() const { return m_vPos; }
    int HorizontalPos() const { return m_hPos; }
    int ContentWidth() const { return m_layout.contentWidth; }
    int ContentHeight() const { return m_layout.contentHeight; }
    CScrollWnd* VerticalBar() const { return m_vBar.get(); }
    CScrollWnd* HorizontalBar() const { return m_hBar.get(); }
    // Tests shorten the rest before code 4.
    void SetHoverInterval(int ms) { m_hoverTimer.setInterval(ms); }
    // The window rectangle a row takes now (empty when it is not laid out or not in view).
    QRect RowRect(int64_t key) const;

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void LoadImages(const PlayerListSkin& skin, bool onlyLoaded);
    void TakeColours(const PlayerListSkin& skin);
    void MarkDirty();
    void EnsureLayout();
    // The order for the rows as they are now: the changed rows placed again, or every row sorted
    // again when the rule changed.
    void Reorder();
    void NoteChanged(int64_t key);
    void SortAll(const PlayerSortRule& rule);
    void Unplace(PlayerListItem& item);
    void Place(int64_t key, PlayerListItem& item);
    // The row's index in the order; -1 when it is not shown.
    int IndexOf(const PlayerListItem& item) const;
    int VisibleRowsHeight() const;
    int VisibleWidth() const;
    void ClampPositions();
    void RedrawRow(int64_t key);
    void DrawRow(QPainter& painter, const PlayerListItem& item, COLORREF background, int top) const;
    COLORREF RowBackground(int64_t key) const;
    void Notify(int64_t key, int code);
    void ClickRow(QPoint p, int code);
    void OnHoverTimer();

    QObject* m_owner;
    bool m_tableMode = false;
    // Decoded at the first paint that draws them.
    CDeferredImage m_titleImage;
    CDeferredImage m_statusImage;
    CDeferredImage m_vipImage;
    COLORREF m_normalBkg = 0;
    COLORREF m_hoverBkg = 0;
    COLORREF m_selectedBkg = 0;
    const QFont* m_font = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_vipTextColor = 0;
    std::vector<int> m_columnWidths;
    int m_columnsWidth = 0;
    int m_rowHeight = 20;
    int m_statusFrames = 0;
    int m_statusWidth = 0;
    int m_statusHeight = 0;
    int m_vipFrames = 0;
    int m_vipWidth = 0;
    int m_vipHeight = 0;
    bool m_dirty = true;
    PlayerListLayout m_layout;
    QSize m_layoutSize;  // the client size of the last layout
    int m_titleWidth = 0;
    int m_titleHeight = 0;
    PlayerRows m_rows;
    std::vector<PlayerRowPlace> m_order;  // shown rows, top to bottom
    PlayerSortRule m_rule;                // the rule m_order was made with
    bool m_sortAll = true;                // the next layout sorts every row
    std::set<int64_t> m_changed;          // rows changed since they were placed
    std::unique_ptr<CScrollWnd> m_vBar;
    int m_vPos = 0;  // content row at the top of the rows area; never above the title
    std::unique_ptr<CScrollWnd> m_hBar;
    int m_hPos = 0;
    int64_t m_hoverKey = 0;
    int64_t m_selectedKey = 0;
    int64_t m_pinnedKey = 0;
    bool m_tracking = false;
    QPoint m_lastMove;
    QTimer m_hoverTimer;
};
