// The names under which the desktop knows both programs, and the window system they ask Qt for.
// Both programs place pop-ups over their owners, move satellites with their windows and keep
// pop-ups out of the task bar through xcb (platform/TaskBar.h), which a Wayland client cannot
// do: under Wayland they are X clients of the session's X server (XWayland) where it has one.
//
// Main thread, before the application object.
#pragma once

namespace Platform {

// The menu entry's desktop file without ".desktop", also the icon's name ("velmora").
const char* DesktopFileName();
// The application name, which is the class of every window of both programs (the menu entry's
// StartupWMClass), so that a task bar shows them under the entry's name and icon.
const char* WindowClass();

// Sets the application name and the desktop file name, and asks Qt for xcb when
// QT_QPA_PLATFORM is unset or empty and an X server answers (AskForXcb).
void PrepareDesktop();
// Sets QT_QPA_PLATFORM to "xcb" when it is unset or empty and the server of DISPLAY accepts a
// connection; true when it did.
bool AskForXcb();
// The server of DISPLAY accepts a connection (it is closed again at once).
bool XServerReachable();

}  // namespace Platform
