/*
 * Replaces the scroll bars of a QAbstractScrollArea with skinned ones and answers Win32-style
 * scroll calls for it. AttachSkinScrollBar copies the Qt bars' values into a SkinSBState held in a
 * static map keyed by area, then swaps the widgets; DetachSkinScrollBar puts plain bars back. The
 * Hook_ functions work on that state for an attached area and otherwise pass the call to their
 * True counterparts, which drive the Qt bar. Mouse input goes through CSkinScrollBar::Scroll,
 * which tells the listener and moves the Qt value; sliderChange then carries the value back into
 * the state that painting and hit testing read.
 */
#include "skin/SkinScrollBar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>
#include <map>
#include <memory>

// The property of an attached area: its state and the widgets that serve it.
struct SkinSBAttachment : ISkinSBHost, QObject {
    SkinSBState state;
    QAbstractScrollArea* area = nullptr;
    // Not owned: every paint reads through this pointer, so the image must outlive the attachment.
    const QImage* skin = nullptr;
    // The policies found when attaching, indexed by SB_HORZ and SB_VERT and put back when
    // detaching.
    Qt::ScrollBarPolicy oldPolicy[2] = {Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded};
    CSkinScrollBar* bars[2] = {nullptr, nullptr};  // [SB_HORZ], [SB_VERT]; owned by the area
    QPointer<QWidget> sizeBox;
    // True from a RecalcFrame request until ApplyFrame runs.
    bool frameQueued = false;
    std::function<void(int, int, int)> listener;
    QMetaObject::Connection destroyedConnection;

    bool IsWindowVisible() const override { return area->isVisible(); }
    void RecalcFrame() override;
    void RedrawBar(int bar) override {
        if (bars[bar] != nullptr) bars[bar]->update();
    }
    // The left-scroll flag follows the area's layout direction.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyFrame();
};

namespace {

// The map owns the attachments, so erasing an entry destroys one unless it was moved out first.
std::map<QAbstractScrollArea*, std::unique_ptr<SkinSBAttachment>>& Attachments() {
    static std::map<QAbstractScrollArea*, std::unique_ptr<SkinSBAttachment>> attachments;
    return attachments;
}

SkinSBAttachment* Find(QAbstractScrollArea* area) {
    auto found = Attachments().find(area);
    return found == Attachments().end() ? nullptr : found->second.get();
}

QScrollBar* QtBar(QAbstractScrollArea* area, int bar) {
    if (area == nullptr) return nullptr;
    if (bar == SB_VERT) return area->verticalScrollBar();
    if (bar == SB_HORZ) return area->horizontalScrollBar();
    return nullptr;
}

// Win32's view of a Qt bar.
SCROLLINFO InfoOf(const QScrollBar& bar) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = bar.minimum();
    info.nPage = static_cast<UINT>(std::max(0, bar.pageStep()));
    // Win32 counts the page into the maximum: a Qt bar with maximum 80 and page 20 becomes nMax
    // 99. A page of 0 or 1 adds nothing.
    info.nMax = bar.maximum() + std::max(0, bar.pageStep() - 1);
    info.nPos = bar.value();
    info.nTrackPos = bar.sliderPosition();
    return info;
}

// Sets a Qt bar from Win32 values: Qt's maximum is the last position a page can start at.
void SetQtBar(QScrollBar& bar, const SCROLLINFO& info) {
    // A page above INT32_MAX would turn negative as an int.
    const int page = static_cast<int>(std::min<UINT>(info.nPage, INT32_MAX));
    bar.setPageStep(page);
    // Undoes InfoOf: nMax 99 with page 20 gives Qt's maximum 99 - 19 = 80. When the page is longer
    // than the range, the max below keeps it from falling under nMin.
    const long long last = static_cast<long long>(info.nMax) - std::max(0, page - 1);
    bar.setRange(info.nMin, static_cast<int>(std::max<long long>(info.nMin, last)));
    // Set last, because Qt clamps a value to the range in force at that moment.
    bar.setValue(info.nPos);
}

