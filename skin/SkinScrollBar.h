// The skinned window scroll bars of scroll areas (the chat views): AttachSkinScrollBar puts a
// skinned QScrollBar on each side of an area and a 14 x 14 size box in its corner, and keeps the
// area's SkinSBState; the bars feed it from the range, page and value the area sets, draw from
// "scroll.bmp" (cells of 14: row 0 vertical, 14 horizontal, 28 the size box), track the mouse
// and scroll the area with the usual scroll codes. DetachSkinScrollBar puts plain bars back
// with the state's values.
//
// The eight Hook_* functions are the scroll-bar calls: an attached area is served from its
// state, any other from its own QScrollBar (the True* functions). Win32's maximum counts the
// page in: max = Qt's maximum + page - 1. User-interface thread only.
#pragma once

#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "skin/SkinSBState.h"

class QAbstractScrollArea;
struct SkinSBAttachment;

// False when area is null, skin is null or empty, or the area is attached already. skin is
// the caller's and must outlive the attachment.
bool AttachSkinScrollBar(QAbstractScrollArea* area, const QImage* skin);
// False when the area is not attached.
bool DetachSkinScrollBar(QAbstractScrollArea* area);
// The state of an attached area; null for any other.
SkinSBState* FindSkinScrollBar(QAbstractScrollArea* area);
// Called with every scroll code the skinned bars give their area (bar, code, position).
void SetSkinScrollListener(QAbstractScrollArea* area,
                           std::function<void(int bar, int code, int pos)> listener);

int Hook_SetScrollInfo(QAbstractScrollArea* area, int bar, const SCROLLINFO* info, bool redraw);
bool Hook_GetScrollInfo(QAbstractScrollArea* area, int bar, SCROLLINFO* info);
int Hook_SetScrollPos(QAbstractScrollArea* area, int bar, int pos, bool redraw);
int Hook_GetScrollPos(QAbstractScrollArea* area, int bar);
bool Hook_GetScrollRange(QAbstractScrollArea* area, int bar, int* min, int* max);
bool Hook_SetScrollRange(QAbstractScrollArea* area, int bar, int min, int max, bool redraw);
bool Hook_ShowScrollBar(QAbstractScrollArea* area, int bar, bool show);
bool Hook_EnableScrollBar(QAbstractScrollArea* area, int bars, UINT flags);

// The same calls on an area's own Qt scroll bars.
int TrueSetScrollInfo(QAbstractScrollArea* area, int bar, const SCROLLINFO* info, bool redraw);
bool TrueGetScrollInfo(QAbstractScrollArea* area, int bar, SCROLLINFO* info);
int TrueSetScrollPos(QAbstractScrollArea* area, int bar, int pos, bool redraw);
int TrueGetScrollPos(QAbstractScrollArea* area, int bar);
bool TrueGetScrollRange(QAbstractScrollArea* area, int bar, int* min, int* max);
bool TrueSetScrollRange(QAbstractScrollArea* area, int bar, int min, int max, bool redraw);
bool TrueShowScrollBar(QAbstractScrollArea* area, int bar, bool show);
bool TrueEnableScrollBar(QAbstractScrollArea* area, int bars, UINT flags);

// One skinned bar of an attached area. It draws and handles the mouse itself; Qt's range, page
// and value stay the area's and are mirrored into the state.
class CSkinScrollBar : public QScrollBar {
  public:
    static constexpr int kCell = 14;
    static constexpr int kDelayTimer = 60000;   // 400 ms after a press, then
    static constexpr int kRepeatTimer = 60001;  // every 50 ms while held
    static constexpr int kDelayMs = 400;
    static constexpr int kRepeatMs = 50;

    CSkinScrollBar(Qt::Orientation orientation, SkinSBAttachment* attachment);
    ~CSkinScrollBar() override;

    int Bar() const { return orientation() == Qt::Vertical ? SB_VERT : SB_HORZ; }
    // The part at a point of the bar (SBPART_*, with SBPART_VERTICAL on the vertical bar).
    int PartAt(QPoint p) const;
    // The thumb's place along the bar, from its start (its length 0 without a thumb).
    QRect ThumbRect() const;

    // What the timers do; tests call these in place of waiting.
    void OnTimer(int id);
    bool IsTimerRunning(int id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int Along(QPoint p) const { return orientation() == Qt::Vertical ? p.y() : p.x(); }
    int Length() const { return orientation() == Qt::Vertical ? height() : width(); }
    int TrackLength() const { return Length() - 2 * kCell; }
    SkinSBState& State() const;
    void Scroll(int code, int pos);
    void SetHot(int part);
    void DrawCell(QPainter& painter, int cellX, QPoint at) const;
    void DrawThumb(QPainter& painter, const QRect& thumb, int look) const;

    SkinSBAttachment* m_attachment;
    QPoint m_cursor;  // where the mouse was last seen on the bar
    QTimer m_delay;
    QTimer m_repeat;
};
