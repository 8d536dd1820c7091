// Moves a pop-up window so that its centre lies on the centre of another window (screen
// coordinates); nothing without that window.
#pragma once

#include <QWidget>

inline void CentreOn(QWidget* window, const QWidget* on) {
    if (on == nullptr) return;
    const QRect area =
        on->isWindow() ? on->frameGeometry() : QRect(on->mapToGlobal(QPoint(0, 0)), on->size());
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}
