// HtmlView and HtmlViewNoScroll: embedded web pages (the main window's panels, the login, mail,
// recharge and activity pages) on QWebEngineView, without border or context menu, and with no
// script bridge. Only http and https pages (and the empty page) are loaded or followed: a
// navigation to any other scheme (file:, javascript:, data:, ...) is refused, and pages open no
// windows. The owner deletes the view. User-interface thread only.
//
// The web engine's view (and with it the engine, its helper processes and a renderer) exists
// only while the view has a page to show: it is made when the view is navigated while shown, or
// (an event-loop turn after it shows) when it is shown holding an address, and it goes when the
// view is cleared. Until then the view paints nothing of its own and url() is the address it
// took.
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <string>

#include "platform/WinTypes.h"

class QWebEngineView;

// The page of the views: it refuses every address that is not http or https.
class CWebPage : public QWebEnginePage {
  public:
    explicit CWebPage(QObject* parent = nullptr);
    // Whether an address may be shown.
    static bool IsWebAddress(const QUrl& url);
    // The empty page, which is shown too (it loads nothing).
    static QUrl BlankUrl() { return QUrl(QStringLiteral("about:blank")); }
    // How many addresses it has refused.
    int RefusedCount() const { return m_refused; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    int m_refused = 0;
};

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

    UINT ControlId() const { return m_id; }
    // The page's address, or the one taken and not yet loaded; empty without one.
    QUrl url() const;
    // The engine's view and its page; null while there is no page to show.
    QWebEngineView* Engine() const { return m_engine; }
    CWebPage* WebPage() const { return m_page; }
    // Addresses the pages of this view refused.
    int RefusedCount() const;

  protected:
    HtmlView(QWidget* parent, bool scrollBars);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Esc pressed in the page is the window's, as in a dialog with any other focused control.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void MakeEngine();

    const bool m_scrollBars;
    QUrl m_address;                      // taken, shown once the engine exists
    QWebEngineView* m_engine = nullptr;  // a child
    CWebPage* m_page = nullptr;          // the engine's
    int m_refusedBefore = 0;             // by pages of engines that went
    UINT m_id = 0;
};

// The same view without scroll bars, for pages that fit their panel.
class HtmlViewNoScroll : public HtmlView {
  public:
    explicit HtmlViewNoScroll(QWidget* parent = nullptr);
};
