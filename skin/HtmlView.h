// HtmlView and HtmlViewNoScroll: embedded web pages (the main window's panels, the login, mail,
// recharge and activity pages) on the web engine, without border or context menu, and with no
// script bridge. Only http and https pages (and the empty page) are loaded or followed: a
// navigation to any other scheme (file:, javascript:, data:, ...) is refused, and pages open no
// windows. The owner deletes the view. User-interface thread only.
//
// The web engine's view (and with it the engine, its helper processes and a renderer) exists
// only while the view has a page to show: it is made when the view is navigated while shown, or
// (an event-loop turn after it shows) when it is shown holding an address, and it goes when the
// view is cleared or released. Until then the view paints nothing of its own and url() is the address it
// took. The engine comes from its module (skin/WebEngineView.h), loaded by the first view made;
// without the module the views stay blank.
#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

class IWebEngineView;

class HtmlView : public QWidget {
  public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // Places the view as a child of parent.
    bool Create(QWidget* parent, int x, int y, int width, int height, UINT id);
    // Takes an address, loaded now when the view is shown, else when it shows; false, and
    // nothing taken, unless it is http or https.
    bool Navigate(const std::string& url);
    // Loads the current page again.
    void Refresh();
    // Shows nothing in place of the current page: the engine's view goes.
    void Clear();
    // Lets the engine's view go but keeps the address, loaded again when the view next shows:
    // for a view whose window hides for long.
    void Release();

    UINT ControlId() const { return m_id; }
    // The page's address, or the one taken and not yet loaded; empty without one.
    QUrl url() const;
    // The engine's view (a QWebEngineView); null while there is no page to show.
    QWidget* Engine() const;
    // Whether the page is still loading.
    bool IsLoading() const;
    // Addresses the pages of this view refused.
    int RefusedCount() const;

  protected:
    HtmlView(QWidget* parent, bool scrollBars);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Esc pressed in the page is the window's, as in a dialog with any other focused control.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes the engine's view if there is none; false when the engine is not there.
    bool MakeEngine();

    const bool m_scrollBars;
    QUrl m_address;                            // taken, shown once the engine exists
    std::unique_ptr<IWebEngineView> m_engine;  // its widget a child
    int m_refusedBefore = 0;                   // by pages of engines that went
    UINT m_id = 0;
};

// The same view without scroll bars, for pages that fit their panel.
class HtmlViewNoScroll : public HtmlView {
  public:
    explicit HtmlViewNoScroll(QWidget* parent = nullptr);
};
