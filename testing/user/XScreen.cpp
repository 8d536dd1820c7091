/*
 * Runs a private Xvfb server as a child process and drives it as an ordinary X client. Start
 * spawns the server, learns its display number through a pipe and opens the connection in
 * m_display that the rest works on; Stop undoes both. The queries give an empty result without a
 * connection, but the input methods do not check for one, so Start must have succeeded before they
 * are called. Input goes through Sync, so the server has handled the events when the call returns.
 */
#include "testing/user/XScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <chrono>
#include <cstring>

extern char** environ;

namespace UserTest {

namespace {

// A window may go between the listing and the question about it: its errors are no failure.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

CXScreen::~CXScreen() { Stop(); }

bool CXScreen::Start(int width, int height) {
    // Refused while a server runs, as a second spawn would overwrite the pid that Stop needs to
    // end the first.
    if (m_server != 0) return false;
    m_width = width;
    m_height = height;
    // The server writes the number of the display it took to this pipe once it listens.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 3 is the one "-displayfd 3" names. It survives the exec, while the
    // pipe's own descriptors are closed by O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3",   "-screen",   "0",
                                     size,   "-nolisten",  "tcp", "-nolisten", "unix-abstract"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must neither change nor go before the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the write end closed, read reports end of file if the server exits early,
    // instead of waiting out the time.
    close(ready[1]);
    if (spawned != 0) {
        m_server = 0;
        close(ready[0]);
        m_error = "Xvfb cannot be started (is it installed? scripts/setup)";
        return false;
    }
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces, so only the newline marks it as complete. The 20 seconds are
    // for the whole loop: each poll gets just what is left of them.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{ready[0], POLLIN, 0};
        // The check for time left comes first because a negative timeout would make poll wait
        // without limit.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[16];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = "Xvfb named no display";
        Stop();
        return false;
    }
    // "99\n" from the pipe becomes ":99".
    m_name = ":" + number.substr(0, number.find('\n'));
    // The handler holds for the whole process, not for one display. Xlib's default one would end
    // the test program at the first error, such as a question about a window that has just gone.
    XSetErrorHandler(IgnoreErrors);
    m_display = XOpenDisplay(m_name.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_display == nullptr || !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_error = "no XTest on " + m_name;
        Stop();
        return false;
    }
    return true;
}

// The connection is closed before the server is killed: closing it still talks to the server, and
// Xlib's default answer to a broken connection is to end the process. waitpid then reaps the
// child. Both members are reset, so a second call does nothing and Start may be called again.
void CXScreen::Stop() {
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    if (m_server != 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        m_server = 0;
    }
}

std::vector<TopWindow> CXScreen::Windows() {
    std::vector<TopWindow> windows;
    if (m_display == nullptr) return windows;
    const Window root = DefaultRootWindow(m_display);
    Window rootBack = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the children in stacking order, bottom first, so the result needs no
    // sorting.
    if (!XQueryTree(m_display, root, &rootBack, &parent, &children, &count)) return windows;
    // True asks for the atom only if it exists already. If no client has ever used the name, the
    // answer is None and every pid stays 0.
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window destroyed since the listing fails here and is left out.
        if (!XGetWindowAttributes(m_display, children[i], &attributes)) continue;
        TopWindow w;
        w.id = children[i];
        w.rect = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        w.viewable = attributes.map_state == IsViewable;
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(m_display, children[i], &hint)) {
            if (hint.res_class != nullptr) w.className = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (pidAtom != None) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr) {
                if (format == 32 && items == 1) {
                    // Xlib hands out items of format 32 as unsigned long, even where that has 64
                    // bits, so reading a 32-bit type here would be wrong.
                    w.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
                }
                XFree(data);
            }
        }
        windows.push_back(std::move(w));
    }
    if (children != nullptr) XFree(children);
    return windows;
}

unsigned long CXScreen::FocusWindow() {
    if (m_display == nullptr) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // These two values stand for "no focus" and "whatever is under the pointer"; neither is a
    // window that could be walked up from.
    if (focus == None || focus == PointerRoot) return 0;
    // A window inside a top-level one stands for it.
    const Window root = DefaultRootWindow(m_display);
    // Climbs from parent to parent until the next one up is the root. The root itself has no
    // parent, which ends the walk as well.
    for (Window w = focus;;) {
        Window rootBack = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, w, &rootBack, &parent, &children, &count)) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

