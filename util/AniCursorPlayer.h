// Shows an animated cursor on a widget: each step's frame as the widget's QCursor, changed by a
// timer at the step's display time. A null cursor (a missing or bad file) shows the arrow.
// User-interface thread only.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "util/AniCursor.h"

class QWidget;

class CAniCursorPlayer {
  public:
    CAniCursorPlayer();
    ~CAniCursorPlayer();
    CAniCursorPlayer(const CAniCursorPlayer&) = delete;
    CAniCursorPlayer& operator=(const CAniCursorPlayer&) = delete;

    // Takes the frames of cursor (a skin reload gives new ones); a playing widget shows the new
    // cursor from its first step.
    void SetCursor(const CAniCursor& cursor);
    // Shows the cursor on widget from the first step. Playing on the same widget already, it
    // goes on undisturbed (a pointer moving over one spot calls this on every move); on another
    // widget, the old one keeps its last frame.
    void Play(QWidget* widget);
    // Stops changing the widget's cursor; the widget keeps the frame last shown, and its owner
    // sets the cursor it wants next.
    void Stop();
    bool IsPlaying() const;

    // The step shown, and what it shows (the arrow for a null cursor).
    int Step() const { return m_step; }
    const QCursor& CurrentCursor() const;
    // Shows the next step at once and times the one after it; the timer calls it.
    void Advance();

  private:
    void Show();

    CAniCursor m_cursor;
    std::vector<QCursor> m_frames;  // one per frame of m_cursor
    QCursor m_arrow{Qt::ArrowCursor};
    QPointer<QWidget> m_widget;
    QTimer m_timer;
    int m_step = 0;
};
