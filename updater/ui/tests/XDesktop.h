// What a person and a desktop do to the updater's windows on the test's X display, from X
// clients of their own: pointer and key input through the XTest extension, as real devices give
// it (the server, its grabs and the window manager decide who gets it), and a system tray that
// embeds the icons docked in it, as a desktop's panel does.
//
// Qt main thread of a test program on the xcb platform.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>

namespace UpdaterTest {

// Pointer and keys through XTest. Each call is flushed to the server before it returns.
class XInput {
  public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // False when the display or its XTest extension cannot be had.
    bool IsValid() const;
    void MoveTo(QPoint screen);
    void Press(QPoint screen);
    void Release(QPoint screen);
    void Click(QPoint screen);
    // Presses and releases the key of an X key name ("Escape").
    void Key(const char* name);

  private:
    struct Display;
    std::unique_ptr<Display> m_display;
};

// A system tray (the XEmbed tray protocol): it owns the screen's tray selection from its start
// and embeds each icon that asks to dock, side by side in a strip of its own at the screen's
// bottom right. It answers only while Pump runs: call it inside every wait.
class DesktopTray {
  public:
    DesktopTray();
    ~DesktopTray();
    DesktopTray(const DesktopTray&) = delete;
    DesktopTray& operator=(const DesktopTray&) = delete;

    // False when the display cannot be had, or another tray holds the selection.
    bool IsValid() const;
    // Handles what the tray's clients asked since the last call.
    void Pump();
    // The icons embedded so far.
    int IconCount() const;
    // Where the first icon lies on the screen; empty before one docked.
    QRect FirstIcon();

  private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

// What X holds of a top-level window (its id from Qt), read over Qt's connection.
struct XWindowState {
    bool viewable = false;  // mapped, with every ancestor mapped
    int wmState = 0;        // WM_STATE: 1 normal, 3 iconic, 0 withdrawn or none
    bool skipsTaskBar = false;
    std::string title;  // _NET_WM_NAME
    QPoint position;    // of its top-left corner on the screen
};
XWindowState ReadXWindow(uint32_t window);

// Asks the window manager to activate the window, as a task bar does when its entry is clicked
// (the request deiconifies and raises a minimised window).
void ActivateAsTaskBar(uint32_t window);

}  // namespace UpdaterTest
