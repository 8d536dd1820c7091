// QDRootWidget: the top of one host window's widget tree. It routes the host's mouse events
// (capture of a press, hover with enter and leave, the double-click bits), passes key and wheel
// events to the focus widget, and unites every invalidated rectangle into one dirty rectangle
// that one posted WM_QDUI_REDRAW repaints. A member of its QDHostWnd. User-interface thread only.
#pragma once

#include <QCursor>
#include <optional>

#include "updater/ui/QDWidget.h"

class QDRootWidget : public QDWidget {
  public:
    explicit QDRootWidget(QDHostWnd* host);
    ~QDRootWidget() override;

    // A press in root coordinates: to the capture widget when one holds a press; else to the
    // widget under it, bubbling up to the parents until one takes it. 1 when it was taken (or
    // swallowed by a widget whose input is off); the host then holds the mouse.
    int OnMouseDown(const QDEvent& event) override;
    // To the capture widget; 0 without one.
    int OnMouseDrag(const QDEvent& event) override;
    // Ends the press: the capture widget is cleared and gets the release.
    void OnMouseUp(const QDEvent& event, bool cancelled) override;
    // Hover: leave and enter when the widget under the mouse changes, then the move.
    void OnMouseMove(const QDEvent& event) override;
    // The hovered widget's answer; 0 without one.
    int OnSetCursor() override;
    // Both invalidate the whole root, whatever the arguments.
    void InvalidateArea(int x, int y, int width, int height) override;
    void InvalidateAll() override;
    // Unites the rectangle into the dirty rectangle and posts one WM_QDUI_REDRAW to the host
    // when none is on its way.
    void InvalidateRect(const Rect& rect, int flag) override;
    // With something dirty: draws the children and clears the dirty state.
    void Paint(QDCanvas& canvas) override;
    QDHostWnd* GetHostWindow() override { return m_host; }

    // Repaints the dirty rectangle through the host at once, when something waits.
    virtual void FlushRedraw();
    // A leave to the hovered widget, which is forgotten.
    virtual void CancelHover();
    // To the focus widget's OnMouseWheel; 0 without one.
    virtual int DispatchWheel(const QDEvent& event);
    // To the focus widget's OnKeyDown (QDEVT_KEY_DOWN) or OnKeyUp; 0 without one.
    int DispatchKey(const QDEvent& event);

    void SetFocusWidget(QDWidget* widget) { m_focus = widget; }
    QDWidget* CaptureWidget() const { return m_capture; }
    QDWidget* HoveredWidget() const { return m_hovered; }
    QDWidget* LastPressedWidget() const { return m_lastPressed; }
    QDWidget* FocusWidget() const { return m_focus; }

    const Rect& DirtyRect() const { return m_dirty; }
    bool IsRedrawPosted() const { return m_redrawPosted; }
    bool IsRedrawPending() const { return m_redrawPending; }
    // Unites a rectangle into the dirty one without posting (the host's paint does this).
    void AddDirty(const Rect& rect);
    // Forgets the dirty rectangle and both flags (after a redraw, and when the posted message
    // has been handled).
    void ClearRedrawState();
    void ClearRedrawPosted() { m_redrawPosted = false; }

    // Forgets every pointer to the widget or to one below it (it leaves the tree).
    void ForgetSubtree(QDWidget* widget);

  private:
    // The event in the widget's coordinates.
    static QDEvent Local(const QDEvent& event, const QDWidget* widget);
    void SetWidgetCursor(const QCursor* cursor);

    QDHostWnd* m_host;
    QDWidget* m_capture = nullptr;
    QDWidget* m_hovered = nullptr;
    QDWidget* m_lastPressed = nullptr;
    QDWidget* m_focus = nullptr;
    int m_lastFlags = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    Rect m_dirty;
    bool m_redrawPosted = false;
    bool m_redrawPending = false;
    std::optional<QCursor> m_savedCursor;
};