// The 14 x 14 corner where both bars meet.
class CSkinSizeBox : public QWidget {
  public:
    CSkinSizeBox(SkinSBAttachment* attachment, QWidget* parent)
        : QWidget(parent), m_attachment(attachment) {
        setFixedSize(CSkinScrollBar::kCell, CSkinScrollBar::kCell);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Two corner cells lie side by side in the third row of the skin; the second one is for a
        // vertical bar on the left.
        const int x = m_attachment->state.leftScrollBar ? CSkinScrollBar::kCell : 0;
        painter.drawImage(
            QPoint(0, 0), *m_attachment->skin,
            QRect(x, 2 * CSkinScrollBar::kCell, CSkinScrollBar::kCell, CSkinScrollBar::kCell));
    }

  private:
    SkinSBAttachment* m_attachment;
};

}  // namespace

void SkinSBAttachment::RecalcFrame() {
    // The area may be in the middle of its own layout: lay it out again once that is over.
    if (frameQueued) return;
    // Several requests before the event loop runs again lead to a single layout pass.
    frameQueued = true;
    // The attachment is the context object, so Qt drops the queued call if the attachment is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { ApplyFrame(); }, Qt::QueuedConnection);
}

void SkinSBAttachment::ApplyFrame() {
    // Cleared before the policies change, so that a request raised by the relayout below can queue
    // another pass.
    frameQueued = false;
    // The style bits alone decide what is shown: Qt gets a fixed on or off and no longer judges by
    // need.
    area->setVerticalScrollBarPolicy(state.HasBar(SB_VERT) ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(state.HasBar(SB_HORZ) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
    if (sizeBox) sizeBox->update();
}

bool SkinSBAttachment::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area && event->type() == QEvent::LayoutDirectionChange) {
        const bool left = area->layoutDirection() == Qt::RightToLeft;
        if (left != state.leftScrollBar) {
            state.leftScrollBar = left;
            RecalcFrame();
        }
    }
    // Only watches: the area still handles the event itself.
    return false;
}

// Refuses a null area, a null or empty image and an area that is already attached, before anything
// is changed.
bool AttachSkinScrollBar(QAbstractScrollArea* area, const QImage* skin) {
    if (area == nullptr || skin == nullptr || skin->isNull() || Find(area) != nullptr) {
        return false;
    }
    auto attachment = std::make_unique<SkinSBAttachment>();
    SkinSBAttachment* a = attachment.get();
    a->area = area;
    a->skin = skin;
    a->state.host = a;
    // Holds for subclasses of QTextEdit too, but not for QPlainTextEdit, which does not derive
    // from it.
    a->state.richEdit = qobject_cast<QTextEdit*>(area) != nullptr;
    a->state.leftScrollBar = area->layoutDirection() == Qt::RightToLeft;
    a->oldPolicy[SB_HORZ] = area->horizontalScrollBarPolicy();
    a->oldPolicy[SB_VERT] = area->verticalScrollBarPolicy();
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        const QScrollBar* own = QtBar(area, bar);
        const Qt::ScrollBarPolicy policy = a->oldPolicy[bar];
        a->state.Info(bar) = InfoOf(*own);
        // A policy of as needed is settled once here from the current range; afterwards the show
        // rule of SkinSB_SetScrollInfo keeps the style bits.
        const bool shown = policy == Qt::ScrollBarAlwaysOn ||
                           (policy == Qt::ScrollBarAsNeeded && own->maximum() > own->minimum());
        if (shown) a->state.style |= SkinSBState::StyleBit(bar);
    }
    // Registered before the new bars are installed, because sliderChange passes values to the
    // state only for an attachment that Find returns.
    Attachments()[area] = std::move(attachment);
    // The bars take over the old ones' values, which reach the state through the hooks.
    a->bars[SB_HORZ] = new CSkinScrollBar(Qt::Horizontal, a);
    a->bars[SB_VERT] = new CSkinScrollBar(Qt::Vertical, a);
    // The area takes ownership of the new bar, copies the old bar's slider values to it and
    // deletes the old one.
    area->setHorizontalScrollBar(a->bars[SB_HORZ]);
    area->setVerticalScrollBar(a->bars[SB_VERT]);
    auto* box = new CSkinSizeBox(a, area);
    a->sizeBox = box;
    area->setCornerWidget(box);
    area->installEventFilter(a);
    // A destroyed area detaches itself; its bars went with it.
    a->destroyedConnection =
        QObject::connect(area, &QObject::destroyed, [area] { Attachments().erase(area); });
    // Called directly instead of queued, so the policies match the state when the function
    // returns.
    a->ApplyFrame();
    return true;
}

