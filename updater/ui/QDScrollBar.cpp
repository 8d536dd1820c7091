/*
 * Draws a skinned scroll bar and turns mouse input into scroll messages for the parent widget.
 * QScrollBar stores the range, page and position, and Apply translates them from a range whose
 * maximum includes the last page. A press is hit-tested into a part: arrows and track send line or
 * page steps, repeated by two timers, and the thumb sends tracked positions. The bar does not
 * change its own value on mouse input; the parent has to answer by setting the position. Painting
 * and hit testing share the same geometry, together with m_hovered and m_pressed.
 */
#include "updater/ui/QDScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

// Computes a * b / c in 64 bits, rounded to the nearest integer with halves away from zero: 7 * 1
// / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor gives 0, and a result outside the int range
// is clamped to it.
int QDScroll::MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
    // Widened before the sign is turned, because the negative of INT32_MIN does not fit in an int.
    const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    const int64_t quotient = static_cast<int64_t>((magnitude + divisor / 2) / divisor);
    const int64_t result = negative ? -quotient : quotient;
    return static_cast<int>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

using QDScroll::MulDiv;

QDScrollBar::QDScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Qt no longer clears the background, so Paint has to cover the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Replaces Qt's default range and page, so the bar has nothing to scroll until its owner sets
    // a range.
    Apply(0, 0, 0, 0);
    m_delayTimer.setInterval(kDelayMs);
    m_repeatTimer.setInterval(kRepeatMs);
    QObject::connect(&m_delayTimer, &QTimer::timeout, this, [this] { OnTimer(kDelayTimer); });
    QObject::connect(&m_repeatTimer, &QTimer::timeout, this, [this] { OnTimer(kRepeatTimer); });
    LoadSkinImages();
}

// Fills index 0 with the horizontal images and index 1 with the vertical ones, which lets the
// drawing code index by IsVertical(). A name is built like "scrollbar.vert.arrowup0". The pointers
// are kept between paints, so this has to run again after the skin changes.
void QDScrollBar::LoadSkinImages() {
    const SkinImageRegistry& registry = SkinImageRegistry::Instance();
    for (int vertical = 0; vertical < 2; ++vertical) {
        const std::string o = std::string("scrollbar.") + (vertical ? "vert." : "horz.");
        const std::string first = vertical ? "arrowup" : "arrowleft";
        const std::string second = vertical ? "arrowdown" : "arrowright";
        Images& images = m_images[vertical];
        for (int i = 0; i < 2; ++i)
            images.back[i] = registry.FindImage(o + "back" + std::to_string(i));
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            images.item[i] = registry.FindImage(o + "item" + n);
            images.thumb[i] = registry.FindImage(o + "thumb" + n);
            images.first[i] = registry.FindImage(o + first + n);
            images.second[i] = registry.FindImage(o + second + n);
        }
    }
}

// ---- the scroll-bar messages ----

int QDScrollBar::ScrollMax() const { return maximum() + std::max(pageStep() - 1, 0); }

// Qt's maximum is the highest position, while max here is the last unit of the content. With 0 to
// 99 and a page of 10, Qt gets 0 to 90, and ScrollMax() adds the 9 back. A reversed range shrinks
// to min alone, and the page is held between 0 and the whole span.
void QDScrollBar::Apply(int min, int max, int page, int position) {
    max = std::max(max, min);
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    page = static_cast<int>(std::clamp<int64_t>(page, 0, span));
    setRange(min, max - std::max(page - 1, 0));
    setPageStep(page);
    // Set last, because Qt clamps the value to the range in force: in the example above 95 becomes
    // 90.
    setValue(position);
}

void QDScrollBar::SetScrollPos(int position, bool redraw) {
    const int old = value();
    setValue(position);
    // The value is read back after clamping, so a request beyond the end may change nothing.
    // During a drag the thumb is drawn from m_dragRect, and a new value would not show.
    if (redraw && value() != old && !IsDragging()) update();
}

void QDScrollBar::SetScrollRange(int min, int max, bool redraw) {
    const int oldMin = ScrollMin(), oldMax = ScrollMax();
    Apply(min, max, pageStep(), value());
    if (redraw && (ScrollMin() != oldMin || ScrollMax() != oldMax) && !IsDragging()) update();
}

