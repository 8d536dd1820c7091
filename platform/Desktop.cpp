/*
 * Settles the program's names and window system before Qt starts. PrepareDesktop sets both names,
 * then AskForXcb sets the environment variable that Qt reads when the application object is
 * created.
 */
#include "platform/Desktop.h"

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace Platform {

// The build gives both names (platform/CMakeLists.txt), as it gives them to the menu entry.
const char* DesktopFileName() { return LOBBY_DESKTOP_NAME; }

const char* WindowClass() { return LOBBY_WINDOW_CLASS; }

bool XServerReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the disconnect is needed either way.
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

bool AskForXcb() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !XServerReachable()) return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

void PrepareDesktop() {
    QCoreApplication::setApplicationName(QString::fromUtf8(WindowClass()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName()));
    AskForXcb();
}

}  // namespace Platform
