#include "skin/HtmlView.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

HtmlView::HtmlView(QWidget* parent, bool scrollBars) : QWidget(parent), m_scrollBars(scrollBars) {
    setContextMenuPolicy(Qt::NoContextMenu);  // a right click shows no menu
}

HtmlView::~HtmlView() = default;

bool HtmlView::Create(QWidget* parent, int x, int y, int width, int height, UINT id) {
    if (parent == nullptr) return false;
    setParent(parent);
    setGeometry(x, y, width, height);
    m_id = id;
    return true;
}

void HtmlView::MakeEngine() {
    if (m_engine != nullptr) return;
    m_engine = new QWebEngineView(this);
    m_page = new CWebPage(m_engine);
    m_engine->setPage(m_page);
    m_engine->setContextMenuPolicy(Qt::NoContextMenu);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_scrollBars);
    m_engine->setGeometry(rect());
    // The engine takes its keys in a child it makes later (its focus proxy).
    m_engine->installEventFilter(this);
    for (QWidget* child : m_engine->findChildren<QWidget*>()) child->installEventFilter(this);
    m_engine->show();
}

bool HtmlView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && window() != this) {
        QCoreApplication::sendEvent(window(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool HtmlView::Navigate(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!CWebPage::IsWebAddress(address)) {
        LogFormat(LOG_WARN, "web view: not a web address, not loaded");
        return false;
    }
    m_address = address;
    if (isVisible()) {
        MakeEngine();
        m_engine->load(m_address);
    } else if (m_engine != nullptr) {
        m_engine->load(m_address);
    }
    return true;
}

void HtmlView::Refresh() {
    if (m_engine != nullptr) m_engine->reload();
}

void HtmlView::Clear() {
    m_address.clear();
    if (m_engine == nullptr) return;
    m_refusedBefore += m_page->RefusedCount();
    // Later: the engine may be in one of its own calls.
    m_engine->hide();
    m_engine->deleteLater();
    m_engine = nullptr;
    m_page = nullptr;
}

QUrl HtmlView::url() const {
    if (m_engine != nullptr && !m_engine->url().isEmpty()) return m_engine->url();
    return m_address;
}

int HtmlView::RefusedCount() const {
    return m_refusedBefore + (m_page != nullptr ? m_page->RefusedCount() : 0);
}

void HtmlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A turn later: whoever shows the view may give it its address right after.
    QTimer::singleShot(0, this, [this] {
        if (m_engine != nullptr || m_address.isEmpty() || !isVisible()) return;
        MakeEngine();
        m_engine->load(m_address);
    });
}

void HtmlView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_engine != nullptr) m_engine->setGeometry(rect());
}

HtmlViewNoScroll::HtmlViewNoScroll(QWidget* parent) : HtmlView(parent, false) {}