void QDScrollBar::SetScrollInfo(const QDScroll::ScrollInfo& info, bool redraw) {
    using namespace QDScroll;
    const ScrollInfo old = GetScrollInfo();
    const bool range = (info.mask & SIF_RANGE) != 0;
    // Fields outside the mask keep their old values, and a single Apply checks range, page and
    // position against each other.
    Apply(range ? info.min : old.min, range ? info.max : old.max,
          (info.mask & SIF_PAGE) != 0 ? info.page : old.page,
          (info.mask & SIF_POS) != 0 ? info.pos : old.pos);
    const ScrollInfo now = GetScrollInfo();
    // Compares what was really stored, not what was asked for. A differing trackPos can cause a
    // repaint but is not stored.
    const bool changed = ((info.mask & SIF_PAGE) != 0 && now.page != old.page) ||
                         ((info.mask & SIF_POS) != 0 && now.pos != old.pos) ||
                         (range && (now.min != old.min || now.max != old.max)) ||
                         ((info.mask & SIF_TRACKPOS) != 0 && info.trackPos != old.trackPos);
    if (redraw && changed && !IsDragging()) update();
}

QDScroll::ScrollInfo QDScrollBar::GetScrollInfo(unsigned mask) const {
    QDScroll::ScrollInfo info;
    info.mask = mask;
    info.min = ScrollMin();
    info.max = ScrollMax();
    info.page = pageStep();
    info.pos = value();
    // During a drag this can run ahead of pos, which stays put until the parent sets it.
    info.trackPos = IsDragging() && (mask & QDScroll::SIF_TRACKPOS) != 0 ? m_dragPosition : value();
    return info;
}

// The flags name the arrows to disable, so 0 enables both; with both bits set the thumb disappears
// too. Returns whether anything changed.
bool QDScrollBar::EnableArrows(int flags) {
    flags &= kDisableFirst | kDisableSecond;
    if (flags == m_arrowFlags) return false;
    m_arrowFlags = flags;
    update();
    return true;
}

// ---- geometry ----

int QDScrollBar::ShownArrow() const {
    const int length = Length();
    // A bar too short for two full arrows is halved between them; an odd length leaves one pixel
    // of track.
    return length < 2 * kArrowLength ? length / 2 : kArrowLength;
}

QRect QDScrollBar::Span(int a, int b) const {
    // Covers a up to but not including b along the bar, and its full thickness across.
    return IsVertical() ? QRect(0, a, width(), b - a) : QRect(a, 0, b - a, height());
}

QRect QDScrollBar::GetThumbRect() const {
    // While dragged, the thumb follows the mouse and not the value, which moves in whole positions
    // and only when the parent sets it.
    if (IsDragging()) return m_dragRect;
    if (!isEnabled() || m_arrowFlags == (kDisableFirst | kDisableSecond)) return {};
    const int track = Length() - 2 * kArrowLength;  // between arrows of the metric's length
    if (track <= 4) return {};
    const int min = ScrollMin(), max = ScrollMax(), page = pageStep(), pos = value();
    // The thumb takes the page's share of the track. With a track of 200, a range of 0 to 99 and a
    // page of 25 it is 50 long, unless kMinThumb is larger.
    const int thumb =
        page == 0 ? kArrowLength : std::max(MulDiv(track, page, max - min + 1), kMinThumb);
    if (track < thumb || thumb == 0) return {};
    const int last = max - page + 1;
    // The remaining track is spread over the positions. In the same example last is 75, so
    // position 30 puts the thumb 150 * 30 / 75 = 60 pixels after the arrow. With a single position
    // it stays at the start.
    const int offset = min >= last ? 0 : MulDiv(track - thumb, pos - min, last - min);
    return Span(kArrowLength + offset, kArrowLength + offset + thumb);
}

// Drops a thumb that would overlap an arrow, as can happen when the bar shrinks during a drag.
// Both painting and hit testing use this one, so an undrawn thumb cannot be grabbed.
QRect QDScrollBar::ShownThumb() const {
    const QRect thumb = GetThumbRect();
    const int arrow = ShownArrow();
    if (thumb.isEmpty() || StartOf(thumb) < arrow ||
        StartOf(thumb) + LengthOf(thumb) > Length() - arrow) {
        return {};
    }
    return thumb;
}

