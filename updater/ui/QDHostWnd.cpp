/*
 * Feeds Qt's mouse, wheel and key events to the root widget as QDEvents and lets the root paint
 * its tree into the window. Press, release, move and leave share a little state: whether the root
 * took a press, whether the mouse counts as held, and the last screen position. That state decides
 * whether a move becomes a drag, becomes a hover or is dropped as a repeat. Redraw and skin-change
 * requests come in as messages through OnMessage. The root's rectangle is set only in resizeEvent,
 * so layout follows the window's size from there.
 */
#include "updater/ui/QDHostWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "updater/ui/QDCanvas.h"

namespace {

// Modifiers other than these three, such as Meta or the keypad's, are dropped.
int ModifierFlags(Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= QDEVF_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= QDEVF_CTRL;
    if (modifiers & Qt::AltModifier) flags |= QDEVF_ALT;
    return flags;
}

// The 0 for a button without a flag makes Press and mouseReleaseEvent return early, so extra side
// buttons never reach the root as a press or release.
int ButtonFlag(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return QDEVF_LBUTTON;
        case Qt::MiddleButton:
            return QDEVF_MBUTTON;
        case Qt::RightButton:
            return QDEVF_RBUTTON;
        default:
            return 0;
    }
}

// The set may hold several buttons, so each is tested alone and an absent one adds 0. Left and
// right held together give 0x08 | 0x20 = 0x28.
int ButtonFlags(Qt::MouseButtons buttons) {
    return ButtonFlag(buttons & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton) |
           ButtonFlag(buttons & Qt::MiddleButton ? Qt::MiddleButton : Qt::NoButton) |
           ButtonFlag(buttons & Qt::RightButton ? Qt::RightButton : Qt::NoButton);
}

// The virtual-key code of a key: Enter 13, Space 32, letters and digits as their upper-case
// ASCII; 0 for keys no widget here reads.
int VirtualKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Backspace:
            return 8;
        default:
            break;
    }
    // Qt's codes for these keys equal the ASCII codes, so they pass through unchanged: Qt::Key_A
    // is 65, whether or not Shift is held.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;
    }
    return 0;
}

}  // namespace

QDHostWnd::QDHostWnd(QWidget* parent) : QWidget(parent), m_root(this) {
    // Without tracking, Qt sends moves only while a button is down, and hovering would not reach
    // the root.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the tree paints everything; nothing is erased
}

// The body runs before m_root and the QWidget base are destroyed, so the tree is emptied while the
// window still exists. A derived class's own members are already gone by then.
QDHostWnd::~QDHostWnd() { m_root.RemoveAllChildren(); }

bool QDHostWnd::CreateEx(const Rect& rect, const QString& title, Qt::WindowFlags flags,
                         QWidget* parent) {
    // setParent hides a visible window, so it is called only when the parent or the flags really
    // change.
    if (parent != parentWidget() || flags != windowFlags()) setParent(parent, flags);
    setWindowTitle(title);
    // Set before OnCreate, so width() and height() hold the new size there. The root's rectangle
    // follows later, with the resize event that Qt holds back until a hidden window is shown.
    setGeometry(rect.ToQRect());
    return OnCreate();
}

bool QDHostWnd::Create(const Rect& rect, Qt::WindowFlags flags, QWidget* parent) {
    return CreateEx(rect, QStringLiteral("QDUI HostWnd"), flags, parent);
}

bool QDHostWnd::OnCreate() {
    setCursor(Qt::ArrowCursor);
    // A second Create starts again from an empty tree instead of adding the widgets twice.
    m_root.RemoveAllChildren();
    return true;
}

