// HtmlView and HtmlViewNoScroll: embedded web pages (the main window's panels, the login, mail,
// recharge and activity pages) on QWebEngineView, without border or context menu, and with no
// script bridge. Only http and https pages (and the empty page) are loaded or followed: a
// navigation to any other scheme (file:, javascript:, data:, ...) is refused, and pages open no
// windows. The owner deletes the view. User-interface thread only.
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <string>

#include "platform/WinTypes.h"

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

class HtmlView : public QWebEngineView {
  public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // Places the view as a child of parent.
    bool Create(QWidget* parent, int x, int y, int width, int height, UINT id);
    // Loads an address; false, and nothing loaded, unless it is http or https.
    bool Navigate(const std::string& url);
    // Loads the current page again.
    void Refresh();
    // Shows an empty page (about:blank) in place of the current one.
    void Clear();

    UINT ControlId() const { return m_id; }
    CWebPage* WebPage() const { return m_page; }

  protected:
    HtmlView(QWidget* parent, bool scrollBars);

  private:
    CWebPage* m_page;  // owned through the Qt parent
    UINT m_id = 0;
};

// The same view without scroll bars, for pages that fit their panel.
class HtmlViewNoScroll : public HtmlView {
  public:
    explicit HtmlViewNoScroll(QWidget* parent = nullptr);
};