int QDScrollBar::HitTest(QPoint point) const {
    if (!rect().contains(point)) return kNone;
    const int along = Along(point), arrow = ShownArrow();
    if (along < arrow) return kFirstArrow;
    if (along >= Length() - arrow) return kSecondArrow;
    const QRect thumb = ShownThumb();
    if (thumb.isEmpty()) return kTrackNoThumb;
    if (along < StartOf(thumb)) return kTrackBefore;
    return along < StartOf(thumb) + LengthOf(thumb) ? kThumb : kTrackAfter;
}

// The inverse of the offset in GetThumbRect: t and m are the first and last places where the thumb
// can start. With 150 pixels of travel and positions 0 to 75, a start 60 pixels after t gives 30 +
// 0.5, cut to 30.
int QDScrollBar::PosFromOffset(int start, int thumbLength) const {
    const int t = kArrowLength;
    const int m = Length() - kArrowLength - thumbLength;
    const int lowest = ScrollMin();
    const int highest = ScrollMax() - pageStep() + 1;
    if (highest < lowest) return 0;
    // The thumb has no room to move, and the division below would be by zero.
    if (m == t) return lowest;
    const double share = static_cast<double>(highest - lowest) * (start - t) / (m - t) + 0.5;
    const int64_t position = lowest + static_cast<int64_t>(share);
    return static_cast<int>(std::clamp<int64_t>(position, lowest, highest));
}

bool QDScrollBar::IsActive() const {
    // A page of 0 makes the bar inactive although GetThumbRect has a length for it. A page that
    // fills the whole range leaves it active, with the thumb filling the track.
    return isEnabled() && m_arrowFlags != (kDisableFirst | kDisableSecond) &&
           ScrollMin() < ScrollMax() && pageStep() != 0;
}

// ---- timers and commands ----

bool QDScrollBar::IsTimerOn(int id) const {
    if (id == kDelayTimer) return m_delayTimer.isActive();
    if (id == kRepeatTimer) return m_repeatTimer.isActive();
    // No QTimer stands behind this id: the flag is set by a move without the left button and
    // cleared when the mouse leaves.
    if (id == kHoverTimer) return m_hoverWatch;
    return false;
}

int QDScrollBar::TimerInterval(int id) const {
    if (id == kDelayTimer) return m_delayTimer.interval();
    if (id == kRepeatTimer) return m_repeatTimer.interval();
    return 0;
}

void QDScrollBar::OnTimer(int id) {
    if (id == kDelayTimer && m_delayTimer.isActive()) {
        // The delay runs once per press and only starts the repeat, so the second step comes
        // kDelayMs plus kRepeatMs after the first.
        m_delayTimer.stop();
        m_repeatTimer.start();
    } else if (id == kRepeatTimer && m_repeatTimer.isActive()) {
        SendScroll();
    }
}

// Holding an arrow or the track repeats only while the mouse stays on the pressed part.
void QDScrollBar::SendScroll() {
    using namespace QDScroll;
    if (m_hovered != m_pressed) return;
    switch (m_pressed) {
        case kFirstArrow:
            Notify(SB_LINEUP, 0);
            break;
        case kSecondArrow:
            Notify(SB_LINEDOWN, 0);
            break;
        case kTrackBefore:
            Notify(SB_PAGEUP, 0);
            break;
        case kTrackAfter:
            Notify(SB_PAGEDOWN, 0);
            break;
        default:
            break;
    }
}

void QDScrollBar::Notify(int code, int position) {
    QWidget* parent = parentWidget();
    // Without a parent that takes messages nothing is sent, and a drag moves only the drawn thumb.
    if (dynamic_cast<Platform::IMsgReceiver*>(parent) == nullptr) return;
    Platform::SendMsg(parent, IsVertical() ? QDScroll::WM_VSCROLL : QDScroll::WM_HSCROLL,
                      QDScroll::MakeWParam(code, position), reinterpret_cast<LPARAM>(this));
}

