/*
 * Draws a text once into an image and slides that image across the strip, one pixel a tick.
 * SetText stores the next text, RenderText turns it into the image and puts m_x at the right edge,
 * Tick moves m_x and decides what follows a finished pass, and paintEvent copies the part that
 * shows. FollowVisibility alone starts and stops the timer, and the show, hide, move, resize and
 * window events all lead to it.
 */
#include "skin/Displayed.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "util/Image.h"

CDisplayed::CDisplayed(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves would arrive only with a button held, and hovering would not pause
    // the text.
    setMouseTracking(true);
    // Holds because paintEvent fills the whole strip itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

CDisplayed::~CDisplayed() = default;

// The colours are drawn into the image, so it has to be rendered anew. A running or waiting text
// gives way to the default.
void CDisplayed::SetColors(COLORREF background, COLORREF text) {
    m_background = background;
    m_textColor = text;
    SetText(m_defaultText, 0, true);
}

void CDisplayed::SetText(const std::string& text, int repeatCount, bool redraw) {
    m_pendingText = text;
    m_hasPending = true;
    m_repeatCount = repeatCount;
    if (redraw) {
        RenderText(text);
        update();
    }
}

void CDisplayed::RenderText(const std::string& text) {
    m_hasPending = false;
    m_currentText = text;
    const QFont font = m_font != nullptr ? *m_font : this->font();
    const QFontMetrics metrics(font);
    const QString all = QString::fromStdString(text);
    int width = 0;
    int height = 0;
    for (const QString& line : all.split('\n')) {
        width = std::max(width, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    m_textWidth = width;
    m_textHeight = height;
    // At least 1 x 1, since a QImage of no size is null and cannot be painted on. m_textWidth
    // keeps the true 0.
    m_textImage =
        QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    m_textImage.fill(ToQColor(m_background));
    QPainter painter(&m_textImage);
    DrawTextPlain(painter, &font, Rect{0, 0, width, height}, TextFlagsFromDt(0), all, m_textColor);
    painter.end();
    // A strip whose size has not reached it yet (placed while its window is hidden) starts at
    // the width it was given.
    m_x = m_stripWidth > 0 ? m_stripWidth : this->width();
}

void CDisplayed::StartTimer(int ms) {
    m_stepMs = std::max(ms, 0);
    FollowVisibility(true);
}

void CDisplayed::FollowVisibility(bool restart) {
    QWidget* top = window();
    if (top != m_watched) {
        // m_watched is a QPointer, null once its window is destroyed, so no dead window is
        // touched. The strip may get another window, which is noticed at the next call.
        if (m_watched) m_watched->removeEventFilter(this);
        m_watched = top;
        if (top != this) top->installEventFilter(this);
    }
    // A minimised window's children stay visible to Qt; a window of no size shows none.
    const bool seen =
        m_stepMs > 0 && isVisible() && !top->isMinimized() && !visibleRegion().isEmpty();
    if (!seen) {
        // m_x is left alone, so the text goes on from where it stood. A running timer is restarted
        // only on request, as that would put off its next tick.
        m_timer.stop();
    } else if (restart || !m_timer.isActive()) {
        m_timer.start(m_stepMs);
    }
}

void CDisplayed::Tick() {
    if (m_paused) return;
    --m_x;
    // A 40-pixel text in a 100-pixel strip goes from 100 to -41, 141 ticks a pass.
    if (m_x < -m_textWidth) {
        // A waiting text comes before the count, which SetText has already set for it. With a
        // count of 2, the first pass ends at 1 and runs again; the second ends at 0 and brings the
        // default.
        if (m_hasPending) {
            RenderText(m_pendingText);
        } else if (m_repeatCount > 0) {
            --m_repeatCount;
            if (m_repeatCount == 0) {
                SetText(m_defaultText, 0, true);
            } else {
                m_x = m_stripWidth;
            }
        } else {
            m_x = width();
        }
    }
    update();
}

void CDisplayed::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_background));
    // With width 100, m_x 70 and a 40-pixel text, 30 columns show. At the right edge none do, and
    // the background is enough.
    const int shown = std::min(m_textWidth, width() - m_x);
    if (shown <= 0 || m_textImage.isNull()) return;
    painter.drawImage(QPoint(m_x, (height() - m_textHeight) / 2), m_textImage,
                      QRect(0, 0, shown, height()));
}

void CDisplayed::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int newWidth = event->size().width();
    // A strip that had no width yet (or was minimised to none) has no scale to keep.
    if (m_stripWidth > 0 && newWidth != m_stripWidth) {
        // Keeps the text's relative place: 50 in a strip of 200 becomes 100 in one of 400. The
        // product is taken in long long so that it cannot overflow.
        m_x = static_cast<int>(static_cast<long long>(m_x) * newWidth / m_stripWidth);
    }
    m_stripWidth = newWidth;
    FollowVisibility();
}

// A move can take the strip out of its parent's visible area or back into it.
void CDisplayed::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FollowVisibility();
}

void CDisplayed::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FollowVisibility();
}

void CDisplayed::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FollowVisibility();
}

// Only listens: the event goes on to the window.
bool CDisplayed::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watched &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        FollowVisibility();
    }
    return QWidget::eventFilter(watched, event);
}

// The timer runs on while paused; Tick just returns early.
void CDisplayed::mouseMoveEvent(QMouseEvent* /*event*/) { m_paused = true; }

void CDisplayed::leaveEvent(QEvent* /*event*/) { m_paused = false; }
