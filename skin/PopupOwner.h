// How the toolkit's pop-ups (message box, wait window, menu, tips) reach the window that owns
// them. An owner is a Platform::IMsgReceiver; it is usually also a window (QWidget), on which
// pop-ups centre, and a QObject, to which messages can be posted. Neither is required, so that
// a pop-up works before the main window exists. User-interface thread.
#pragma once

#include <QObject>
#include <utility>

#include "platform/WindowMessage.h"

class QWidget;

// The synchronous send: the owner's result, 0 without an owner.
LRESULT SendToOwner(Platform::IMsgReceiver* owner, UINT id, WPARAM wParam, LPARAM lParam);

// The owner as a QObject for posting; null when it is none.
QObject* OwnerObject(Platform::IMsgReceiver* owner);

// Posts a message whose data travels by value (Platform::PostMsg); false when the owner
// cannot receive posts.
template <class T>
bool PostToOwner(Platform::IMsgReceiver* owner, UINT id, WPARAM wParam, T data) {
    QObject* target = OwnerObject(owner);
    return target != nullptr && Platform::PostMsg(target, id, wParam, std::move(data));
}

// Centres a top-level window on its owner's window when the owner is a visible window, else
// on the available area of the screen; the result is kept inside that screen's available area.
void CenterWindow(QWidget* window, Platform::IMsgReceiver* owner);
