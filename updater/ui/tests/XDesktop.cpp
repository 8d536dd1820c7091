/*
 * Works on X windows from outside the program that owns them, then reads back what the server
 * holds. Pointer and key input go over a private Xlib connection, and the tray has a private xcb
 * connection; window reads and activation use the shared one from Testing::XConnection(). The tray
 * claims its selection in the constructor, but icons dock while Pump drains the event queue, and
 * the list built there feeds IconCount and FirstIcon. Input calls return once the server has
 * processed them, which does not mean that the receiving program has handled the events.
 */
#include "updater/ui/tests/XDesktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/XWindows.h"

// Xlib last: its macros (None, Bool, Status...) would clash with what comes before.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace UpdaterTest {

namespace {

using Testing::XDetail::Atom;
using Testing::XDetail::Reply;
using Testing::XDetail::Values;

xcb_window_t RootOf(xcb_connection_t* c) { return Testing::XDetail::Root(c); }

// The event goes to the root window while its window field names the window it is about. The mask
// selects the receivers: clients that chose one of those events on the root get the message.
void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                const std::vector<uint32_t>& data, uint32_t mask) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // A client message carries five 32-bit values. Shorter data leaves the rest zero from the
    // initialiser, and values past the fifth are dropped.
    for (size_t i = 0; i < data.size() && i < 5; ++i) event.data.data32[i] = data[i];
    xcb_send_event(c, 0, RootOf(c), mask, reinterpret_cast<const char*>(&event));
    // xcb only queues requests, so without the flush the message could sit in the buffer while the
    // caller waits for its effect.
    xcb_flush(c);
}

}  // namespace

// ---- XInput ----

struct XInput::Display {
    ::Display* display = nullptr;
};

// A null display pointer is the single mark of failure, whether the display did not open or lacks
// XTest. The other methods test just that.
XInput::XInput() : m_display(std::make_unique<Display>()) {
    m_display->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_display->display != nullptr &&
        !XTestQueryExtension(m_display->display, &event, &error, &major, &minor)) {
        // Closing and resetting go together: the destructor closes any non-null display, so a
        // pointer left here would be closed twice.
        XCloseDisplay(m_display->display);
        m_display->display = nullptr;
    }
}

XInput::~XInput() {
    if (m_display->display != nullptr) XCloseDisplay(m_display->display);
}

bool XInput::IsValid() const { return m_display->display != nullptr; }

void XInput::MoveTo(QPoint screen) {
    if (!IsValid()) return;
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, not
    // a timestamp; CurrentTime is 0, so the event happens at once.
    XTestFakeMotionEvent(m_display->display, -1, screen.x(), screen.y(), CurrentTime);
    // XSync waits until the server has processed the motion, so a button event sent next takes
    // effect at the new position.
    XSync(m_display->display, False);
}

// The pointer moves first because the server delivers a button event by pointer position. Button 1
// is the left one in the usual mapping. The button stays down until Release.
void XInput::Press(QPoint screen) {
    if (!IsValid()) return;
    MoveTo(screen);
    XTestFakeButtonEvent(m_display->display, 1, True, CurrentTime);
    XSync(m_display->display, False);
}

// Moving before letting go makes a drag out of two different points: Press at (10, 10) and Release
// at (50, 10) give a motion with the button held.
void XInput::Release(QPoint screen) {
    if (!IsValid()) return;
    MoveTo(screen);
    XTestFakeButtonEvent(m_display->display, 1, False, CurrentTime);
    XSync(m_display->display, False);
}

void XInput::Click(QPoint screen) {
    Press(screen);
    Release(screen);
}

// The name becomes a keysym, then the keycode that carries it in the current layout. No modifier
// is pressed, so "A" strikes the same key as "a" without Shift. The server sends the key by
// keyboard focus, not to a chosen window.
void XInput::Key(const char* name) {
    if (!IsValid()) return;
    const KeyCode code = XKeysymToKeycode(m_display->display, XStringToKeysym(name));
    XTestFakeKeyEvent(m_display->display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display->display, code, False, CurrentTime);
    XSync(m_display->display, False);
}

// ---- DesktopTray ----

