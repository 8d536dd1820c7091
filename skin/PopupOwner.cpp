/*
 * Links pop-ups to the window that owns them, by message and by position. The placing functions
 * first turn an owner or widget into the area to centre on: StandIn swaps in the widget an
 * IPopupAnchor names, and SeenArea measures it, or gives nothing when it cannot be seen.
 * AvailableArea picks the screen and MoveInside does the only move, so both ways of placing share
 * one clamp. The code keeps no state; each call measures the widgets anew.
 */
#include "skin/PopupOwner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

LRESULT SendToOwner(Platform::IMsgReceiver* owner, UINT id, WPARAM wParam, LPARAM lParam) {
    return owner != nullptr ? owner->OnMessage(id, wParam, lParam) : 0;
}

// A cast across the class tree: the receiver interface and QObject are separate bases of the
// owner. A null owner gives null as well.
QObject* OwnerObject(Platform::IMsgReceiver* owner) { return dynamic_cast<QObject*>(owner); }

namespace {

// The widget that stands for over now: what its window's IPopupAnchor names, else over.
const QWidget* StandIn(const QWidget* over) {
    if (over == nullptr) return nullptr;
    if (const auto* anchor = dynamic_cast<const IPopupAnchor*>(over->window())) {
        // An anchor that names nothing falls through to over itself.
        if (const QWidget* stand = anchor->PopupAnchor()) return stand;
    }
    return over;
}

// What the user sees of over, in screen coordinates; empty when nothing.
QRect SeenArea(const QWidget* over) {
    over = StandIn(over);
    if (over == nullptr) return {};
    const QWidget* top = over->window();
    if (!over->isVisible() || over->size().isEmpty() || top->isMinimized()) return {};
    return over == top ? top->frameGeometry()
                       : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
}

QRect AvailableArea(const QWidget* popup, const QWidget* over) {
    QScreen* screen = over != nullptr ? over->window()->screen() : popup->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void MoveInside(QWidget* popup, QPoint topLeft, const QRect& area) {
    const QSize size = popup->frameGeometry().size();
    int left = topLeft.x();
    int top = topLeft.y();
    if (!area.isEmpty()) {
        // The far edge is applied first and the near edge last, so the near edge wins. In an area
        // from 0 to 1920, a pop-up 400 wide goes no further than 1520; one 2000 wide would get -80
        // and is put at 0, with its top-left corner in view.
        left = std::max(area.left(), std::min(left, area.left() + area.width() - size.width()));
        top = std::max(area.top(), std::min(top, area.top() + area.height() - size.height()));
    }
    popup->move(left, top);
}

}  // namespace

void PlacePopup(QWidget* popup, const QWidget* over) {
    const QRect area = AvailableArea(popup, over);
    const QRect seen = SeenArea(over);
    const QRect centre = seen.isEmpty() ? area : seen;
    const QSize size = popup->frameGeometry().size();
    // Left edge plus right edge, halved, is the middle: with left 100 and width 800 that is 500,
    // and a pop-up 400 wide starts at 300.
    MoveInside(popup,
               QPoint((centre.left() + centre.left() + centre.width()) / 2 - size.width() / 2,
                      (centre.top() + centre.top() + centre.height()) / 2 - size.height() / 2),
               area);
}

void PlacePopupAt(QWidget* popup, QPoint topLeft, const QWidget* screenOf) {
    MoveInside(popup, topLeft, AvailableArea(popup, screenOf));
}

void CenterWindow(QWidget* window, Platform::IMsgReceiver* owner) {
    const auto* ownerWidget = dynamic_cast<const QWidget*>(owner);
    PlacePopup(window, ownerWidget != nullptr ? ownerWidget->window() : nullptr);
}

const QWidget* SeenWindowOf(Platform::IMsgReceiver* owner) {
    const auto* ownerWidget = dynamic_cast<const QWidget*>(owner);
    const QWidget* stand = StandIn(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
    return stand != nullptr ? stand->window() : nullptr;
}
