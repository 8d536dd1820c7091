// CSkinWindow<Base>: the base of every skinned window (Base is QWidget for windows and pages,
// QDialog for dialogs). It holds what the pattern needs (skin folder, background, button and
// check groups, the leave-tracking flag) and binds the shared handlers chosen by the window's
// SkinVariant: mouse moves to the button group with leave tracking, a press on the background
// (or the title band) dragging the window, no background erase, a rounded 5 x 5 window region,
// Enter and Esc routed to buttons 1002, 1001 or 1003 or swallowed.
//
// A window implements BuildControls (once, after construction) and ReloadSkin (on a skin
// switch), and IBtnGroupCallback::OnBtnClick. User-interface thread only.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/TaskBar.h"
#include "skin/DeferredImage.h"
#include "skin/IBtnGroup.h"
#include "skin/ICheckGroup.h"
#include "skin/SkinAssets.h"

// Which of the shared handlers a window binds.
struct SkinVariant {
    enum class Press {
        DragWindow,  // a press that hits no button drags the window
        TitleBand,   // ... only within the top band (titleBand)
        Page,        // child pages: to the button group only
    };
    enum class Shape { RoundCorners, Plain };
    enum class OkKey { Btn1002, Ignore };
    enum class CancelKey { Close1001, Btn1003, Ignore };
    enum class Startup {
        Plain,
        ToolTopmostHidden,  // no taskbar button, top-most, hidden until shown
        Tool,               // no taskbar button
        Layered,            // per-pixel transparent window
        LayeredAlpha,       // constant alpha 225
    };

    Press press = Press::DragWindow;
    int titleBand = 35;      // TitleBand: a press with y at most this drags
    bool trackLeave = true;  // false for child pages
    Shape shape = Shape::RoundCorners;
    OkKey ok = OkKey::Ignore;
    CancelKey cancel = CancelKey::Ignore;
    Startup startup = Startup::Plain;
    bool page = false;  // a child of its parent rather than a window of its own
    // A window of the task bar (the main, login and game windows); every other window is a
    // pop-up, transient for its owner and out of the task bar (platform/TaskBar.h).
    bool taskBarEntry = false;
};

// The window region of a w x h window whose corners are cut by ellipse x ellipse ellipses:
// a pixel belongs to it when its centre lies inside the rounded rectangle.
QRegion RoundCornerRegion(int w, int h, int ellipse);

// What a top-level window that the program hid lets go of besides its pictures: its off-screen
// picture (a pixel stays, which every platform's store takes; its next show paints it whole), and,
// a second after the first of a burst of such windows hid, the memory all of them freed.
void ReleaseHiddenWindow(QWidget* window);

namespace SkinDetail {
// True while the application handles its quit (QCoreApplication::quit(), the platform's end of
// the session): every skinned window's close then goes through at once, so that no shown box or
// tip keeps the application from ending. The first skinned window starts the watch.
bool ApplicationQuitting();
void WatchApplicationQuit();
// Gives what hidden windows (or windows done with a picture) let go back to the system a second
// after the first of them did: one pass for all the windows meanwhile.
void ReturnFreedMemorySoon();

// A dialog's reject() (the dialog manager's cancel) goes through the window's close route, as
// a close request does; other widgets have no reject().
template <class Base, bool = std::is_base_of_v<QDialog, Base>>
class CloseRoute : public Base {
  public:
    using Base::Base;

  protected:
    // True when the request was taken by the window's variant; false inside the window's own
    // reaction, which may then close it.
    virtual bool RouteCloseRequest() = 0;
};

template <class Base>
class CloseRoute<Base, true> : public Base {
  public:
    using Base::Base;
    void reject() override {
        if (!RouteCloseRequest()) Base::reject();
    }

  protected:
    virtual bool RouteCloseRequest() = 0;
};
}  // namespace SkinDetail