struct DesktopTray::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t tray = 0;
    xcb_atom_t opcode = XCB_ATOM_NONE;
    xcb_atom_t xembed = XCB_ATOM_NONE;
    // In docking order. The length gives the next icon its place in the strip, and entries are
    // never removed.
    std::vector<xcb_window_t> icons;
    // Set as the constructor's last step, so true means that the strip exists and the selection is
    // owned.
    bool valid = false;
};

namespace {
constexpr int kStripWidth = 200;
constexpr int kStripHeight = 30;
// Both the size of an icon and the distance between neighbours. The strip holds eight whole icons
// (8 * 24 = 192 of 200 pixels); a ninth would start at 192 and be cut off.
constexpr int kIconSide = 24;
constexpr uint32_t kRequestDock = 0;     // SYSTEM_TRAY_REQUEST_DOCK
constexpr uint32_t kEmbeddedNotify = 0;  // XEMBED_EMBEDDED_NOTIFY
}  // namespace

// Each failure returns early with valid still false. The connection is stored before the first
// check so that the destructor releases it on those paths too.
DesktopTray::DesktopTray() : m_x(std::make_unique<Connection>()) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    m_x->c = c;
    if (c == nullptr || xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name selects. The tray selection is per screen,
    // "_NET_SYSTEM_TRAY_S0" for screen 0, so the root window and the name must belong to the same
    // one.
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const xcb_atom_t selection = Atom(c, name.c_str());
    m_x->opcode = Atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    m_x->xembed = Atom(c, "_XEMBED");
    Reply<xcb_get_selection_owner_reply_t> before(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr),
        &std::free);
    // An existing tray is left in place. Taking the selection would succeed and push that tray out
    // of its role.
    if (!before || before->owner != XCB_WINDOW_NONE) return;

    // A strip of its own at the bottom right, which no window manager frames or moves.
    m_x->tray = xcb_generate_id(c);
    // The server reads these by ascending bit of the mask, not by the order the flags are written
    // in: background, override-redirect, event mask. On a 1920 x 1080 screen the strip lies at
    // (1720, 1050).
    const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_x->tray, screen->root,
                      static_cast<int16_t>(screen->width_in_pixels - kStripWidth),
                      static_cast<int16_t>(screen->height_in_pixels - kStripHeight), kStripWidth,
                      kStripHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // 0 is the horizontal orientation. It is set before the selection is taken, so a client that
    // finds the tray can already read it.
    const uint32_t horizontal = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_x->tray,
                        Atom(c, "_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32, 1,
                        &horizontal);
    xcb_map_window(c, m_x->tray);
    xcb_set_selection_owner(c, m_x->tray, selection, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own. Asking again confirms that the claim took effect
    // and that no other client took the selection meanwhile.
    Reply<xcb_get_selection_owner_reply_t> after(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr),
        &std::free);
    if (!after || after->owner != m_x->tray) return;
    // Tells the clients that wait for a tray that one is there.
    SendToRoot(c, screen->root, Atom(c, "MANAGER"), {XCB_CURRENT_TIME, selection, m_x->tray},
               XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    m_x->valid = true;
}

DesktopTray::~DesktopTray() {
    // The icons are in the save set: they go back to the root window with the connection, as
    // they do when a real tray ends.
    if (m_x->c != nullptr) xcb_disconnect(m_x->c);
}

bool DesktopTray::IsValid() const { return m_x->valid; }