bool DetachSkinScrollBar(QAbstractScrollArea* area) {
    auto found = Attachments().find(area);
    if (found == Attachments().end()) return false;
    // Taken out of the map first: from here Find fails, and slider changes during the teardown no
    // longer reach the state. The local pointer keeps the attachment alive until the end, since
    // the skinned bars refer to it until they are replaced.
    std::unique_ptr<SkinSBAttachment> attachment = std::move(found->second);
    Attachments().erase(found);
    const SkinSBState state = attachment->state;
    area->removeEventFilter(attachment.get());
    QObject::disconnect(attachment->destroyedConnection);
    area->setCornerWidget(nullptr);
    // Clearing the corner widget does not delete it. If the box is already gone, the QPointer is
    // null and the delete does nothing.
    delete attachment->sizeBox.data();
    // Plain bars with the state's values, the vertical first.
    for (int bar : {SB_VERT, SB_HORZ}) {
        auto* plain = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal);
        if (bar == SB_VERT) {
            area->setVerticalScrollBar(plain);
            area->setVerticalScrollBarPolicy(attachment->oldPolicy[bar]);
        } else {
            area->setHorizontalScrollBar(plain);
            area->setHorizontalScrollBarPolicy(attachment->oldPolicy[bar]);
        }
        // Overrides the values Qt carried over from the skinned bar: calls such as
        // SkinSB_SetScrollPos change only the state, so the two can differ.
        SetQtBar(*plain, state.Info(bar));
        // A plain bar has no separate arrow flags, so one disabled arrow is dropped here.
        plain->setEnabled(state.ArrowFlags(bar) != ESB_DISABLE_BOTH);
    }
    return true;
}

// The pointer is good only while the area stays attached.
SkinSBState* FindSkinScrollBar(QAbstractScrollArea* area) {
    SkinSBAttachment* a = Find(area);
    return a != nullptr ? &a->state : nullptr;
}

void SetSkinScrollListener(QAbstractScrollArea* area, std::function<void(int, int, int)> listener) {
    // Does nothing for an area that is not attached. The listener goes with the attachment, so it
    // has to be set again after a new attach.
    if (SkinSBAttachment* a = Find(area)) a->listener = std::move(listener);
}

// ---- the calls ----

int Hook_SetScrollInfo(QAbstractScrollArea* area, int bar, const SCROLLINFO* info, bool redraw) {
    if (info == nullptr) return 0;
    // For an attached area only the state changes; the Qt bar's own value is not moved by this
    // call.
    if (SkinSBAttachment* a = Find(area)) return SkinSB_SetScrollInfo(a->state, bar, *info, redraw);
    return TrueSetScrollInfo(area, bar, info, redraw);
}

bool Hook_GetScrollInfo(QAbstractScrollArea* area, int bar, SCROLLINFO* info) {
    if (info == nullptr) return false;
    if (SkinSBAttachment* a = Find(area)) return SkinSB_GetScrollInfo(a->state, bar, *info);
    return TrueGetScrollInfo(area, bar, info);
}

int Hook_SetScrollPos(QAbstractScrollArea* area, int bar, int pos, bool redraw) {
    if (SkinSBAttachment* a = Find(area)) return SkinSB_SetScrollPos(a->state, bar, pos, redraw);
    return TrueSetScrollPos(area, bar, pos, redraw);
}

int Hook_GetScrollPos(QAbstractScrollArea* area, int bar) {
    if (SkinSBAttachment* a = Find(area)) return SkinSB_GetScrollPos(a->state, bar);
    return TrueGetScrollPos(area, bar);
}