template <class Base>
class CSkinWindow : public SkinDetail::CloseRoute<Base>,
                    public IBtnGroupCallback,
                    public IDeferredPictures {
    static_assert(std::is_base_of_v<QWidget, Base>);

  public:
    static constexpr int kTitleBand = 35;
    static constexpr int kCornerEllipse = 5;
    static constexpr int kHoverMs = 400;  // the system's default hover time
    static constexpr int kCloseButton = 1001;
    static constexpr int kOkButton = 1002;
    static constexpr int kCancelButton = 1003;

    explicit CSkinWindow(const SkinVariant& variant, QWidget* parent = nullptr);
    ~CSkinWindow() override = default;

    // Builds the controls from a skin folder (ending in '/' or '\'): stores it, loads the
    // background and sizes the window to it, reads colours and fonts, creates the groups.
    virtual void BuildControls(const std::string& skinFolder) = 0;
    // A skin switch: stores the new folder, reloads every image and colour, repaints.
    virtual void ReloadSkin(const std::string& skinFolder) = 0;

    bool IsTrackingLeave() const { return m_tracking; }
    const SkinVariant& Variant() const { return m_variant; }
    // The rest interval after which OnMouseHover runs (tests shorten it).
    void SetHoverInterval(int ms) { m_hoverTimer.setInterval(ms); }
    // The background; a window with more deferred pictures adds them.
    void DecodePictures() const override { m_background.get(); }
    // Hidden by the program, the window lets go of its decoded background (its button group
    // does the same with its strips) and of its off-screen picture; minimised, it keeps them.
    virtual void DropPictures() { m_background.Drop(); }
    bool IsBackgroundDecoded() const { return m_background.IsDecoded(); }  // tests

  protected:
    // The shared handlers, in client coordinates; a window may override and call them.
    virtual void OnMouseMove(int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnMouseLeave();
    // The mouse rested kHoverMs in the window since the last move. Nothing by default.
    virtual void OnMouseHover(int /*x*/, int /*y*/) {}
    // The window's own texts and pictures, drawn after the background and the buttons.
    virtual void OnPaintContent(QPainter& /*painter*/) {}
    // Starts the system's window drag from the current press.
    virtual void StartDrag();
    // The rest under way since the last move ends without OnMouseHover.
    void CancelHover() { m_hoverTimer.stop(); }

    // Takes the background image; when its file names a picture, the window takes its size.
    // The pixels are decoded when the window first paints.
    bool LoadBackground(const std::string& file);

    std::string m_skinFolder;
    CDeferredImage m_background;
    std::unique_ptr<IBtnGroup> m_btnGroup;
    std::unique_ptr<ICheckGroup> m_checkGroup;
    bool m_tracking = false;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request from outside (Alt+F4, the window manager's close, close(), a dialog's
    // reject()) is the window's reaction to a button id, as Esc is: 1001 or 1003 by the
    // variant, or nothing. Closing is always the window's own doing. A close event's reaction
    // runs from the event loop right after it; reject() and Esc react at once. The one
    // exception is the application's quit, which closes the window whatever it would do.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool RouteCloseRequest() override;

  private:
    static Qt::WindowFlags Flags(const SkinVariant& variant);

    SkinVariant m_variant;
    QTimer m_hoverTimer;
    QPoint m_lastMove;
    // A drag moved by hand where the platform has no system move.
    bool m_manualDrag = false;
    QPoint m_dragOffset;
    QPoint m_pressGlobal;
    bool m_inCloseReaction = false;
};

// ---- implementation ----

template <class Base>
Qt::WindowFlags CSkinWindow<Base>::Flags(const SkinVariant& variant) {
    if (variant.page) return Qt::Widget;
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    // A window of the task bar is a normal window: a dialog is transient for a window of its
    // own, and a task bar leaves such windows out.
    const bool dialog = std::is_base_of_v<QDialog, Base> && !variant.taskBarEntry;
    flags |= dialog ? Qt::Dialog : Qt::Window;
    using S = SkinVariant::Startup;
    if (variant.startup == S::ToolTopmostHidden || variant.startup == S::Tool) {
        flags |= Qt::Tool;
    }
    if (variant.startup == S::ToolTopmostHidden) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

template <class Base>
CSkinWindow<Base>::CSkinWindow(const SkinVariant& variant, QWidget* parent)
    : SkinDetail::CloseRoute<Base>(parent, Flags(variant)), m_variant(variant) {
    this->setMouseTracking(true);
    this->setAttribute(Qt::WA_OpaquePaintEvent);  // no background erase
    using S = SkinVariant::Startup;
    if (variant.startup == S::Layered) this->setAttribute(Qt::WA_TranslucentBackground);
    if (variant.startup == S::LayeredAlpha) this->setWindowOpacity(225.0 / 255.0);
    SkinDetail::WatchApplicationQuit();
    if (!variant.page && !variant.taskBarEntry) Platform::KeepOutOfTaskBar(this);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    QObject::connect(&m_hoverTimer, &QTimer::timeout, this,
                     [this] { OnMouseHover(m_lastMove.x(), m_lastMove.y()); });
}

template <class Base>
bool CSkinWindow<Base>::LoadBackground(const std::string& file) {
    if (!m_background.Load(file)) return false;
    this->resize(m_background.size());
    return true;
}

template <class Base>
void CSkinWindow<Base>::OnMouseMove(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnMouseMove(x, y);
    if (m_variant.trackLeave) {
        m_tracking = true;  // until the leave arrives
        m_lastMove = QPoint(x, y);
        m_hoverTimer.start();
    }
}

template <class Base>
void CSkinWindow<Base>::OnLButtonDown(int x, int y) {
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    using P = SkinVariant::Press;
    if (onButton || m_variant.press == P::Page) return;
    if (m_variant.press == P::TitleBand && y > m_variant.titleBand) return;
    StartDrag();
}

template <class Base>
void CSkinWindow<Base>::OnLButtonUp(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
}

template <class Base>
void CSkinWindow<Base>::OnMouseLeave() {
    m_tracking = false;
    m_hoverTimer.stop();
    if (m_btnGroup) m_btnGroup->OnMouseLeave();
}

template <class Base>
void CSkinWindow<Base>::StartDrag() {
    QWindow* window = this->window()->windowHandle();
    if (window != nullptr && window->startSystemMove()) return;
    m_manualDrag = true;
    m_dragOffset = m_pressGlobal - this->window()->pos();
}

template <class Base>
void CSkinWindow<Base>::mouseMoveEvent(QMouseEvent* event) {
    if (m_manualDrag && (event->buttons() & Qt::LeftButton)) {
        this->window()->move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    const QPoint p = event->position().toPoint();
    OnMouseMove(p.x(), p.y());
}

template <class Base>
void CSkinWindow<Base>::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        Base::mousePressEvent(event);
        return;
    }
    m_pressGlobal = event->globalPosition().toPoint();
    const QPoint p = event->position().toPoint();
    OnLButtonDown(p.x(), p.y());
}

template <class Base>
void CSkinWindow<Base>::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        Base::mouseReleaseEvent(event);
        return;
    }
    if (m_manualDrag) {
        m_manualDrag = false;
        return;
    }
    const QPoint p = event->position().toPoint();
    OnLButtonUp(p.x(), p.y());
}

