// QDHostWnd: a window of the updater built from widgets the program draws itself. It owns the
// root widget, turns Qt's input events into QDEvents for it, and paints the tree through one
// buffered canvas when the root's posted WM_QDUI_REDRAW arrives (any number of invalidations
// between two turns of the event loop cost one repaint of their united rectangle).
// WM_QDUI_SKINCHANGED makes the window (and, unless it is a child window, its child windows)
// fetch its images again.
//
// A window class derives from it, adds its widgets in CreateWidgets and is made with Create.
// User-interface thread only.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/WindowMessage.h"
#include "updater/Core/EventSubscriber.h"
#include "updater/Core/UpdaterMessages.h"  // WM_QDUI_REDRAW, WM_QDUI_SKINCHANGED
#include "updater/ui/QDRootWidget.h"

class QDHostWnd : public QWidget, public Platform::IMsgReceiver, public EventSubscriber {
  public:
    explicit QDHostWnd(QWidget* parent = nullptr);
    ~QDHostWnd() override;

    // Places the window (rect in the parent's coordinates, or on the screen for a window of
    // its own) with the title and window flags, then OnCreate. False when OnCreate fails.
    bool CreateEx(const Rect& rect, const QString& title, Qt::WindowFlags flags, QWidget* parent);
    // CreateEx with the title "QDUI HostWnd".
    bool Create(const Rect& rect, Qt::WindowFlags flags, QWidget* parent);

    // SetWindowPos's flags and its insert-after values.
    enum : unsigned {
        SWP_NOSIZE = 0x1,
        SWP_NOMOVE = 0x2,
        SWP_NOZORDER = 0x4,
        SWP_NOACTIVATE = 0x10,
        SWP_SHOWWINDOW = 0x40,
        SWP_HIDEWINDOW = 0x80,
    };
    static constexpr int HWND_TOP = 0;
    static constexpr int HWND_BOTTOM = 1;
    static constexpr int HWND_TOPMOST = -1;
    static constexpr int HWND_NOTOPMOST = -2;
    // How far from the origin a position may lie: beyond any screen, and far from overflowing
    // the window's geometry sums.
    static constexpr int kFarthest = 1 << 16;
    // Places, stacks, shows or hides the window as the platform's SetWindowPos does with these
    // values; the size is kept between 0 and the screen's. Any other insert-after value (a
    // window of the platform's) raises it as HWND_TOP does.
    void SetWindowPos(int insertAfter, int x, int y, int cx, int cy, unsigned flags);
    // Centres the window on its screen.
    void CenterWindow();

    // Repaints the rectangle (client coordinates) at once, the child windows' parts with it,
    // then clears the root's dirty state.
    virtual void RedrawRect(const Rect& rect);
    // The window's widgets, added below the root. Base: 1.
    virtual bool CreateWidgets() { return true; }
    // Called on WM_QDUI_SKINCHANGED before the widgets reload their images.
    virtual void OnSkinChanged() {}
    // Whether a release ends the hold on the mouse. Base: 1.
    virtual bool ReleaseCaptureOnButtonUp() { return true; }

    // The window's messages: WM_QDUI_REDRAW and WM_QDUI_SKINCHANGED; others 0.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    QDRootWidget& Root() { return m_root; }
    // Posts WM_QDUI_REDRAW to this window; false when it could not be queued.
    bool PostRedraw();
    bool IsMouseCaptured() const { return m_captured; }

  protected:
    // Made by Create: the arrow cursor, an empty tree. A window class calls the base, then
    // CreateWidgets.
    virtual bool OnCreate();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QDEvent MouseEvent(int type, const QMouseEvent& event, int extraFlags) const;
    QDEvent KeyEvent(int type, const QKeyEvent& event) const;
    // A press or the second press of a double click, to the root.
    void Press(const QMouseEvent& event, int doubleClickFlags);
    // Sends WM_QDUI_SKINCHANGED to every child window below the widget (not into windows of
    // their own, such as owned pop-ups).
    void ForwardSkinChanged(QWidget* widget);

    QDRootWidget m_root;
    bool m_mouseValid = false;
    bool m_pressHeld = false;
    bool m_captured = false;
    QPoint m_lastMouse;  // screen coordinates
};