bool Hook_GetScrollRange(QAbstractScrollArea* area, int bar, int* min, int* max) {
    if (SkinSBAttachment* a = Find(area)) return SkinSB_GetScrollRange(a->state, bar, min, max);
    return TrueGetScrollRange(area, bar, min, max);
}

bool Hook_SetScrollRange(QAbstractScrollArea* area, int bar, int min, int max, bool redraw) {
    if (SkinSBAttachment* a = Find(area)) {
        return SkinSB_SetScrollRange(a->state, bar, min, max, redraw);
    }
    return TrueSetScrollRange(area, bar, min, max, redraw);
}

bool Hook_ShowScrollBar(QAbstractScrollArea* area, int bar, bool show) {
    if (SkinSBAttachment* a = Find(area)) return SkinSB_ShowScrollBar(a->state, bar, show);
    return TrueShowScrollBar(area, bar, show);
}

bool Hook_EnableScrollBar(QAbstractScrollArea* area, int bars, UINT flags) {
    if (SkinSBAttachment* a = Find(area)) return SkinSB_EnableScrollBar(a->state, bars, flags);
    return TrueEnableScrollBar(area, bars, flags);
}

int TrueSetScrollInfo(QAbstractScrollArea* area, int bar, const SCROLLINFO* in, bool /*redraw*/) {
    QScrollBar* qt = QtBar(area, bar);
    if (qt == nullptr || in == nullptr) return 0;
    // Starts from the current values, so whatever the mask leaves out is kept in Win32 terms: on a
    // 0..99 bar, raising the page from 20 to 50 moves Qt's maximum from 80 to 50.
    SCROLLINFO info = InfoOf(*qt);
    if ((in->fMask & SIF_PAGE) != 0) info.nPage = in->nPage;
    if ((in->fMask & SIF_RANGE) != 0) {
        info.nMin = in->nMin;
        info.nMax = in->nMax;
    }
    if ((in->fMask & SIF_POS) != 0) info.nPos = in->nPos;
    SetQtBar(*qt, info);
    // Read back from the bar, so the result is the position after Qt's clamping.
    return qt->value();
}

bool TrueGetScrollInfo(QAbstractScrollArea* area, int bar, SCROLLINFO* out) {
    QScrollBar* qt = QtBar(area, bar);
    if (qt == nullptr || out == nullptr) return false;
    // The whole structure is overwritten next, fMask included, so the caller's mask is saved.
    // Fields that were not asked for are filled in too, unlike in SkinSB_GetScrollInfo.
    const UINT mask = out->fMask;
    *out = InfoOf(*qt);
    out->fMask = mask;
    return (mask & SIF_ALL) != 0;
}

int TrueSetScrollPos(QAbstractScrollArea* area, int bar, int pos, bool /*redraw*/) {
    QScrollBar* qt = QtBar(area, bar);
    if (qt == nullptr) return 0;
    const int previous = qt->value();
    // Qt clamps the position to its range, whereas SkinSB_SetScrollPos stores it as given.
    qt->setValue(pos);
    return previous;
}

int TrueGetScrollPos(QAbstractScrollArea* area, int bar) {
    QScrollBar* qt = QtBar(area, bar);
    return qt != nullptr ? qt->value() : 0;
}

bool TrueGetScrollRange(QAbstractScrollArea* area, int bar, int* min, int* max) {
    QScrollBar* qt = QtBar(area, bar);
    if (qt == nullptr || min == nullptr || max == nullptr) return false;
    // Goes through InfoOf so that max counts the page in: 99, not Qt's 80, for a page of 20.
    const SCROLLINFO info = InfoOf(*qt);
    *min = info.nMin;
    *max = info.nMax;
    return true;
}

bool TrueSetScrollRange(QAbstractScrollArea* area, int bar, int min, int max, bool redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    // The comma expression makes the answer true once the bar exists, whatever position
    // TrueSetScrollInfo returns. The page is not in the mask, so it stays.
    return QtBar(area, bar) != nullptr && (TrueSetScrollInfo(area, bar, &info, redraw), true);
}