template <class Base>
void CSkinWindow<Base>::leaveEvent(QEvent* event) {
    if (m_variant.trackLeave) OnMouseLeave();
    Base::leaveEvent(event);
}

template <class Base>
void CSkinWindow<Base>::paintEvent(QPaintEvent* /*event*/) {
    // The widget's backing store is the off-screen picture, shown in one step.
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(this->rect(), this->palette().window());
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
    OnPaintContent(painter);
}

template <class Base>
void CSkinWindow<Base>::resizeEvent(QResizeEvent* event) {
    Base::resizeEvent(event);
    if (m_variant.shape == SkinVariant::Shape::RoundCorners) {
        this->setMask(RoundCornerRegion(this->width(), this->height(), kCornerEllipse));
    }
}

template <class Base>
void CSkinWindow<Base>::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_variant.ok == SkinVariant::OkKey::Btn1002) OnBtnClick(kOkButton);
        event->accept();  // never the dialog's default answer
        return;
    }
    if (key == Qt::Key_Escape) {
        RouteCloseRequest();
        event->accept();
        return;
    }
    Base::keyPressEvent(event);
}

template <class Base>
bool CSkinWindow<Base>::RouteCloseRequest() {
    if (m_inCloseReaction) return false;
    m_inCloseReaction = true;
    if (m_variant.cancel == SkinVariant::CancelKey::Close1001) OnBtnClick(kCloseButton);
    if (m_variant.cancel == SkinVariant::CancelKey::Btn1003) OnBtnClick(kCancelButton);
    m_inCloseReaction = false;
    return true;
}

template <class Base>
bool CSkinWindow<Base>::event(QEvent* event) {
    // Before any window's own closeEvent, which may refuse: the application is ending.
    if (event->type() == QEvent::Close && SkinDetail::ApplicationQuitting()) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Hide && !event->spontaneous()) {
        DropPictures();
        ReleaseHiddenWindow(this);
    }
    return Base::event(event);
}

template <class Base>
void CSkinWindow<Base>::closeEvent(QCloseEvent* event) {
    // A child page has no close of its own: it is hidden and shown by its host. Inside the
    // window's reaction its own close goes through.
    if (m_variant.page || m_inCloseReaction) {
        Base::closeEvent(event);
        return;
    }
    // The reaction runs once this close is over: a close() it makes while this one is still
    // under way would be dropped by Qt.
    event->ignore();
    QMetaObject::invokeMethod(
        this, [this] { RouteCloseRequest(); }, Qt::QueuedConnection);
}