// Handles the events already there and returns without waiting for more. Events other than dock
// requests, such as the strip's own structure events, are freed unused.
void DesktopTray::Pump() {
    if (!m_x->valid) return;
    xcb_connection_t* c = m_x->c;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit marks an event made with SendEvent, as dock requests are: 161 with the bit
        // masked off is 33, a client message.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // In a tray message, value 0 is a time, 1 the request and 2 the window to dock.
            if (message->type == m_x->opcode && message->format == 32 &&
                message->data.data32[1] == kRequestDock) {
                const xcb_window_t icon = message->data.data32[2];
                // The third icon, with two in the list, goes to x = 48. A y of 3 centres 24 pixels
                // in the strip's 30.
                const int x = static_cast<int>(m_x->icons.size()) * kIconSide;
                // Comes before the reparenting: once the icon is a child of the strip, it would be
                // destroyed with it if the connection ended outside the save set.
                xcb_change_save_set(c, XCB_SET_MODE_INSERT, icon);
                xcb_reparent_window(c, icon, m_x->tray, static_cast<int16_t>(x), 3);
                const uint32_t size[] = {kIconSide, kIconSide};
                xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     size);
                xcb_map_window(c, icon);
                // Tells the icon's client that it is embedded and in which window. The values not
                // set, detail and protocol version, stay 0.
                xcb_client_message_event_t embedded{};
                embedded.response_type = XCB_CLIENT_MESSAGE;
                embedded.format = 32;
                embedded.window = icon;
                embedded.type = m_x->xembed;
                embedded.data.data32[0] = XCB_CURRENT_TIME;
                embedded.data.data32[1] = kEmbeddedNotify;
                embedded.data.data32[3] = m_x->tray;
                // With an empty event mask the server delivers the event to the client that
                // created the window, whatever that client selected.
                xcb_send_event(c, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&embedded));
                m_x->icons.push_back(icon);
            }
        }
        // The caller owns events from xcb, and message points into this one, so it is freed after
        // its last use.
        std::free(event);
    }
    xcb_flush(c);
}

int DesktopTray::IconCount() const { return static_cast<int>(m_x->icons.size()); }

// Asks the server anew on each call. The icon's own position is relative to the strip, hence the
// translation of its corner to the root. If the icon's window is gone, the replies are null and
// the result is an empty rectangle.
QRect DesktopTray::FirstIcon() {
    if (m_x->icons.empty()) return {};
    xcb_connection_t* c = m_x->c;
    const xcb_window_t icon = m_x->icons.front();
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, icon, RootOf(c), 0, 0),
                                        nullptr),
        &std::free);
    Reply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr), &std::free);
    if (!at || !size) return {};
    return QRect(at->dst_x, at->dst_y, size->width, size->height);
}

// ---- reads ----

XWindowState ReadXWindow(uint32_t window) {
    // Without a connection or a window id the defaults come back, which read like a withdrawn
    // window.
    XWindowState state;
    xcb_connection_t* c = Testing::XConnection();
    if (c == nullptr || window == 0) return state;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
        &std::free);
    state.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const std::vector<uint32_t> wmState = Values(c, window, "WM_STATE", Atom(c, "WM_STATE"));
    state.wmState = wmState.empty() ? 0 : static_cast<int>(wmState.front());
    const std::vector<uint32_t> netState = Values(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    state.skipsTaskBar = std::find(netState.begin(), netState.end(),
                                   Atom(c, "_NET_WM_STATE_SKIP_TASKBAR")) != netState.end();
    // The length counts 32-bit units, so up to 16384 bytes of title are read.
    Reply<xcb_get_property_reply_t> title(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, Atom(c, "_NET_WM_NAME"),
                                                Atom(c, "UTF8_STRING"), 0, 4096),
                               nullptr),
        &std::free);
    // A missing property has format 0 and leaves the title empty. The value has no terminating
    // zero, so its length must be passed.
    if (title && title->format == 8) {
        state.title.assign(static_cast<const char*>(xcb_get_property_value(title.get())),
                           static_cast<size_t>(xcb_get_property_value_length(title.get())));
    }
    // A window manager may put the window inside a frame, which makes its own x and y relative to
    // that frame. Translating to the root gives screen coordinates.
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, RootOf(c), 0, 0),
                                        nullptr),
        &std::free);
    if (at) state.position = QPoint(at->dst_x, at->dst_y);
    return state;
}

// Returns once the request is sent; the window manager acts later, so a caller has to wait for the
// change. The final 0 names no active window of the requester.
void ActivateAsTaskBar(uint32_t window) {
    xcb_connection_t* c = Testing::XConnection();
    if (c == nullptr) return;
    // Source 2: a pager or task bar, which the window manager obeys.
    SendToRoot(c, window, Atom(c, "_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0},
               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

}  // namespace UpdaterTest