void QDScrollBar::RedrawNow() {
    if (isVisible()) repaint();
}

// ---- mouse ----

void QDScrollBar::Press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QWidget* grabber = QWidget::mouseGrabber();
    // Kept for the release, which sends SB_ENDSCROLL only if another widget had grabbed the mouse
    // before the press.
    m_previousCapture = grabber != this ? grabber : nullptr;
    const QPoint point = event->position().toPoint();
    const int part = HitTest(point);
    // Measured before m_pressed is set: once a drag is on, GetThumbRect answers with m_dragRect,
    // which still holds the former drag's rectangle.
    const QRect thumb = GetThumbRect();
    m_pressed = part;
    // The press is where the mouse is, whether or not a move told the bar so first.
    m_hovered = part;
    RedrawNow();
    if (part == kNone) return;
    if (part != kThumb) {
        SendScroll();
        m_delayTimer.start();
        return;
    }
    // Global coordinates keep the drag steady even if the bar itself moves under the mouse.
    m_pressPosition = event->globalPosition().toPoint();
    m_startRect = m_dragRect = thumb;
    m_dragPosition = value();
    Notify(QDScroll::SB_THUMBTRACK, m_dragPosition);
    RedrawNow();
}

void QDScrollBar::mousePressEvent(QMouseEvent* event) { Press(event); }

// Qt delivers the second press of a quick pair as a double click, and it has to step or drag like
// the first.
void QDScrollBar::mouseDoubleClickEvent(QMouseEvent* event) { Press(event); }

void QDScrollBar::mouseMoveEvent(QMouseEvent* event) {
    const bool left = (event->buttons() & Qt::LeftButton) != 0;
    if (!left) m_hoverWatch = true;
    if (left && IsDragging()) {
        Drag(event->globalPosition().toPoint());
        return;
    }
    const int hit = HitTest(event->position().toPoint());
    if (hit != m_hovered) {
        // While an arrow or the track is held, this pauses the repeat when the mouse slides off
        // the part and resumes it on return.
        m_hovered = hit;
        RedrawNow();
    }
}

void QDScrollBar::Drag(QPoint global) {
    const int t = kArrowLength;
    const int thumb = LengthOf(m_startRect);
    const int m = Length() - kArrowLength - thumb;
    const QPoint moved = global - m_pressPosition;
    QRect rect = m_startRect;  // pulled far aside, the thumb jumps back
    if (std::abs(Across(moved)) < kSnapBack) {
        // Measured from where the drag began, so rounding does not add up over many moves. If the
        // bar has become too short and m is below t, t wins.
        const int start = std::max(t, std::min(m, StartOf(m_startRect) + Along(moved)));
        rect = Span(start, start + thumb);
    }
    if (rect == m_dragRect) return;
    m_dragRect = rect;
    const int position = PosFromOffset(StartOf(rect), thumb);
    // Several pixels can share one position, and the parent hears only of a new one: 150 pixels of
    // travel over 5 steps give a notice about every 30 pixels.
    if (position != m_dragPosition) {
        m_dragPosition = position;
        Notify(QDScroll::SB_THUMBTRACK, position);
    }
    RedrawNow();
}

void QDScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press ends before the notice, so a position the parent sets in answer is no longer held
    // back from redrawing by the drag.
    EndPress(event->position().toPoint());
    if (m_previousCapture != nullptr) Notify(QDScroll::SB_ENDSCROLL, 0);
    m_previousCapture = nullptr;
}

void QDScrollBar::EndPress(QPoint cursor) {
    m_delayTimer.stop();
    m_repeatTimer.stop();
    m_pressPosition = QPoint();
    const int hit = HitTest(cursor);
    if (m_pressed != kNone || hit != m_hovered) {
        m_hovered = hit;
        // From here the thumb is drawn from value() again, so it jumps back unless the parent took
        // over the tracked position.
        m_pressed = kNone;
        RedrawNow();
    }
}

// The platform's leave notice stands for the 100 ms watch of the cursor.
void QDScrollBar::leaveEvent(QEvent* /*event*/) {
    if (!m_hoverWatch) return;
    m_hoverWatch = false;
    m_hovered = kNone;
    RedrawNow();
}

