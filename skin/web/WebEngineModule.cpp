// The web engine's side of the lobby's web views, built as the module "LobbyWeb.so" that
// skin/WebEngineView.cpp loads: QWebEngineView with a page that shows only the addresses the
// program allows, opens no windows, runs no script bridge and reads no local files. It uses
// nothing of the program but what the WebEngineHost it is given holds.
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "skin/WebEngineView.h"

namespace {

// Refuses every address the host does not allow; the empty page is shown too.
class CWebPage : public QWebEnginePage {
  public:
    CWebPage(const WebEngineHost& host, QObject* parent) : QWebEnginePage(parent), m_host(host) {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // Addresses of other schemes would go to the desktop's handlers: never.
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    int RefusedCount() const { return m_refused; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                 bool /*isMainFrame*/) override {
        if (m_host.isWebAddress(url) || url == QUrl(QStringLiteral("about:blank"))) return true;
        ++m_refused;
        const QByteArray text = "web view refused an address of scheme " + url.scheme().toUtf8();
        m_host.logWarning(text.constData());
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType /*type*/) override { return nullptr; }

  private:
    const WebEngineHost& m_host;
    int m_refused = 0;
};

class CWebEngineView : public IWebEngineView {
  public:
    CWebEngineView(const WebEngineHost& host, QWidget* parent, bool scrollBars)
        : m_view(new QWebEngineView(parent)), m_page(new CWebPage(host, m_view)) {
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, scrollBars);
    }
    QWidget* Widget() const override { return m_view; }
    void Load(const QUrl& url) override { m_view->load(url); }
    void Reload() override { m_view->reload(); }
    QUrl Url() const override { return m_view->url(); }
    bool IsLoading() const override { return m_page->isLoading(); }
    int RefusedCount() const override { return m_page->RefusedCount(); }

  private:
    QWebEngineView* m_view;  // its parent's child
    CWebPage* m_page;        // the view's
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IWebEngineView* LobbyMakeWebEngineView(
    const WebEngineHost* host, QWidget* parent, bool scrollBars) {
    return new CWebEngineView(*host, parent, scrollBars);
}
