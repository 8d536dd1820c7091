// Input and pictures as a person meets a window. Every event enters through the window system's
// path (QWindowSystemInterface, as the platform plugin delivers it), so modal blocking, transient
// parents and focus apply; a point is given in a widget's coordinates but lands on the top-level
// window that shows it, at that place of the screen. Pictures are read back from the screen
// (QScreen::grabWindow), not painted afresh with QWidget::grab().
//
// Call from the Qt main thread of a test program that runs a QApplication. A point that lies
// outside the screen's area, or a widget that is not shown, fails the running test: no person
// could click there.
#pragma once

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <string>

namespace Testing {

// Handles events until a timer of ms milliseconds, started now, has fired: every timer due
// before it (a hover's rest, a window's wait) has fired then too, however busy the machine.
inline bool HandleTimersDueWithin(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, ms + 30000);
}

// Delivers the events queued so far and lets the widgets paint what they scheduled.
inline void Settle() {
    QWindowSystemInterface::flushWindowSystemEvents();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The top-level window that shows widget, and where point (widget coordinates, the centre when
// null) lies in that window. Fails the test and returns null when it is not shown or the point
// lies outside the screen's area.
inline QWindow* WindowAt(QWidget* widget, QPoint point, QPoint* inWindow) {
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget";
        return nullptr;
    }
    if (point.isNull()) point = widget->rect().center();
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (window == nullptr || !top->isVisible() || !widget->isVisible()) {
        ADD_FAILURE() << "not shown: " << widget->metaObject()->className() << " "
                      << widget->objectName().toStdString();
        return nullptr;
    }
    const QPoint global = widget->mapToGlobal(point);
    const QScreen* screen = top->screen();
    if (screen == nullptr || !screen->availableGeometry().contains(global)) {
        ADD_FAILURE() << "point (" << global.x() << "," << global.y()
                      << ") lies outside the screen's area";
        return nullptr;
    }
    *inWindow = widget->mapTo(top, point);
    return window;
}

// One press and release at point, as one click; a second Click soon after stays a click.
inline void Click(QWidget* widget, QPoint point = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QTest::mouseClick(window, button, modifiers, at);
        Settle();
    }
}

inline void DoubleClick(QWidget* widget, QPoint point = QPoint(),
                        Qt::MouseButton button = Qt::LeftButton) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QTest::mouseDClick(window, button, Qt::NoModifier, at);
        Settle();
    }
}

// A click whose press follows the last release within the double-click interval on the input
// clock, however long the test ran between them (waiting, say, for an answer the first click
// asked for): the window system takes it as the second press of a double click, as it does for
// a player whose answer comes before his second press.
inline void ClickAgain(QWidget* widget, QPoint point = QPoint(),
                       Qt::MouseButton button = Qt::LeftButton) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        // QTest steps its clock past the interval after every release; this press comes next.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QTest::mouseClick(window, button, Qt::NoModifier, at);
        Settle();
    }
}

inline void Press(QWidget* widget, QPoint point = QPoint(),
                  Qt::MouseButton button = Qt::LeftButton) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QTest::mousePress(window, button, Qt::NoModifier, at);
        Settle();
    }
}

inline void Release(QWidget* widget, QPoint point = QPoint(),
                    Qt::MouseButton button = Qt::LeftButton) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QTest::mouseRelease(window, button, Qt::NoModifier, at);
        Settle();
    }
}

// The pointer moves to point; buttons held are those of a press not yet released.
inline void MoveTo(QWidget* widget, QPoint point = QPoint()) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QTest::mouseMove(window, at);
        Settle();
    }
}

// The pointer leaves every window (it moves onto the bare screen).
inline void LeaveAll() {
    QWindowSystemInterface::handleLeaveEvent(nullptr);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) QWindowSystemInterface::handleLeaveEvent(window);
    }
    Settle();
}

// Wheel notches at point: positive turns away from the user (up), negative towards.
inline void Wheel(QWidget* widget, QPoint point, int notches) {
    QPoint at;
    if (QWindow* window = WindowAt(widget, point, &at)) {
        QWindowSystemInterface::handleWheelEvent(window, QPointF(at),
                                                 QPointF(window->mapToGlobal(at)), QPoint(),
                                                 QPoint(0, 120 * notches));
        Settle();
    }
}

// A key to the window that shows widget; the window's focus widget receives it, as it would
// from a keyboard. Click a field first to give it the focus.
inline void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* top = widget->window();
    if (top->windowHandle() == nullptr || !top->isVisible()) {
        ADD_FAILURE() << "not shown: " << top->metaObject()->className();
        return;
    }
    QTest::keyClick(top->windowHandle(), key, modifiers);
    Settle();
}

// Text typed on the keyboard, character by character (a surrogate pair is one character), to
// the window that shows widget.
inline void Type(QWidget* widget, const QString& text) {
    QWidget* top = widget->window();
    if (top->windowHandle() == nullptr || !top->isVisible()) {
        ADD_FAILURE() << "not shown: " << top->metaObject()->className();
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        i += n - 1;
        QWindowSystemInterface::handleKeyEvent(top->windowHandle(), QEvent::KeyPress, 0,
                                               Qt::NoModifier, c);
        QWindowSystemInterface::handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, 0,
                                               Qt::NoModifier, c);
    }
    Settle();
}

// True when the whole of widget lies inside its screen's available area.
inline bool OnScreen(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return screen != nullptr && screen->availableGeometry().contains(area);
}

// What the screen shows of widget's area, at its size. On a real display (xcb) that is the
// screen itself, whatever window lies on top; on the offscreen platform, which keeps no
// stacking, it is what the widget's top-level window put into its backing store.
inline QImage ScreenImage(const QWidget* widget) {
    Settle();
    QScreen* screen = widget->screen();
    if (screen == nullptr || widget->window()->windowHandle() == nullptr) return QImage();
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QWidget* top = widget->window();
        const QPoint at = widget->mapTo(top, QPoint(0, 0));
        shot = screen->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height());
    } else {
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        shot = screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height());
    }
    return shot.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves what the screen shows of widget as test-grabs/<test name>.png in the folder that
// LOBBY_BINARY_DIR names (else the working folder) when the running test has failed.
inline void SaveScreenIfFailed(const QWidget* widget) {
    if (widget == nullptr || !::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* binary = std::getenv("LOBBY_BINARY_DIR");
    const QString dir = QString::fromUtf8(binary != nullptr ? binary : ".") + "/test-grabs";
    QDir().mkpath(dir);
    ScreenImage(widget).save(dir + "/" + QString::fromUtf8(info->test_suite_name()) + "." +
                             QString::fromUtf8(info->name()) + ".png");
}

// A field the person activates its window for, clicks, empties (select all, delete) and types
// text into.
inline void ReplaceText(QWidget* field, const QString& text) {
    QApplication::setActiveWindow(field->window());
    Click(field);
    Key(field, Qt::Key_A, Qt::ControlModifier);
    Key(field, Qt::Key_Delete);
    Type(field, text);
}

}  // namespace Testing