// The wheel belongs to the window the bar scrolls.
void QDScrollBar::wheelEvent(QWheelEvent* event) { event->ignore(); }

// No context menu.
void QDScrollBar::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// The setters above decide when the bar is redrawn.
void QDScrollBar::sliderChange(SliderChange /*change*/) {}

// ---- painting ----

void QDScrollBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QDCanvas canvas(painter, Rect{0, 0, width(), height()});
    Paint(canvas);
}

void QDScrollBar::Paint(QDCanvas& canvas) {
    const int arrow = ShownArrow(), end = Length();
    const bool active = IsActive();
    // An inactive bar or a disabled arrow keeps the background of its cell and loses only the
    // arrow image.
    DrawArrow(canvas, Span(0, arrow), m_hovered == kFirstArrow, m_pressed == kFirstArrow, false,
              !active || (m_arrowFlags & kDisableFirst) != 0);
    DrawArrow(canvas, Span(end - arrow, end), m_hovered == kSecondArrow, m_pressed == kSecondArrow,
              true, !active || (m_arrowFlags & kDisableSecond) != 0);
    const QRect thumb = ShownThumb();
    if (!active || thumb.isEmpty()) {
        DrawTrack(canvas, Span(arrow, end - arrow), false);
        return;
    }
    DrawThumb(canvas, thumb, m_hovered == kThumb || m_pressed == kThumb, m_pressed == kThumb);
    // The two track pieces meet the thumb and the arrows without a gap; a thumb at either end
    // leaves one of them empty.
    const QRect before = Span(arrow, StartOf(thumb));
    const QRect after = Span(StartOf(thumb) + LengthOf(thumb), end - arrow);
    if (!before.isEmpty()) DrawTrack(canvas, before, m_pressed == kTrackBefore);
    if (!after.isEmpty()) DrawTrack(canvas, after, m_pressed == kTrackAfter);
}

namespace {

Rect ToRect(const QRect& r) {
    // QRect's right() and bottom() lie one pixel inside, while Rect ends just past the area:
    // QRect(0, 10, 17, 20) becomes {0, 10, 17, 30}.
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Pressed wins over hot, and the result matches the image numbers 0 to 2 loaded above.
int StateIndex(bool hot, bool pressed) { return pressed ? 2 : hot ? 1 : 0; }

}  // namespace

void QDScrollBar::DrawTrack(QDCanvas& canvas, const QRect& rect, bool pressed) {
    if (rect.isEmpty()) return;
    canvas.DrawImageInRect(m_images[IsVertical()].back[pressed ? 1 : 0], ToRect(rect), 255);
}

void QDScrollBar::DrawArrow(QDCanvas& canvas, const QRect& rect, bool hot, bool pressed,
                            bool second, bool hidden) {
    const Images& images = m_images[IsVertical()];
    canvas.DrawImageInRect(images.back[0], ToRect(rect), 255);
    if (hidden) return;
    const int i = StateIndex(hot, pressed);
    canvas.DrawImageInRect(second ? images.second[i] : images.first[i], ToRect(rect), 255);
}

void QDScrollBar::DrawThumb(QDCanvas& canvas, const QRect& rect, bool hot, bool pressed) {
    const Images& images = m_images[IsVertical()];
    const int i = StateIndex(hot, pressed);
    // The track goes underneath first, so it shows through wherever the thumb image is
    // transparent.
    canvas.DrawImageInRect(images.back[0], ToRect(rect), 255);
    canvas.DrawNineSlice(images.thumb[i], ToRect(rect), 3, 3, 3, 3);
    const SkinImage* grip = images.item[i];
    // The grip is left out on a thumb shorter than 16 pixels.
    if (grip == nullptr || LengthOf(rect) < 16) return;
    if (IsVertical()) {
        // Centred along the bar only: a grip 8 high on a thumb at 40 with height 50 starts at 40 +
        // 21 = 61.
        canvas.DrawImageAt(grip, 0, rect.top() + (rect.height() - grip->height) / 2, 255);
    } else {
        canvas.DrawImageAt(grip, rect.left() + (rect.width() - grip->width) / 2, 0, 255);
    }
}
