// How the toolkit's pop-ups (message box, wait window, menu, tips) reach the window that owns
// them. An owner is a Platform::IMsgReceiver; it is usually also a window (QWidget), on which
// pop-ups centre, and a QObject, to which messages can be posted. Neither is required, so that
// a pop-up works before the main window exists. User-interface thread.
#pragma once

#include <QObject>
#include <QPoint>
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

// A window that the user does not see at times (the main window, 0 x 0 until the lobby login)
// names the window that stands for it then, over which its pop-ups are placed.
class IPopupAnchor {
  public:
    virtual ~IPopupAnchor() = default;
    // The window pop-ups over this one are placed on now; this window itself, or null.
    virtual const QWidget* PopupAnchor() const = 0;
};

// Places a top-level pop-up as it is shown: centred on over as the user sees it now (a child
// widget's area, a window's frame, the window an IPopupAnchor names), or on the screen's
// available area when over is null, hidden or empty; and wholly inside that screen's available
// area as far as its size allows, its top-left corner first. Every pop-up is placed by it.
void PlacePopup(QWidget* popup, const QWidget* over);
// The same at a top-left corner of its own (screen coordinates), kept inside the screen: that
// of screenOf's window when given (a satellite stays on the screen of the window it follows),
// else the pop-up's own.
void PlacePopupAt(QWidget* popup, QPoint topLeft, const QWidget* screenOf = nullptr);
// PlacePopup over the owner's window, when the owner is a widget.
void CenterWindow(QWidget* window, Platform::IMsgReceiver* owner);
// The window a pop-up of owner shows over now, which it is transient for: the one the owner's
// IPopupAnchor names (the login window while the main window waits), else the owner's window;
// null when the owner is no widget.
const QWidget* SeenWindowOf(Platform::IMsgReceiver* owner);
