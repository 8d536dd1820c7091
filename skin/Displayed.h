// CDisplayed: the one-line notice strip of the main window. A text slides in from the right
// edge, one pixel a tick, and starts again when it has left on the left; a broadcast text runs
// for a number of passes and then the default notice returns. The motion stops while the mouse
// is over the strip. The owner drives it with timer 1001 (StartTimer; tests call Tick), which
// runs only while the strip can be seen: not while it or its window is hidden, minimised or of
// no size, when the text waits where it stands. User-interface thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "util/Color.h"

class QFont;

class CDisplayed : public QWidget {
  public:
    static constexpr int kTimerId = 1001;

    explicit CDisplayed(QWidget* parent = nullptr);
    ~CDisplayed() override;

    // The text shown endlessly when nothing else runs; set before the first SetColors.
    void SetDefaultText(const std::string& text) { m_defaultText = text; }
    // Not owned (from the font cache); null draws with the widget's font.
    void SetTextFont(const QFont* font) { m_font = font; }
    // Stores both colours and starts the default text endlessly.
    void SetColors(COLORREF background, COLORREF text);
    // The text waits with its pass count (0 endless; n passes, then the default) until the
    // current pass ends, or with redraw replaces it at once from the right edge.
    void SetText(const std::string& text, int repeatCount, bool redraw);
    // Draws the text block (lines split at "\n") and puts it at the right edge.
    void RenderText(const std::string& text);

    // Starts (or restarts) the timer that calls Tick every ms while the strip can be seen; 0
    // stops it.
    void StartTimer(int ms);
    // The timer runs: the text moves.
    bool IsMoving() const { return m_timer.isActive(); }
    // One tick of timer 1001: the text moves one pixel left unless paused.
    void Tick();

    int X() const { return m_x; }
    int TextWidth() const { return m_textWidth; }
    int TextHeight() const { return m_textHeight; }
    int RepeatCount() const { return m_repeatCount; }
    bool IsPaused() const { return m_paused; }
    const std::string& CurrentText() const { return m_currentText; }
    bool HasPending() const { return m_hasPending; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The strip's window: its size and its minimised state.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // Runs the timer while the strip can be seen, stops it while not.
    void FollowVisibility(bool restart = false);

    bool m_paused = false;
    COLORREF m_background = 0;
    COLORREF m_textColor = 0;
    const QFont* m_font = nullptr;
    QImage m_textImage;
    int m_textWidth = 0;
    int m_textHeight = 0;
    int m_x = 0;
    std::string m_defaultText;
    std::string m_currentText;
    std::string m_pendingText;
    bool m_hasPending = false;
    int m_stripWidth = 0;  // the width last seen; 0 while none is known
    int m_repeatCount = 0;
    int m_stepMs = 0;             // the owner's period; 0: stopped
    QPointer<QWidget> m_watched;  // the window whose events FollowVisibility follows
    QTimer m_timer;
};
