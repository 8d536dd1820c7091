// QDWidget: a light-weight widget of the updater's windows, drawn by the program itself. A host
// window (QDHostWnd) owns one root widget; the window's widgets are members of the window class
// and are added below the root. A widget keeps its rectangle in its parent's coordinates and its
// origin in the host's client coordinates; it invalidates rectangles that the root unites into
// one redraw. Widgets hold no Qt objects, so tests drive them with QDEvents directly.
// User-interface thread only.
#pragma once

#include <QPoint>
#include <map>
#include <string>
#include <vector>

#include "updater/Core/EventSubscriber.h"
#include "updater/ui/QDEvent.h"
#include "util/Rect.h"

class QCursor;
class QDCanvas;
class QDHostWnd;
class QDRootWidget;

class QDWidget : public EventSubscriber {
  public:
    QDWidget() = default;
    // Leaves the tree: the parent and the root forget it, its children lose their parent.
    ~QDWidget() override;

    // ---- the operations a widget may override ----
    // A press; 1 when taken (the widget then gets the drags and the release). Base: invalidates
    // the widget and takes it.
    virtual int OnMouseDown(const QDEvent& event);
    virtual int OnMouseDrag(const QDEvent& event);
    virtual void OnMouseUp(const QDEvent& event, bool cancelled);
    virtual void OnMouseMove(const QDEvent& event);
    virtual void OnMouseEnter(const QDEvent& event);
    virtual void OnMouseLeave(const QDEvent& event);
    virtual int OnKeyDown(const QDEvent& event);
    virtual int OnKeyUp(const QDEvent& event);
    virtual int OnMouseWheel(const QDEvent& event);
    // Fetches the widget's skin images again (after a skin switch).
    virtual void ReloadImages();
    virtual int OnSetCursor();
    // Base: Relayout.
    virtual void OnRectChanged(const Rect& oldRect, const Rect& newRect);
    // Base: Relayout of every child in order.
    virtual void Relayout();
    virtual void OnAttached();
    virtual void InvalidateArea(int x, int y, int width, int height);
    virtual void InvalidateAll();
    // Passes the rectangle (own coordinates) up to the root, when visible and in a tree.
    virtual void InvalidateRect(const Rect& rect, int flag);
    // Draws the widget in its own coordinates. Base: the debug frame, when its flag is set.
    virtual void Draw(QDCanvas& canvas);
    // Draws the widget and its children on a canvas whose origin is the parent's.
    virtual void Paint(QDCanvas& canvas);
    virtual void DrawChildren(QDCanvas& canvas);
    virtual QDHostWnd* GetHostWindow();
    // The cursor to show at (x, y), or null for the window's own.
    virtual const QCursor* GetCursor(int eventType, int x, int y);

    // ---- geometry ----
    // In the parent's coordinates. A change invalidates the old and the new area.
    void SetRect(const Rect& rect);
    void SetBounds(int x, int y, int width, int height);
    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    const Rect& GetRect() const { return m_rect; }
    Rect GetLocalRect() const { return Rect{0, 0, Width(), Height()}; }
    int Width() const { return m_rect.Width(); }
    int Height() const { return m_rect.Height(); }
    // The top-left in the host's client coordinates.
    QPoint Origin() const { return m_origin; }
    // 0 <= x < width and 0 <= y < height.
    bool Contains(int x, int y) const;
    // The deepest visible widget under the point (own coordinates), later children first;
    // this widget when no child holds it.
    QDWidget* HitTest(int x, int y);

    // ---- the tree ----
    // 0 for null (or for this widget or one above it); 1 when added or already a child.
    int AddChild(QDWidget* child);
    void RemoveChild(QDWidget* child);
    void RemoveAllChildren();
    const std::vector<QDWidget*>& Children() const { return m_children; }
    QDWidget* Parent() const { return m_parent; }
    // ReloadImages of this widget and then of every descendant, depth first.
    void ReloadImagesRecursive();

    // ---- state ----
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetDebugFrame(bool on) { m_debugFrame = on; }
    void SetKeyboardFlag(bool on) { m_keyboard = on; }
    bool KeyboardFlag() const { return m_keyboard; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Name() const { return m_name; }
    // The value, or "" when there is none.
    std::string GetProperty(const std::string& name) const;
    // 1 when added; 0 when the name exists (its first value stays).
    int AddProperty(const std::string& name, const std::string& value);

  private:
    void UpdateOrigin();
    QDRootWidget* FindRoot();

    std::string m_name;
    Rect m_rect;
    QPoint m_origin;
    bool m_debugFrame = false;
    bool m_visible = true;
    bool m_inputEnabled = true;
    bool m_keyboard = false;
    std::vector<QDWidget*> m_children;  // not owned
    std::map<std::string, std::string> m_properties;
    QDWidget* m_parent = nullptr;
};
