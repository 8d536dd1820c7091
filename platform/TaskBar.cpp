/*
 * Attaches a PopupHint object to a pop-up widget and does the work when that widget is shown. The
 * hint then sets the transient parent and, on X11, merges two skip states into the window's
 * property. Both public functions reach the hint through HintOf, which finds the existing one or
 * makes it, so they may be called in either order and repeatedly.
 */
#include "platform/TaskBar.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kHintName[] = "Platform::PopupHint";

// Waits for the server's reply. The 0 asks the server to create the atom if it does not exist yet;
// a failed request gives XCB_ATOM_NONE. The reply is allocated by xcb and must be released with
// free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Adds the skip states to the window's _NET_WM_STATE, keeping what it holds: Qt merges its
// own states into what it finds there when it maps the window.
void AddSkipStates(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A window without the property answers with format 0 and no type, and the list then starts
    // empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four: 12 bytes are three atoms.
        atoms.assign(held, held + xcb_get_property_value_length(reply.get()) / 4);
    }
    bool changed = false;
    for (xcb_atom_t atom : wanted) {
        if (atom == XCB_ATOM_NONE || std::find(atoms.begin(), atoms.end(), atom) != atoms.end()) {
            continue;
        }
        atoms.push_back(atom);
        changed = true;
    }
    if (!changed) return;
    // Replaces the whole list, which is why the atoms already held were read first.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}

// Watches the pop-up's show, which comes before its window is mapped.
class PopupHint : public QObject {
  public:
    // The pop-up becomes the parent, so the hint is deleted along with it and the plain pointer
    // m_popup needs no guard.
    explicit PopupHint(QWidget* popup) : QObject(popup), m_popup(popup) {
        setObjectName(kHintName);
        popup->installEventFilter(this);
    }
    void SetOwner(const QWidget* owner) { m_owner = owner; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Whether the widget is a window is asked at each show, as reparenting can change it. The
        // event is never swallowed: the filter returns false.
        if (watched == m_popup && event->type() == QEvent::Show && m_popup->isWindow()) Apply();
        return false;
    }

  private:
    void Apply() {
        QWindow* window = m_popup->windowHandle();
        if (window == nullptr) return;
        // m_owner turns null when the owner is destroyed, and the parent widget takes its place.
        const QWidget* owner = m_owner ? m_owner.data() : m_popup->parentWidget();
        const QWidget* ownerTop = owner != nullptr ? owner->window() : nullptr;
        // An owner inside the pop-up has the pop-up itself as its window, and a window cannot be
        // transient for itself. An owner whose window has no native handle yet leaves the
        // transient parent as it was.
        if (ownerTop != nullptr && ownerTop != m_popup && ownerTop->windowHandle() != nullptr) {
            window->setTransientParent(ownerTop->windowHandle());
        }
        // Null when Qt runs on another platform, such as Wayland; the transient parent is already
        // set by then.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) return;
        AddSkipStates(x11->connection(), static_cast<xcb_window_t>(window->winId()));
    }

    QWidget* m_popup;
    QPointer<const QWidget> m_owner;
};

// The cast relies on no other direct child bearing this name. Only direct children are searched,
// so the hint of a pop-up nested deeper is not taken for this one's.
PopupHint* HintOf(QWidget* popup) {
    auto* hint =
        static_cast<PopupHint*>(popup->findChild<QObject*>(kHintName, Qt::FindDirectChildrenOnly));
    return hint != nullptr ? hint : new PopupHint(popup);
}

}  // namespace

namespace Platform {

void KeepOutOfTaskBar(QWidget* popup) {
    if (popup != nullptr) HintOf(popup);
}

void SetPopupOwner(QWidget* popup, const QWidget* owner) {
    if (popup != nullptr) HintOf(popup)->SetOwner(owner);
}

}  // namespace Platform