bool TrueShowScrollBar(QAbstractScrollArea* area, int bar, bool show) {
    if (area == nullptr || (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)) return false;
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar != SB_VERT) area->setHorizontalScrollBarPolicy(policy);
    if (bar != SB_HORZ) area->setVerticalScrollBarPolicy(policy);
    return true;
}

bool TrueEnableScrollBar(QAbstractScrollArea* area, int bars, UINT flags) {
    // A Qt bar is enabled or disabled whole: only both arrows disabled disable it.
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (bars != bar && bars != SB_BOTH) continue;
        QScrollBar* qt = QtBar(area, bar);
        if (qt == nullptr) continue;
        // A single disabled arrow therefore counts as enabled and even turns a disabled bar back
        // on.
        const bool enabled = flags != ESB_DISABLE_BOTH;
        changed |= qt->isEnabled() != enabled;
        qt->setEnabled(enabled);
    }
    return changed;
}

// ---- the skinned bar ----

CSkinScrollBar::CSkinScrollBar(Qt::Orientation orientation, SkinSBAttachment* attachment)
    : QScrollBar(orientation), m_attachment(attachment) {
    // Without tracking, Qt sends moves only while a button is held, and the hover look would not
    // follow the cursor.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Two timers make the auto-repeat: m_delay fires once after a press, and OnTimer then starts
    // m_repeat.
    m_delay.setSingleShot(true);
    m_delay.setInterval(kDelayMs);
    m_repeat.setInterval(kRepeatMs);
    QObject::connect(&m_delay, &QTimer::timeout, this, [this] { OnTimer(kDelayTimer); });
    QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { OnTimer(kRepeatTimer); });
}

CSkinScrollBar::~CSkinScrollBar() = default;

SkinSBState& CSkinScrollBar::State() const { return m_attachment->state; }

QSize CSkinScrollBar::sizeHint() const {
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(kCell, base.height()) : QSize(base.width(), kCell);
}

QSize CSkinScrollBar::minimumSizeHint() const {
    // Room for the two arrows and no track.
    return orientation() == Qt::Vertical ? QSize(kCell, 2 * kCell) : QSize(2 * kCell, kCell);
}

void CSkinScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    // The area set its range, page or value: the state follows, as the area's own calls would.
    if (Find(m_attachment->area) != m_attachment) return;
    // Taken from the Qt bar as a whole, so values that calls stored only in the state are replaced
    // here.
    SCROLLINFO info = InfoOf(*this);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Applies the same limits and show rule as a caller's request. When all content fits, Qt's
    // maximum is 0; with page 200 that becomes 0..199, whose span of 199 is below the page, so the
    // bar hides.
    Hook_SetScrollInfo(m_attachment->area, Bar(), &info, true);
}

QRect CSkinScrollBar::ThumbRect() const {
    const SkinSBThumb thumb = SkinSB_Thumb(State().Info(Bar()), TrackLength());
    if (!thumb.present || TrackLength() <= 0) return QRect();
    // The thumb offset counts from the start of the track, which begins after the first arrow.
    const int start = kCell + thumb.offset;
    return orientation() == Qt::Vertical ? QRect(0, start, width(), thumb.length)
                                         : QRect(start, 0, thumb.length, height());
}

int CSkinScrollBar::PartAt(QPoint p) const {
    if (!rect().contains(p)) return SBPART_NONE;
    const int along = Along(p);
    const int vertical = orientation() == Qt::Vertical ? SBPART_VERTICAL : 0;
    int part = SBPART_NONE;
    // The arrows are tested first and answer even when there is no thumb; the track then counts as
    // no part.
    if (along < kCell) {
        part = SBPART_FIRST_ARROW;
    } else if (along >= Length() - kCell) {
        part = SBPART_SECOND_ARROW;
    } else {
        const QRect thumb = ThumbRect();
        if (thumb.isEmpty()) return SBPART_NONE;
        const int start = Along(thumb.topLeft());
        // Computed from the length because QRect's bottom and right are the last pixels inside,
        // one short of the end.
        const int end = start + (orientation() == Qt::Vertical ? thumb.height() : thumb.width());
        part =
            along < start ? SBPART_TRACK_BEFORE : (along < end ? SBPART_THUMB : SBPART_TRACK_AFTER);
    }
    // The vertical thumb is 3 | 0x10 = 0x13, so code that compares only the kind of part masks
    // SBPART_VERTICAL off first.
    return part | vertical;
}

