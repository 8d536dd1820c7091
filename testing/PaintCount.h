// Testing::CPaintCount: how often a widget was painted, counted by an event filter from its
// construction on. Qt main thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace Testing {

class CPaintCount : public QObject {
  public:
    explicit CPaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    long count = 0;
};

}  // namespace Testing
