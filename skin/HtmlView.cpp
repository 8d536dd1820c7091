/*
 * Shows a web page through an engine view that is created late and dropped early. Navigate stores
 * the address and loads it at once if the view is visible or already has an engine; otherwise
 * showEvent creates the engine and loads it. Release drops the engine but leaves m_address, so a
 * later show brings the page back, while Clear forgets both.
 */
#include "skin/HtmlView.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include "base/LogThread.h"
#include "skin/WebEngineView.h"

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

bool HtmlView::MakeEngine() {
    if (m_engine) return true;
    m_engine = MakeWebEngineView(this, m_scrollBars);
    if (!m_engine) return false;
    QWidget* engine = m_engine->Widget();
    engine->setGeometry(rect());
    // The engine takes its keys in a child it makes later (its focus proxy).
    engine->installEventFilter(this);
    // Children already there get the filter here; later ones get it through ChildAdded in
    // eventFilter, which also covers their own children.
    for (QWidget* child : engine->findChildren<QWidget*>()) child->installEventFilter(this);
    engine->show();
    return true;
}

bool HtmlView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && window() != this) {
        // Esc goes straight to the window and is swallowed, so the page does not see it. When the
        // view is itself the window, the key is left to the page.
        QCoreApplication::sendEvent(window(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool HtmlView::Navigate(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!IsWebAddress(address)) {
        LogFormat(LOG_WARN, "web view: not a web address, not loaded");
        return false;
    }
    m_address = address;
    if (isVisible() ? MakeEngine() : m_engine != nullptr) m_engine->Load(m_address);
    return true;
}

void HtmlView::Refresh() {
    if (m_engine) m_engine->Reload();
}

void HtmlView::Clear() {
    m_address.clear();
    Release();
}

void HtmlView::Release() {
    if (!m_engine) return;
    // The count goes with the engine, so it is added up first to keep RefusedCount from falling.
    m_refusedBefore += m_engine->RefusedCount();
    // Later: the engine may be in one of its own calls.
    QWidget* engine = m_engine->Widget();
    // The widget is still used after this reset, so destroying the IWebEngineView must not delete
    // it.
    m_engine.reset();
    engine->hide();
    engine->deleteLater();
}

QUrl HtmlView::url() const {
    if (m_engine && !m_engine->Url().isEmpty()) return m_engine->Url();
    return m_address;
}

QWidget* HtmlView::Engine() const { return m_engine ? m_engine->Widget() : nullptr; }

bool HtmlView::IsLoading() const { return m_engine && m_engine->IsLoading(); }

int HtmlView::RefusedCount() const {
    return m_refusedBefore + (m_engine ? m_engine->RefusedCount() : 0);
}

void HtmlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A turn later: whoever shows the view may give it its address right after.
    QTimer::singleShot(0, this, [this] {
        // Checked again because, during that turn, Navigate may have made the engine, Clear may
        // have emptied the address or the view may have been hidden.
        if (m_engine || m_address.isEmpty() || !isVisible()) return;
        if (MakeEngine()) m_engine->Load(m_address);
    });
}

void HtmlView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_engine) m_engine->Widget()->setGeometry(rect());
}

HtmlViewNoScroll::HtmlViewNoScroll(QWidget* parent) : HtmlView(parent, false) {}