void QDHostWnd::SetWindowPos(int insertAfter, int x, int y, int cx, int cy, unsigned flags) {
    if ((flags & SWP_NOMOVE) == 0) {
        // An x of 100000 becomes 65536.
        move(std::clamp(x, -kFarthest, kFarthest), std::clamp(y, -kFarthest, kFarthest));
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // No larger than the screen: a size from outside never makes a giant backing store.
        const QScreen* shown = screen();
        const QSize limit = shown != nullptr ? shown->size() : QSize(4096, 4096);
        resize(std::clamp(cx, 0, limit.width()), std::clamp(cy, 0, limit.height()));
    }
    if ((flags & SWP_NOZORDER) == 0) {
        const bool topmost = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Only the two topmost values change the hint. HWND_TOP, HWND_BOTTOM and others keep the
        // present one, which avoids the hide and show below.
        const bool wantTopmost = insertAfter == HWND_TOPMOST     ? true
                                 : insertAfter == HWND_NOTOPMOST ? false
                                                                 : topmost;
        if (wantTopmost != topmost && isWindow()) {
            // Changing a window's flags hides it; it comes back as it was.
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, wantTopmost);
            if (shown) show();
        }
        if (insertAfter == HWND_BOTTOM) {
            lower();
        } else {
            raise();
        }
    }
    // Comes after placing and stacking, so the window appears where it is to stay. With both the
    // show and the hide flag set it ends hidden.
    if ((flags & SWP_SHOWWINDOW) != 0) {
        show();
        if ((flags & SWP_NOACTIVATE) == 0) activateWindow();
    }
    if ((flags & SWP_HIDEWINDOW) != 0) hide();
}

void QDHostWnd::CenterWindow() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // In an area of 1920 x 1040 at the origin the centre is (959, 519), so a 400 x 300 window goes
    // to (759, 369).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

bool QDHostWnd::PostRedraw() { return Platform::PostMsg(this, WM_QDUI_REDRAW, 0, LPARAM{0}); }

void QDHostWnd::RedrawRect(const Rect& rect) {
    // Qt repaints the child windows over the rectangle with the window itself.
    if (isVisible() && !rect.IsEmpty()) repaint(rect.ToQRect());
    // repaint runs paintEvent before it returns, and paintEvent reads the dirty rectangle, so the
    // state may be cleared only after it.
    m_root.ClearRedrawState();
}

LRESULT QDHostWnd::OnMessage(UINT id, WPARAM /*wParam*/, LPARAM lParam) {
    switch (id) {
        case WM_QDUI_REDRAW:
            m_root.FlushRedraw();
            m_root.ClearRedrawPosted();
            return 1;
        case WM_QDUI_SKINCHANGED:
            // A child window does not forward by itself, because the walk from the window above
            // already descends through it. A non-zero lParam forces the walk.
            if (isWindow() || lParam != 0) ForwardSkinChanged(this);
            OnSkinChanged();
            m_root.ReloadImagesRecursive();
            update();
            return 1;
        default:
            return 0;
    }
}

void QDHostWnd::ForwardSkinChanged(QWidget* widget) {
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        // A plain widget gets no message, but the walk goes on below it and so reaches receivers
        // nested in ordinary containers.
        if (dynamic_cast<Platform::IMsgReceiver*>(child) != nullptr) {
            Platform::SendMsg(child, WM_QDUI_SKINCHANGED, 0, 0);
        }
        ForwardSkinChanged(child);
    }
}

void QDHostWnd::paintEvent(QPaintEvent* event) {
    const Rect rootRect = m_root.GetRect();
    const QRect area = rootRect.ToQRect();
    // Dirty parts outside this paint's region are painted by a paint of their own.
    const QRect dirty = m_root.DirtyRect().ToQRect() & area;
    if (!dirty.isEmpty() && !event->region().contains(dirty)) {
        update(QRegion(dirty).subtracted(event->region()));
    }
    const QRect paint = event->rect();
    // Adding the exposed area makes the tree paint it even if no widget was invalidated. QRect's
    // right and bottom are inclusive and Rect's are not: a QRect of 100 x 50 at the origin ends at
    // 99 and 49, hence the + 1.
    m_root.AddDirty(Rect{paint.left(), paint.top(), paint.right() + 1, paint.bottom() + 1});
    QPainter painter(this);
    QDCanvas canvas(painter, rootRect);
    canvas.IntersectClip(paint);
    if (!m_root.DirtyRect().IsEmpty()) m_root.Paint(canvas);
}

void QDHostWnd::resizeEvent(QResizeEvent* /*event*/) {
    m_root.SetRect(Rect{0, 0, width(), height()});
    m_root.Relayout();
    m_root.InvalidateAll();
}

QDEvent QDHostWnd::MouseEvent(int type, const QMouseEvent& event, int extraFlags) const {
    QDEvent made;
    made.type = type;
    made.time = static_cast<unsigned>(event.timestamp());
    // Qt leaves the released button out of buttons() in a release event, so the caller passes it
    // in extraFlags. Without it a lone left release would carry no button flag.
    made.flags = ModifierFlags(event.modifiers()) | ButtonFlags(event.buttons()) | extraFlags;
    const QPoint position = event.position().toPoint();
    made.x = position.x();
    made.y = position.y();
    return made;
}

