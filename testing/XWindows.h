// What the X server and its window manager hold of the program's windows: the _NET_WM_STATE and
// WM_TRANSIENT_FOR of a window, whether a window manager owns the screen, and the windows it
// manages (_NET_CLIENT_LIST, what a task bar lists). Read over Qt's own X connection, for the
// tests on a real display (xcb); on another platform every answer is empty.
//
// Qt main thread of a test program that runs a QApplication.
#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

inline xcb_connection_t* XConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

namespace XDetail {
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

inline std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// The 32-bit values of a property of a window (atoms, window ids).
inline std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t window, const char* name,
                                    xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(c, name), type, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

inline xcb_window_t Root(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}
}  // namespace XDetail

// The X window of a shown top-level widget; 0 when it has none.
inline uint32_t XWindowOf(const QWidget* widget) {
    const QWidget* top = widget != nullptr ? widget->window() : nullptr;
    return top != nullptr && top->windowHandle() != nullptr
               ? static_cast<uint32_t>(top->windowHandle()->winId())
               : 0;
}

// A window manager owns the screen: it named its check window on the root.
inline bool WindowManagerRuns() {
    xcb_connection_t* c = XConnection();
    return c != nullptr &&
           !XDetail::Values(c, XDetail::Root(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)
                .empty();
}

// The states of the widget's window, by name ("_NET_WM_STATE_SKIP_TASKBAR", ...).
inline std::vector<std::string> XNetWmState(const QWidget* widget) {
    xcb_connection_t* c = XConnection();
    std::vector<std::string> names;
    if (c == nullptr || XWindowOf(widget) == 0) return names;
    for (uint32_t atom : XDetail::Values(c, XWindowOf(widget), "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        names.push_back(XDetail::AtomName(c, atom));
    }
    return names;
}

inline bool SkipsTaskBar(const QWidget* widget) {
    const std::vector<std::string> states = XNetWmState(widget);
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end();
}

// The window that the widget's window is transient for; 0 for none.
inline uint32_t XTransientFor(const QWidget* widget) {
    xcb_connection_t* c = XConnection();
    if (c == nullptr || XWindowOf(widget) == 0) return 0;
    const std::vector<uint32_t> values =
        XDetail::Values(c, XWindowOf(widget), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return values.empty() ? 0 : values.front();
}

// The window manager manages the widget's window: it lists it in _NET_CLIENT_LIST.
inline bool ManagedByWindowManager(const QWidget* widget) {
    xcb_connection_t* c = XConnection();
    if (c == nullptr || XWindowOf(widget) == 0) return false;
    const std::vector<uint32_t> clients =
        XDetail::Values(c, XDetail::Root(c), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(clients.begin(), clients.end(), XWindowOf(widget)) != clients.end();
}

// Waits a bounded time until the window manager manages the widget's window.
inline bool WaitManaged(const QWidget* widget, int limitMs = 10000) {
    return QTest::qWaitFor([&] { return ManagedByWindowManager(widget); }, limitMs);
}

}  // namespace Testing
