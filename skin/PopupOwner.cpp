#include "skin/PopupOwner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

LRESULT SendToOwner(Platform::IMsgReceiver* owner, UINT id, WPARAM wParam, LPARAM lParam) {
    return owner != nullptr ? owner->OnMessage(id, wParam, lParam) : 0;
}

QObject* OwnerObject(Platform::IMsgReceiver* owner) { return dynamic_cast<QObject*>(owner); }

void CenterWindow(QWidget* window, Platform::IMsgReceiver* owner) {
    const auto* ownerWidget = dynamic_cast<QWidget*>(owner);
    if (ownerWidget != nullptr) ownerWidget = ownerWidget->window();
    QScreen* screen = ownerWidget != nullptr ? ownerWidget->screen() : window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    const QRect centre =
        ownerWidget != nullptr && ownerWidget->isVisible() ? ownerWidget->frameGeometry() : area;
    const QSize size = window->frameGeometry().size();
    int left = (centre.left() + centre.left() + centre.width()) / 2 - size.width() / 2;
    int top = (centre.top() + centre.top() + centre.height()) / 2 - size.height() / 2;
    if (!area.isEmpty()) {
        // As far inside the screen as the window's size allows, its top-left corner first.
        left = std::max(area.left(), std::min(left, area.left() + area.width() - size.width()));
        top = std::max(area.top(), std::min(top, area.top() + area.height() - size.height()));
    }
    window->move(left, top);
}
