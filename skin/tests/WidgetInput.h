// Mouse input delivered straight to a widget, a receiver that records the window messages sent
// to it, and keeping the picture of a failed UI test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WindowMessage.h"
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

// A widget that records every window message delivered to it.
class MsgRecorder : public QWidget, public Platform::IMsgReceiver {
  public:
    struct Msg {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
        int64_t value;  // what wParam points to, read by the reader given
    };
    explicit MsgRecorder(QWidget* parent = nullptr) : QWidget(parent) {}
    // Reads the pointed-to data of wParam during the call (it is valid only then).
    std::function<int64_t(WPARAM)> readPointee;
    std::vector<Msg> msgs;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        msgs.push_back({id, wParam, lParam, readPointee ? readPointee(wParam) : 0});
        return 0;
    }
};

// Saves the picture of a test that has failed, next to the build, for a look afterwards.
inline void KeepGrabOnFailure(const QImage& image, const char* name) {
    if (!::testing::Test::HasFailure()) return;
    const QString dir = QString::fromStdString(BinaryDir()) + "test-grabs";
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

}  // namespace SkinTest