std::string CXScreen::PointerPath() {
    if (m_display == nullptr) return {};
    std::string text;
    Window at = DefaultRootWindow(m_display);
    // Each round goes one window deeper, for eight windows at most. A result may read "640,512 in
    // 0x400001 100,80 800x600 in 0x400005 10,20 50x30": the pointer on the screen, then each
    // window's id, place in its parent and size.
    for (int depth = 0; depth < 8 && at != 0; ++depth) {
        Window rootBack = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(m_display, at, &rootBack, &child, &rootX, &rootY, &x, &y, &mask)) break;
        if (depth == 0) text = QString::asprintf("%d,%d", rootX, rootY).toStdString();
        XWindowAttributes a;
        if (child == 0 || !XGetWindowAttributes(m_display, child, &a)) break;
        text += QString::asprintf(" in 0x%lx %d,%d %dx%d", child, a.x, a.y, a.width, a.height)
                    .toStdString();
        at = child;
    }
    return text;
}

QImage CXScreen::Grab() {
    if (m_display == nullptr) return {};
    XImage* raw =
        XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(m_width),
                  static_cast<unsigned>(m_height), AllPlanes, ZPixmap);
    if (raw == nullptr) return {};
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Format_RGB32 expects the top byte to be 0xFF, which the server's 24-bit pixels do not
        // supply.
        for (int x = 0; x < m_width; ++x) line[x] = 0xFF000000u | XGetPixel(raw, x, y);
    }
    XDestroyImage(raw);
    return image;
}

void CXScreen::MoveTo(QPoint at) {
    // Screen -1 means the one the pointer is on; the last argument is a delay of 0 ms.
    XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
    Sync();
}

void CXScreen::Press(QPoint at) {
    MoveTo(at);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    Sync();
}

void CXScreen::Release(QPoint at) {
    MoveTo(at);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    Sync();
}

void CXScreen::Click(QPoint at) {
    Press(at);
    Release(at);
}

void CXScreen::Type(const std::string& text) {
    for (char c : text) {
        // Latin-1 characters have keysyms equal to their codes. The cast keeps bytes above 0x7F
        // from turning negative and so into huge keysyms.
        const KeySym sym = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code == 0) continue;
        // For "A" the key found is the one whose unshifted symbol is "a"; the two differ, so shift
        // is held.
        PressKey(code, XkbKeycodeToKeysym(m_display, code, 0, 0) != sym);
    }
}

void CXScreen::Key(const std::string& name) {
    // "ctrl+a", "shift+Home": the modifiers are held around the key.
    std::vector<unsigned> held;
    std::string rest = name;
    // "ctrl+a" gives the modifier "ctrl" and leaves "a". A plus sign at the very start is not
    // taken as a separator.
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
        const std::string modifier = rest.substr(0, plus);
        const KeySym sym = modifier == "ctrl"    ? XK_Control_L
                           : modifier == "shift" ? XK_Shift_L
                                                 : NoSymbol;
        // No event has been sent yet, so an unknown modifier leaves no key held down.
        if (sym == NoSymbol) return;
        held.push_back(XKeysymToKeycode(m_display, sym));
        rest = rest.substr(plus + 1);
    }
    const KeySym sym = XStringToKeysym(rest.c_str());
    const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
    if (code == 0) return;
    for (unsigned m : held) XTestFakeKeyEvent(m_display, m, True, 0);
    PressKey(code, false);
    // Modifiers are let go in the reverse of the order they were pressed in.
    for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(m_display, *m, False, 0);
    Sync();
}

void CXScreen::PressKey(unsigned code, bool shift) {
    const unsigned shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, True, 0);
    XTestFakeKeyEvent(m_display, code, True, 0);
    XTestFakeKeyEvent(m_display, code, False, 0);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, False, 0);
    Sync();
}

// Waits until the server has processed all requests; False keeps the events already queued. It
// does not wait for the program under test to react.
void CXScreen::Sync() { XSync(m_display, False); }

}  // namespace UserTest
