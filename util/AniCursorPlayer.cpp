/*
 * Runs a widget's cursor through an animation with a single-shot timer. Show sets the current
 * step's cursor and arms the timer for that step's time; the time-out runs Advance, which moves
 * m_step and calls Show again. The widget is held by a QPointer, so once it is destroyed the next
 * time-out finds it null and the loop ends.
 */
#include "util/AniCursorPlayer.h"

#include <QPixmap>
#include <QWidget>

CAniCursorPlayer::CAniCursorPlayer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Advance(); });
}

CAniCursorPlayer::~CAniCursorPlayer() = default;

void CAniCursorPlayer::SetCursor(const CAniCursor& cursor) {
    m_cursor = cursor;
    m_frames.clear();
    for (const AniCursorFrame& frame : m_cursor.Frames()) {
        m_frames.emplace_back(QPixmap::fromImage(frame.image), frame.hotSpot.x(),
                              frame.hotSpot.y());
    }
    // The new cursor may have fewer steps, so the old index could run past its end.
    m_step = 0;
    if (IsPlaying()) Show();
}

void CAniCursorPlayer::Play(QWidget* widget) {
    if (widget == nullptr) return Stop();
    if (IsPlaying() && m_widget == widget) return;
    m_timer.stop();
    m_widget = widget;
    m_step = 0;
    Show();
}

void CAniCursorPlayer::Stop() {
    m_timer.stop();
    m_widget = nullptr;
}

bool CAniCursorPlayer::IsPlaying() const { return !m_widget.isNull(); }

const QCursor& CAniCursorPlayer::CurrentCursor() const {
    if (m_cursor.IsNull()) return m_arrow;
    return m_frames[m_cursor.Steps()[m_step].frame];
}

void CAniCursorPlayer::Advance() {
    if (!m_cursor.IsNull()) {
        // Wraps after the last step: with 3 steps, step 2 goes to (2 + 1) % 3 = 0.
        m_step = (m_step + 1) % static_cast<int>(m_cursor.Steps().size());
    }
    if (IsPlaying()) Show();
}

void CAniCursorPlayer::Show() {
    m_timer.stop();
    if (m_widget.isNull()) return;
    m_widget->setCursor(CurrentCursor());
    // One step alone never changes; nothing to time.
    if (m_cursor.Steps().size() > 1) m_timer.start(m_cursor.StepMilliseconds(m_step));
}
