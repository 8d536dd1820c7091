// Mouse input delivered straight to a widget, and keeping the picture of a failed UI test; the
// message recorder comes with it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "skin/tests/MsgRecorder.h"
#include "skin/tests/SkinFiles.h"

namespace SkinTest {

// A mouse event at a point of the widget, sent to it directly (no grab, no window needed).
inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at,
                  Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held |= button;
    if (type == QEvent::MouseMove) button = Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, at); }
inline void Release(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonRelease, at, button);
}
inline void Move(QWidget* w, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    Mouse(w, QEvent::MouseMove, at, Qt::NoButton, held);
}
inline void Leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}
// One wheel notch: up (positive delta) or down.
inline void Wheel(QWidget* w, QPoint at, bool up) {
    QWheelEvent event(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(),
                      QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &event);
}

// Saves the picture of a test that has failed, next to the build, for a look afterwards.
inline void KeepGrabOnFailure(const QImage& image, const char* name) {
    if (!::testing::Test::HasFailure()) return;
    const QString dir = QString::fromStdString(BinaryDir()) + "test-grabs";
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

}  // namespace SkinTest
