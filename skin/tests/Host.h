// A small top-level window that holds one control, shown inside the screen, so that the
// control takes input through the window system and its picture is read from the screen.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "testing/WindowSystem.h"

namespace SkinTest {

// Places a top-level window inside the available area of the screen, shows it and waits until
// it is exposed.
inline void ShowInsideScreen(QWidget* top, QPoint offset = QPoint(40, 40)) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) top->move(screen->availableGeometry().topLeft() + offset);
    top->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top));
    Testing::Settle();
}

// The host takes the control as its child at (0, 0) and keeps its own size the control's, so
// that every point of the control lies in the window. The control may outlive the host or go
// first: the host lets go of it when it ends.
class Host : public QWidget {
  public:
    Host() { setWindowFlag(Qt::FramelessWindowHint); }
    ~Host() override {
        if (m_control) {
            m_control->removeEventFilter(this);
            m_control->setParent(nullptr);
        }
    }

    // Takes control in and shows the host inside the screen.
    void Show(QWidget* control) {
        m_control = control;
        control->setParent(this);
        control->move(0, 0);
        control->installEventFilter(this);
        Follow();
        control->show();
        ShowInsideScreen(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_control && event->type() == QEvent::Resize) Follow();
        return QWidget::eventFilter(watched, event);
    }

  private:
    void Follow() { resize(m_control->size().expandedTo(QSize(1, 1))); }

    QPointer<QWidget> m_control;
};

}  // namespace SkinTest
