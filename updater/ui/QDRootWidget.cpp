/*
 * Routes the host's mouse, wheel and key events into the widget tree and gathers its repaint
 * requests. A press climbs from the widget under the mouse until one takes it; that widget stays
 * in m_capture and gets the drags and the release, while moves keep m_hovered up to date on their
 * own. Handlers may change the tree, so the stored pointers are cleared before some calls and
 * compared again after others. Invalidations grow m_dirty until Paint draws the children and
 * resets it.
 */
#include "updater/ui/QDRootWidget.h"

#include <algorithm>

#include "updater/ui/QDHostWnd.h"

namespace {

bool IsWithin(const QDWidget* widget, const QDWidget* top) {
    for (const QDWidget* up = widget; up != nullptr; up = up->Parent()) {
        if (up == top) return true;
    }
    return false;
}

Rect Unite(const Rect& a, const Rect& b) {
    // An empty rectangle must not count, or its zeros would stretch the union to the origin:
    // {0,0,0,0} with {50,50,60,60} would give {0,0,60,60}.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

QDRootWidget::QDRootWidget(QDHostWnd* host) : m_host(host) { SetName("RootWidget"); }

// The children go while this class's members still exist; in the base destructor the stored
// pointers would already be gone.
QDRootWidget::~QDRootWidget() { RemoveAllChildren(); }

QDEvent QDRootWidget::Local(const QDEvent& event, const QDWidget* widget) {
    // Origin() is subtracted once, so it has to be in root coordinates: a press at (30, 40) on a
    // widget at (10, 15) becomes (20, 25).
    return event.At(event.x - widget->Origin().x(), event.y - widget->Origin().y());
}

int QDRootWidget::OnMouseDown(const QDEvent& event) {
    if ((event.flags & QDEVF_DBLCLK) != 0 && (event.flags & QDEVF_DBLCLK_SAME) == 0) {
        m_lastPressed = nullptr;
        return 0;
    }
    m_lastFlags = event.flags;
    m_lastX = event.x;
    m_lastY = event.y;
    if (m_capture != nullptr) {
        m_capture->OnMouseDown(Local(event, m_capture));
        return 1;
    }
    bool swallowed = false;
    // The search walks with m_capture itself, so a widget already is the capture while its own
    // OnMouseDown runs.
    m_capture = HitTest(event.x, event.y);
    while (m_capture != nullptr && m_capture != this) {
        if (!m_capture->IsInputEnabled()) {
            swallowed = true;
            break;
        }
        QDEvent local = Local(event, m_capture);
        // Only the widget that took the first press of a double click sees both bits.
        if (m_capture != m_lastPressed) local.flags &= ~QDEVF_DBLCLK_SAME;
        if (m_capture->OnMouseDown(local) != 0) {
            m_lastPressed = m_capture;
            return 1;
        }
        m_capture = m_capture->Parent();
    }
    m_capture = nullptr;
    if (swallowed) return 1;
    // A second press that no widget took still counts as taken while the taker of the first one is
    // remembered.
    return m_lastPressed != nullptr && (event.flags & QDEVF_DBLCLK_SAME) != 0 ? 1 : 0;
}

int QDRootWidget::OnMouseDrag(const QDEvent& event) {
    if (m_capture == nullptr) return 0;
    m_lastFlags = event.flags;
    m_lastX = event.x;
    m_lastY = event.y;
    return m_capture->OnMouseDrag(Local(event, m_capture));
}

void QDRootWidget::OnMouseUp(const QDEvent& event, bool cancelled) {
    if (m_capture == nullptr) return;
    QDWidget* former = m_capture;
    // Cleared before the call, so the release handler already finds the root without a capture.
    m_capture = nullptr;
    former->OnMouseUp(Local(event, former), cancelled);
}

void QDRootWidget::OnMouseMove(const QDEvent& event) {
    QDWidget* target = HitTest(event.x, event.y);
    // Input that is off passes the hover on to the parent, whereas a press stops at such a widget.
    while (target != nullptr && target != this && !target->IsInputEnabled()) {
        target = target->Parent();
    }
    if (target == nullptr || target == this) {
        if (m_hovered != nullptr) {
            QDWidget* former = m_hovered;
            m_hovered = nullptr;
            former->OnMouseLeave(QDEvent{QDEVT_LEAVE, event.time});
            SetWidgetCursor(nullptr);
        }
        return;
    }
    if (target != m_hovered) {
        if (m_hovered != nullptr) m_hovered->OnMouseLeave(QDEvent{QDEVT_LEAVE, event.time});
        m_hovered = target;
        target->OnMouseEnter(QDEvent{QDEVT_ENTER, event.time});
        if (m_hovered != target) return;  // the enter handler left the tree
    }
    const QDEvent local = Local(event, target);
    target->OnMouseMove(local);
    // The handler may have removed the target, so it is asked for a cursor only while it is still
    // the hovered widget.
    if (m_hovered != target) return;
    SetWidgetCursor(target->GetCursor(local.type, local.x, local.y));
}

// A widget's cursor replaces the window's, which comes back when no widget asks for one.
void QDRootWidget::SetWidgetCursor(const QCursor* cursor) {
    if (m_host == nullptr) return;
    if (cursor != nullptr) {
        // Saved once only: going straight from one widget's cursor to another's must not store the
        // first as the window's.
        if (!m_savedCursor) m_savedCursor = m_host->cursor();
        m_host->setCursor(*cursor);
    } else if (m_savedCursor) {
        m_host->setCursor(*m_savedCursor);
        m_savedCursor.reset();
    }
}

int QDRootWidget::OnSetCursor() { return m_hovered != nullptr ? m_hovered->OnSetCursor() : 0; }

void QDRootWidget::InvalidateArea(int, int, int, int) { InvalidateAll(); }

void QDRootWidget::InvalidateAll() { InvalidateRect(GetLocalRect(), 0); }

void QDRootWidget::InvalidateRect(const Rect& rect, int /*flag*/) {
    m_dirty = Unite(m_dirty, rect);
    if (!m_redrawPosted && m_host != nullptr) {
        // The flag takes the host's answer, so after a failed post the next invalidation tries
        // again.
        m_redrawPosted = m_host->PostRedraw();
    }
    m_redrawPending = true;
}

void QDRootWidget::AddDirty(const Rect& rect) {
    m_dirty = Unite(m_dirty, rect);
    m_redrawPending = true;
}

void QDRootWidget::ClearRedrawState() {
    m_dirty = Rect{};
    m_redrawPosted = false;
    m_redrawPending = false;
}

void QDRootWidget::Paint(QDCanvas& canvas) {
    if (m_dirty.IsEmpty()) return;
    DrawChildren(canvas);
    ClearRedrawState();
}

void QDRootWidget::FlushRedraw() {
    if (m_redrawPending && m_host != nullptr) m_host->RedrawRect(m_dirty);
}

void QDRootWidget::CancelHover() {
    if (m_hovered == nullptr) return;
    QDWidget* former = m_hovered;
    m_hovered = nullptr;
    former->OnMouseLeave(QDEvent{QDEVT_LEAVE});
}

int QDRootWidget::DispatchWheel(const QDEvent& event) {
    return m_focus != nullptr ? m_focus->OnMouseWheel(event) : 0;
}

int QDRootWidget::DispatchKey(const QDEvent& event) {
    if (m_focus == nullptr) return 0;
    return event.type == QDEVT_KEY_DOWN ? m_focus->OnKeyDown(event) : m_focus->OnKeyUp(event);
}

void QDRootWidget::ForgetSubtree(QDWidget* widget) {
    // IsWithin climbs from each stored pointer, so the subtree's widgets and their parent links
    // must still exist here. No leave or release is sent.
    for (QDWidget** pointer : {&m_capture, &m_hovered, &m_lastPressed, &m_focus}) {
        if (*pointer != nullptr && IsWithin(*pointer, widget)) *pointer = nullptr;
    }
}