void CSkinScrollBar::Scroll(int code, int pos) {
    // The listener runs before the bar moves, so it still finds the old position in the state.
    if (m_attachment->listener) m_attachment->listener(Bar(), code, pos);
    switch (code) {
        case SB_LINEUP:
            // Qt applies its own step and clamps the result; a changed value comes back to the
            // state through sliderChange.
            triggerAction(SliderSingleStepSub);
            break;
        case SB_LINEDOWN:
            triggerAction(SliderSingleStepAdd);
            break;
        case SB_PAGEUP:
            triggerAction(SliderPageStepSub);
            break;
        case SB_PAGEDOWN:
            triggerAction(SliderPageStepAdd);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            setValue(pos);
            break;
        // SB_ENDSCROLL ends up here: it reaches the listener but moves nothing.
        default:
            break;
    }
}

void CSkinScrollBar::SetHot(int part) {
    // Mouse moves within one part cause no repaint.
    if (State().hotPart == part) return;
    State().hotPart = part;
    update();
}

namespace {

// Gives the code a held part repeats. The thumb and SBPART_NONE give -1, which the repeat timer
// takes as nothing to repeat.
int CodeOf(int part) {
    switch (part & ~SBPART_VERTICAL) {
        case SBPART_FIRST_ARROW:
            return SB_LINEUP;
        case SBPART_SECOND_ARROW:
            return SB_LINEDOWN;
        case SBPART_TRACK_BEFORE:
            return SB_PAGEUP;
        case SBPART_TRACK_AFTER:
            return SB_PAGEDOWN;
        default:
            return -1;
    }
}

}  // namespace

void CSkinScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_cursor = event->position().toPoint();
    SkinSBState& state = State();
    const SCROLLINFO& info = state.Info(Bar());
    const int part = PartAt(m_cursor);
    // Without a usable range even the arrows ignore the press.
    if (!SkinSB_Usable(info) || part == SBPART_NONE) return;
    state.hotPart = state.pressedPart = part;
    state.tracking = true;
    if ((part & ~SBPART_VERTICAL) == SBPART_THUMB) {
        // A click on the thumb without a move then reports the unchanged position on release.
        state.trackPos = info.nPos;
        // Remembers where the thumb was gripped, so it does not jump to the cursor: a thumb
        // starting at 94 and pressed at 100 gives 6.
        state.dragOffset = Along(m_cursor) - Along(ThumbRect().topLeft());
    } else {
        // The first step happens at once; further ones wait for the delay and then follow the
        // repeat timer.
        state.repeatCode = CodeOf(part);
        Scroll(state.repeatCode, 0);
        m_delay.start();
    }
    update();
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    m_cursor = event->position().toPoint();
    SkinSBState& state = State();
    const SCROLLINFO& info = state.Info(Bar());
    // A move without the left button down counts as hovering, even if tracking is still set.
    if (!state.tracking || (event->buttons() & Qt::LeftButton) == 0) {
        state.trackingLeave = true;
        SetHot(SkinSB_Usable(info) ? PartAt(m_cursor) : SBPART_NONE);
        return;
    }
    if ((state.pressedPart & ~SBPART_VERTICAL) == SBPART_THUMB) {
        const QRect thumb = ThumbRect();
        const int thumbLength = orientation() == Qt::Vertical ? thumb.height() : thumb.width();
        // Turns the cursor into a thumb start relative to the track: cursor 110, grip 6 and a 14
        // pixel arrow give p = 90. With 80 steps over 160 pixels that is position 45. Before the
        // track start it stays 0.
        const int p = std::max(0, Along(m_cursor) - state.dragOffset - kCell);
        const int position = SkinSB_DragPosition(info, p, TrackLength() - thumbLength);
        // Moves that stay within one position report nothing. Scroll updates the state behind
        // info, so the next move compares with the new position.
        if (position != info.nPos) {
            state.trackPos = position;
            Scroll(state.richEdit ? SB_THUMBPOSITION : SB_THUMBTRACK, position);
        }
        return;
    }
    // Off the pressed part the repeat pauses; back on it, it goes on.
    SetHot(PartAt(m_cursor) == state.pressedPart ? state.pressedPart : SBPART_NONE);
}

