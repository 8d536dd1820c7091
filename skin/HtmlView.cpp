#include "skin/HtmlView.h"

#include <QWebEngineSettings>

#include "base/LogThread.h"

CWebPage::CWebPage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Addresses of other schemes would go to the desktop's handlers: never.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool CWebPage::IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool CWebPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                       bool /*isMainFrame*/) {
    if (IsWebAddress(url) || url == BlankUrl()) return true;
    ++m_refused;
    LogFormat(LOG_WARN, "web view refused an address of scheme %s",
              url.scheme().toStdString().c_str());
    return false;
}

QWebEnginePage* CWebPage::createWindow(WebWindowType /*type*/) { return nullptr; }

HtmlView::HtmlView(QWidget* parent) : HtmlView(parent, true) {}

HtmlView::HtmlView(QWidget* parent, bool scrollBars)
    : QWebEngineView(parent), m_page(new CWebPage(this)) {
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);  // a right click shows no menu
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, scrollBars);
}

HtmlView::~HtmlView() = default;

bool HtmlView::Create(QWidget* parent, int x, int y, int width, int height, UINT id) {
    if (parent == nullptr) return false;
    setParent(parent);
    setGeometry(x, y, width, height);
    m_id = id;
    return true;
}

bool HtmlView::Navigate(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!CWebPage::IsWebAddress(address)) {
        LogFormat(LOG_WARN, "web view: not a web address, not loaded");
        return false;
    }
    load(address);
    return true;
}

void HtmlView::Refresh() { reload(); }

void HtmlView::Clear() { load(CWebPage::BlankUrl()); }

HtmlViewNoScroll::HtmlViewNoScroll(QWidget* parent) : HtmlView(parent, false) {}
