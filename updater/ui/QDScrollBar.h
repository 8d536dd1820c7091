// QDScrollBar: a scroll bar that paints itself from the 28 "scrollbar.*" skin images and does
// its own hit testing, hot tracking, thumb dragging and auto-repeat. Qt keeps the range, page
// and value (QScrollBar); the bar speaks the platform's scroll-bar terms over them: a range
// min..max in which the page is counted, the page, the position. Its commands go to the parent
// window (a Platform::IMsgReceiver) as WM_VSCROLL or WM_HSCROLL, at once (a send).
// User-interface thread only.
#pragma once

#include <QRect>
#include <QScrollBar>
#include <QTimer>

#include "platform/WindowMessage.h"

class QDCanvas;
struct SkinImage;

// The scroll messages and their codes, with the platform's values.
namespace QDScroll {
constexpr UINT WM_HSCROLL = 0x114;
constexpr UINT WM_VSCROLL = 0x115;
enum Code : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};
enum Mask : unsigned {
    SIF_RANGE = 0x1,
    SIF_PAGE = 0x2,
    SIF_POS = 0x4,
    SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};
// wParam of a scroll message: the code in the low 16 bits, the position (32 bits) above.
constexpr WPARAM MakeWParam(int code, int position) {
    return (static_cast<WPARAM>(static_cast<uint32_t>(position)) << 16) |
           static_cast<WPARAM>(code & 0xFFFF);
}
constexpr int CodeOf(WPARAM wParam) { return static_cast<int>(wParam & 0xFFFF); }
constexpr int PositionOf(WPARAM wParam) {
    return static_cast<int>(static_cast<uint32_t>(wParam >> 16));
}

struct ScrollInfo {
    unsigned mask = 0;
    int min = 0;
    int max = 0;  // the last position the page covers: Qt's maximum + page - 1
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};

// The platform's MulDiv, in 64 bits: a * b / c rounded half away from zero; 0 for c = 0.
int MulDiv(int a, int b, int c);
}  // namespace QDScroll

class QDScrollBar : public QScrollBar {
  public:
    enum Part : int {
        kNone = 0,
        kFirstArrow = 1,   // up or left
        kSecondArrow = 2,  // down or right
        kThumb = 3,
        kTrackBefore = 4,
        kTrackAfter = 5,
        kTrackNoThumb = 6,
    };
    // The platform's scroll-bar arrow metric.
    static constexpr int kArrowLength = 17;
    static constexpr int kMinThumb = 8;
    static constexpr int kSnapBack = 150;  // pulling this far aside puts the thumb back
    enum Timer : int { kDelayTimer = 1213, kRepeatTimer = 1214, kHoverTimer = 2 };
    static constexpr int kDelayMs = 500;
    static constexpr int kRepeatMs = 50;
    // Arrow-disable bits.
    enum : int { kDisableFirst = 0x1, kDisableSecond = 0x2 };

    explicit QDScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Fetches the 28 images; at creation and on a skin change.
    void LoadSkinImages();

    // ---- the scroll-bar messages ----
    // Each redraws only when a value it shows changed and redraw is asked, and never while
    // the thumb is dragged.
    void SetScrollPos(int position, bool redraw);
    // redraw false is SBM_SETRANGE (never redraws), true SBM_SETRANGEREDRAW.
    void SetScrollRange(int min, int max, bool redraw);
    void SetScrollInfo(const QDScroll::ScrollInfo& info, bool redraw);
    // The track position is the drag's while the thumb is dragged.
    QDScroll::ScrollInfo GetScrollInfo(unsigned mask = QDScroll::SIF_ALL) const;
    // kDisableFirst / kDisableSecond; true when they changed.
    bool EnableArrows(int flags);
    int ArrowFlags() const { return m_arrowFlags; }
    int ScrollMin() const { return minimum(); }
    int ScrollMax() const;
    int Page() const { return pageStep(); }
    int Position() const { return value(); }

    // ---- geometry, in client coordinates ----
    // The part under the point.
    int HitTest(QPoint point) const;
    // The thumb, the drag rectangle while dragging; empty when there is none.
    QRect GetThumbRect() const;
    // The position for a dragged thumb of that length starting at start (along the bar).
    int PosFromOffset(int start, int thumbLength) const;

    // ---- state ----
    int HoveredPart() const { return m_hovered; }
    int PressedPart() const { return m_pressed; }
    bool IsTimerOn(int id) const;
    int TimerInterval(int id) const;
    // WM_TIMER: the delay starts the repeat, the repeat sends the pressed part's command.
    void OnTimer(int id);
    // WM_CANCELMODE: ends a press (timers, drag) and takes the hover from the point (client
    // coordinates).
    void EndPress(QPoint cursor);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void sliderChange(SliderChange change) override;

  private:
    struct Images {
        const SkinImage* back[2] = {};
        const SkinImage* item[3] = {};
        const SkinImage* thumb[3] = {};
        const SkinImage* first[3] = {};
        const SkinImage* second[3] = {};
    };

    bool IsVertical() const { return orientation() == Qt::Vertical; }
    int Length() const { return IsVertical() ? height() : width(); }
    // The arrow length for painting and hit testing: halved on a bar shorter than two arrows.
    int ShownArrow() const;
    // A rectangle across the whole bar from a to b along it.
    QRect Span(int a, int b) const;
    int Along(QPoint point) const { return IsVertical() ? point.y() : point.x(); }
    int Across(QPoint point) const { return IsVertical() ? point.x() : point.y(); }
    int StartOf(const QRect& r) const { return IsVertical() ? r.top() : r.left(); }
    int LengthOf(const QRect& r) const { return IsVertical() ? r.height() : r.width(); }
    // The thumb when it lies inside the shown track; empty otherwise.
    QRect ShownThumb() const;
    bool IsActive() const;
    bool IsDragging() const { return m_pressed == kThumb; }
    void Press(QMouseEvent* event);
    void Drag(QPoint global);
    void SendScroll();
    void Notify(int code, int position);
    void RedrawNow();

    void Paint(QDCanvas& canvas);
    void DrawThumb(QDCanvas& canvas, const QRect& rect, bool hot, bool pressed);
    void DrawArrow(QDCanvas& canvas, const QRect& rect, bool hot, bool pressed, bool second,
                   bool hidden);
    void DrawTrack(QDCanvas& canvas, const QRect& rect, bool pressed);

    // Apply a range, page and position in the platform's terms to Qt's storage.
    void Apply(int min, int max, int page, int position);

    Images m_images[2];  // horizontal, vertical
    bool m_hoverWatch = false;
    int m_hovered = kNone;
    int m_pressed = kNone;
    QWidget* m_previousCapture = nullptr;
    int m_arrowFlags = 0;
    QTimer m_delayTimer;
    QTimer m_repeatTimer;
    QPoint m_pressPosition;  // screen coordinates of a thumb press
    QRect m_dragRect;
    QRect m_startRect;
    int m_dragPosition = 0;
};
