/*
 * Keeps a tree of widgets whose links do not own them, passing painting down it and invalidation
 * up it. Each widget holds a rectangle in its parent's coordinates and an origin that sums the
 * offsets above it. Paint places and clips by the origin, while HitTest and InvalidateRect shift
 * by one rectangle per level. SetRect and AddChild refresh the subtree's origins before they call
 * a hook or invalidate the new area.
 */
#include "updater/ui/QDWidget.h"

#include <QPainter>
#include <algorithm>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDRootWidget.h"

QDWidget::~QDWidget() {
    // The root is told first, while the links to parent and children are still intact. A root
    // being destroyed gets null from FindRoot here, since its derived part is already gone.
    if (QDRootWidget* root = FindRoot(); root != nullptr && root != this) root->ForgetSubtree(this);
    for (QDWidget* child : m_children) child->m_parent = nullptr;
    // Emptied before RemoveChild, whose UpdateOrigin call on this widget would otherwise walk the
    // children again.
    m_children.clear();
    if (m_parent != nullptr) m_parent->RemoveChild(this);
}

int QDWidget::OnMouseDown(const QDEvent& /*event*/) {
    InvalidateAll();
    return 1;
}
int QDWidget::OnMouseDrag(const QDEvent& /*event*/) { return 0; }
void QDWidget::OnMouseUp(const QDEvent& /*event*/, bool /*cancelled*/) {}
void QDWidget::OnMouseMove(const QDEvent& /*event*/) {}
void QDWidget::OnMouseEnter(const QDEvent& /*event*/) {}
void QDWidget::OnMouseLeave(const QDEvent& /*event*/) {}
int QDWidget::OnKeyDown(const QDEvent& /*event*/) { return 0; }
int QDWidget::OnKeyUp(const QDEvent& /*event*/) { return 0; }
int QDWidget::OnMouseWheel(const QDEvent& /*event*/) { return 0; }
void QDWidget::ReloadImages() {}
int QDWidget::OnSetCursor() { return 0; }
void QDWidget::OnRectChanged(const Rect& /*oldRect*/, const Rect& /*newRect*/) { Relayout(); }

void QDWidget::Relayout() {
    for (QDWidget* child : m_children) child->Relayout();
}

void QDWidget::OnAttached() {}

void QDWidget::InvalidateArea(int x, int y, int width, int height) {
    InvalidateRect(Rect{x, y, x + width, y + height}, 0);
}

void QDWidget::InvalidateAll() { InvalidateRect(GetLocalRect(), 0); }

void QDWidget::InvalidateRect(const Rect& rect, int flag) {
    // A hidden widget stops requests from its whole subtree here, as each one climbs through its
    // ancestors.
    if (!m_visible || m_parent == nullptr) return;
    // With the widget at left 5, top 7, its local 0,0,30,10 reaches the parent as 5,7,35,17.
    m_parent->InvalidateRect(Rect{rect.left + m_rect.left, rect.top + m_rect.top,
                                  rect.right + m_rect.left, rect.bottom + m_rect.top},
                             flag);
}

void QDWidget::Draw(QDCanvas& canvas) {
    if (!m_debugFrame) return;
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the size given, so a width of 30 passes 29
    // and stays on pixels 0 to 29.
    painter.drawRect(0, 0, Width() - 1, Height() - 1);
    painter.restore();
}

void QDWidget::Paint(QDCanvas& canvas) {
    // Tested before SetOrigin, because m_rect is in the parent's coordinates and the canvas still
    // has the parent's origin.
    if (!m_visible || !canvas.IsVisible(m_rect)) return;
    canvas.Save();
    canvas.SetOrigin(m_origin);
    // The widget's own rectangle, not its meeting with the parent's: a child that reaches
    // outside its parent is drawn outside it.
    canvas.SetClip(QRect(m_origin.x(), m_origin.y(), Width(), Height()));
    Draw(canvas);
    DrawChildren(canvas);
    canvas.Restore();
}

void QDWidget::DrawChildren(QDCanvas& canvas) {
    for (QDWidget* child : m_children) child->Paint(canvas);
}

QDHostWnd* QDWidget::GetHostWindow() {
    return m_parent != nullptr ? m_parent->GetHostWindow() : nullptr;
}