QDEvent QDHostWnd::KeyEvent(int type, const QKeyEvent& event) const {
    QDEvent made;
    made.type = type;
    made.time = static_cast<unsigned>(event.timestamp());
    made.flags = ModifierFlags(event.modifiers());
    // A key that VirtualKey does not know is still passed on, with keyCode 0.
    made.keyCode = VirtualKey(event.key());
    made.repeat = event.count();
    made.keyFlags = event.isAutoRepeat() ? 0x4000 : 0;  // the previous-state bit of a repeat
    return made;
}

void QDHostWnd::mousePressEvent(QMouseEvent* event) { Press(*event, 0); }

// Qt reports the second press of a double click as this event alone, as the platform does.
void QDHostWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    // A right double click makes no event: the platform's window default does nothing with it.
    if (event->button() == Qt::RightButton) return;
    // The second press takes the same path as the first, so it can start a drag as well.
    Press(*event, QDEVF_DBLCLK | QDEVF_DBLCLK_SAME);
}

void QDHostWnd::Press(const QMouseEvent& event, int doubleClickFlags) {
    const int button = ButtonFlag(event.button());
    if (button == 0) return;
    // Forgets the last position, so the next hover move is sent even if the pointer stands still.
    m_mouseValid = false;
    // Only a press that the root answers with non-zero turns the following moves into drags;
    // otherwise they stay hover moves.
    if (m_root.OnMouseDown(MouseEvent(QDEVT_BUTTON_DOWN, event, button | doubleClickFlags)) != 0) {
        m_pressHeld = true;
        // Qt keeps sending the moves of a held button to this window until the release.
        m_captured = true;
    }
}

void QDHostWnd::mouseReleaseEvent(QMouseEvent* event) {
    const int button = ButtonFlag(event->button());
    if (button == 0) return;
    m_mouseValid = false;
    // The hold ends before the root hears of the release, so code run from OnMouseUp already sees
    // it ended. If the override keeps m_captured set, the cleared m_pressHeld still turns later
    // moves into hovers.
    if (m_captured && ReleaseCaptureOnButtonUp()) m_captured = false;
    m_pressHeld = false;
    m_root.OnMouseUp(MouseEvent(QDEVT_BUTTON_UP, *event, button), false);
}

void QDHostWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_captured && m_pressHeld) {
        m_root.OnMouseDrag(MouseEvent(QDEVT_DRAG, *event, 0));
        return;
    }
    const QPoint screen = event->globalPosition().toPoint();
    // Compared in screen coordinates, so a repeated move with a still pointer is dropped. Drags
    // above skip this test.
    if (m_mouseValid && screen == m_lastMouse) return;
    m_lastMouse = screen;
    m_mouseValid = true;
    m_root.OnMouseMove(MouseEvent(QDEVT_MOVE, *event, 0));
}

void QDHostWnd::wheelEvent(QWheelEvent* event) {
    QDEvent made;
    made.type = QDEVT_WHEEL;
    made.time = static_cast<unsigned>(event->timestamp());
    made.flags = ModifierFlags(event->modifiers()) | ButtonFlags(event->buttons());
    const QPoint screen = event->globalPosition().toPoint();
    made.x = screen.x();
    made.y = screen.y();
    made.delta = static_cast<int16_t>(event->angleDelta().y());
    if (m_root.DispatchWheel(made) != 0) {
        event->accept();
    } else {
        // An ignored event is offered by Qt to the parent widget, so an outer window can scroll
        // instead. The key handlers do the same.
        event->ignore();
    }
}

void QDHostWnd::keyPressEvent(QKeyEvent* event) {
    if (m_root.DispatchKey(KeyEvent(QDEVT_KEY_DOWN, *event)) != 0) {
        event->accept();
    } else {
        event->ignore();
    }
}

void QDHostWnd::keyReleaseEvent(QKeyEvent* event) {
    if (m_root.DispatchKey(KeyEvent(QDEVT_KEY_UP, *event)) != 0) {
        event->accept();
    } else {
        event->ignore();
    }
}

void QDHostWnd::leaveEvent(QEvent* /*event*/) {
    // Coming back in at the same point must count as a new move.
    m_mouseValid = false;
    m_root.CancelHover();
}