void CSkinScrollBar::OnTimer(int id) {
    SkinSBState& state = State();
    if (id == kDelayTimer) {
        // The delay is single-shot, but this also covers OnTimer being called before it has run
        // out.
        m_delay.stop();
        m_repeat.start();
        return;
    }
    if (id != kRepeatTimer) return;
    if (state.pressedPart == SBPART_NONE || state.repeatCode < 0) {
        m_repeat.stop();
        return;
    }
    if (state.hotPart != state.pressedPart) return;  // paused while the cursor is off
    // Paging stops once the thumb reaches the cursor. With 0..99, page 20 and a 200 pixel track,
    // position 40 puts the thumb on pixels 94 to 133, so a cursor at 150 pages on to 60; the thumb
    // then covers 134 to 173 and the repeat ends until another press.
    if (state.repeatCode == SB_PAGEUP || state.repeatCode == SB_PAGEDOWN) {
        const QRect thumb = ThumbRect();
        const int at = Along(m_cursor);
        const bool beyond = state.repeatCode == SB_PAGEUP ? at < Along(thumb.topLeft())
                                                          : at > Along(thumb.bottomRight());
        if (thumb.isEmpty() || !beyond) {
            m_repeat.stop();
            return;
        }
    }
    Scroll(state.repeatCode, 0);
}

bool CSkinScrollBar::IsTimerRunning(int id) const {
    if (id == kDelayTimer) return m_delay.isActive();
    if (id == kRepeatTimer) return m_repeat.isActive();
    return false;
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    SkinSBState& state = State();
    // A press that was ignored left no pressed part, so its release reports nothing.
    if (event->button() != Qt::LeftButton || state.pressedPart == SBPART_NONE || !state.tracking) {
        return;
    }
    m_cursor = event->position().toPoint();
    if ((state.pressedPart & ~SBPART_VERTICAL) == SBPART_THUMB) {
        // A drag closes with its final position and then the end code, in that order, even if the
        // thumb never moved.
        Scroll(SB_THUMBPOSITION, state.trackPos);
        Scroll(SB_ENDSCROLL, 0);
        // Looked up after the final move, since the cursor may have been let go away from the
        // thumb.
        state.hotPart = PartAt(m_cursor);
    } else {
        m_delay.stop();
        m_repeat.stop();
        Scroll(SB_ENDSCROLL, 0);
    }
    // The press is cleared only after the reports, so the listener is called while tracking is
    // still set.
    state.pressedPart = SBPART_NONE;
    state.dragOffset = 0;
    state.repeatCode = -1;
    state.tracking = false;
    state.trackPos = 0;
    update();
}

// QWidget's default handler would treat the second press of a double click as a normal press; here
// it does nothing, and the release after it finds no pressed part.
void CSkinScrollBar::mouseDoubleClickEvent(QMouseEvent* /*event*/) {}

void CSkinScrollBar::leaveEvent(QEvent* /*event*/) {
    SkinSBState& state = State();
    state.trackingLeave = false;
    // While a part is held, the hot part is left to mouseMoveEvent, which decides whether the
    // repeat is paused.
    if (!state.tracking) SetHot(SBPART_NONE);
}

void CSkinScrollBar::DrawCell(QPainter& painter, int cellX, QPoint at) const {
    // The skin's first row serves the vertical bar and the second the horizontal one. cellX is in
    // pixels, not a cell index.
    const int row = orientation() == Qt::Vertical ? 0 : kCell;
    painter.drawImage(at, *m_attachment->skin, QRect(cellX, row, kCell, kCell));
}

