// Which of the lobby's top-level windows a task bar lists. Only the main window, the login window
// and each game window have an entry; every other top-level window (boxes, tips, menus, a game
// window's satellites) is a pop-up: transient for the window it belongs to and kept out of the
// task bar and the pager. Under X that is WM_TRANSIENT_FOR and the _NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER states, written before each map (a window manager drops the
// states when a window is withdrawn); on other platforms only the transient parent is kept.
//
// User-interface thread only.
#pragma once

class QWidget;

namespace Platform {

// From its next show on, popup is a pop-up: out of the task bar and the pager, transient for
// the window of its owner (SetPopupOwner), else for its parent's window. Again is harmless. A
// widget that is not a window when it shows is left alone.
void KeepOutOfTaskBar(QWidget* popup);

// The window a pop-up belongs to: from its next show on it is transient for owner's top-level
// window (null: its parent's window again). For pop-ups without a parent of their own, placed
// over whichever window shows at the time.
void SetPopupOwner(QWidget* popup, const QWidget* owner);

}  // namespace Platform