const QCursor* QDWidget::GetCursor(int /*eventType*/, int /*x*/, int /*y*/) { return nullptr; }

void QDWidget::SetRect(const Rect& rect) {
    // An unchanged rectangle triggers neither OnRectChanged nor a redraw.
    if (rect == m_rect) return;
    // Must precede the assignment: it marks the old area, and the call at the end marks the new
    // one.
    InvalidateAll();
    const Rect old = m_rect;
    m_rect = rect;
    UpdateOrigin();
    OnRectChanged(old, rect);
    InvalidateAll();
}

void QDWidget::SetBounds(int x, int y, int width, int height) {
    SetRect(Rect{x, y, x + width, y + height});
}

void QDWidget::SetSize(int width, int height) {
    SetRect(Rect{m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height});
}

void QDWidget::SetPosition(int x, int y) { SetBounds(x, y, Width(), Height()); }

bool QDWidget::Contains(int x, int y) const {
    return x >= 0 && x < Width() && y >= 0 && y < Height();
}

QDWidget* QDWidget::HitTest(int x, int y) {
    // Runs opposite to DrawChildren, so where siblings overlap the one painted last, on top, is
    // found first.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        QDWidget* child = *it;
        if (!child->m_visible) continue;
        const int cx = x - child->m_rect.left, cy = y - child->m_rect.top;
        if (child->Contains(cx, cy)) return child->HitTest(cx, cy);
    }
    return this;
}

int QDWidget::AddChild(QDWidget* child) {
    if (child == nullptr) return 0;
    for (QDWidget* up = this; up != nullptr; up = up->m_parent) {
        if (up == child) return 0;  // it would hold itself
    }
    // A repeated add succeeds without moving the child in the paint order or calling OnAttached
    // again.
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return 1;
    // A widget sits in one child list at a time, so it leaves its former parent first.
    if (child->m_parent != nullptr) child->m_parent->RemoveChild(child);
    m_children.push_back(child);
    child->m_parent = this;
    child->UpdateOrigin();
    child->OnAttached();
    child->InvalidateAll();
    return 1;
}

void QDWidget::RemoveChild(QDWidget* child) {
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end()) return;
    // Done before the unlinking, so the child is still part of the tree when the root drops it.
    if (QDRootWidget* root = FindRoot()) root->ForgetSubtree(child);
    m_children.erase(found);
    child->m_parent = nullptr;
    child->UpdateOrigin();
}

void QDWidget::RemoveAllChildren() {
    while (!m_children.empty()) RemoveChild(m_children.back());
}

void QDWidget::ReloadImagesRecursive() {
    ReloadImages();
    for (QDWidget* child : m_children) child->ReloadImagesRecursive();
}

void QDWidget::SetVisible(bool visible) {
    if (visible == m_visible) return;
    // InvalidateRect ignores hidden widgets, so hiding has to invalidate before the flag changes
    // and showing after it.
    if (m_visible) InvalidateAll();
    m_visible = visible;
    if (m_visible) InvalidateAll();
}

std::string QDWidget::GetProperty(const std::string& name) const {
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : std::string();
}

int QDWidget::AddProperty(const std::string& name, const std::string& value) {
    // emplace leaves an existing entry untouched, and its bool tells whether the name was new.
    return m_properties.emplace(name, value).second ? 1 : 0;
}

// The sum of the lefts and tops up the tree; kept for the whole subtree, so that a child added
// after it was placed, or below a parent that moved, still paints and takes events in place.
void QDWidget::UpdateOrigin() {
    const QPoint parentOrigin = m_parent != nullptr ? m_parent->m_origin : QPoint(0, 0);
    // A parent origin of (100, 50) and a rectangle at left 10, top 5 give (110, 55).
    m_origin = parentOrigin + QPoint(m_rect.left, m_rect.top);
    for (QDWidget* child : m_children) child->UpdateOrigin();
}

QDRootWidget* QDWidget::FindRoot() {
    QDWidget* top = this;
    while (top->m_parent != nullptr) top = top->m_parent;
    // Null when the topmost widget is not a root, as in a subtree not yet attached; callers check
    // for that.
    return dynamic_cast<QDRootWidget*>(top);
}