void CSkinScrollBar::DrawThumb(QPainter& painter, const QRect& thumb, int look) const {
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? thumb.height() : thumb.width();
    const int row = vertical ? 0 : kCell;
    // Three body cells start at x 112 and three grip cells at 154, each set in the order normal,
    // hot, pressed.
    const int bodyX = 112 + look * kCell;
    const QImage& skin = *m_attachment->skin;
    QImage composed(thumb.size(), QImage::Format_ARGB32_Premultiplied);
    // Transparent pixels of the skin show white, not the track behind the thumb.
    composed.fill(Qt::white);
    QPainter out(&composed);
    // Pieces of the body cell along the bar: from, length, to.
    auto piece = [&](int from, int size, int to) {
        const QRect source = vertical ? QRect(bodyX, row + from, kCell, size)
                                      : QRect(bodyX + from, row, size, kCell);
        out.drawImage(vertical ? QPoint(0, to) : QPoint(to, 0), skin, source);
    };
    // Repeats the middle 8 pixels of the cell between two 4 pixel caps. A length of 40 gets pieces
    // at 4, 12, 20 and 28 and caps at 0 and 36; the smallest length, 10, gets one piece of 2.
    for (int at = 4; at < length - 4; at += 8) piece(4, std::min(8, length - 4 - at), at);
    piece(0, 4, 0);
    piece(kCell - 4, 4, length - 4);
    // Shorter thumbs have no grip. At length 40 it is centred at (40 - 14) / 2 = 13.
    if (length > 22) {
        const int grip = (length - kCell) / 2;
        const QRect source(154 + look * kCell, row, kCell, kCell);
        out.drawImage(vertical ? QPoint(0, grip) : QPoint(grip, 0), skin, source);
    }
    out.end();
    painter.drawImage(thumb.topLeft(), composed);
}

void CSkinScrollBar::paintEvent(QPaintEvent* /*event*/) {
    const SkinSBState& state = State();
    const int bar = Bar();
    // One disabled arrow is enough to give both arrows the disabled look and leave out the thumb.
    const bool disabled = state.ArrowFlags(bar) != 0;
    const int row = orientation() == Qt::Vertical ? 0 : kCell;
    const bool vertical = orientation() == Qt::Vertical;
    QPainter painter(this);
    const QRect track = vertical ? QRect(0, kCell, width(), TrackLength())
                                 : QRect(kCell, 0, TrackLength(), height());
    if (!track.isEmpty()) {
        // The single track cell is stretched over the whole track.
        painter.drawImage(track, *m_attachment->skin, QRect(196, row, kCell, kCell));
    }
    const QRect thumb = ThumbRect();
    // The thumb is at least 10 pixels long and can exceed a very short track; it is then not
    // drawn.
    const bool thumbFits =
        !thumb.isEmpty() && (vertical ? thumb.height() : thumb.width()) <= TrackLength();
    if (!track.isEmpty() && thumbFits && !disabled) {
        const int part = (vertical ? SBPART_VERTICAL : 0) | SBPART_THUMB;
        // A dragged thumb keeps its pressed look wherever the cursor goes, while an arrow loses it
        // when the cursor leaves.
        const int look = state.tracking && state.pressedPart == part ? 2
                         : state.hotPart == part                     ? 1
                                                                     : 0;
        DrawThumb(painter, thumb, look);
    }
    auto arrowLook = [&](int part) {
        part |= vertical ? SBPART_VERTICAL : 0;
        if (disabled) return 3;
        if (state.hotPart != part) return 0;  // off the pressed part it shows normal
        return state.tracking && state.pressedPart == part ? 2 : 1;
    };
    DrawCell(painter, arrowLook(SBPART_FIRST_ARROW) * kCell, QPoint(0, 0));
    const QPoint end = vertical ? QPoint(0, height() - kCell) : QPoint(width() - kCell, 0);
    // Each arrow has four looks side by side, the second arrow's starting at 56: pressed is look
    // 2, so its cell is at 56 + 28 = 84.
    DrawCell(painter, 56 + arrowLook(SBPART_SECOND_ARROW) * kCell, end);
}
