/*
 * Hosts a read-only rich-text view that fills the bubble's text window. Init creates the view, and
 * until then SetText and resizing leave it alone; afterwards each resize stretches the view over
 * the window and scrolls it to the end. Mouse and focus are refused by window, view and viewport
 * alike.
 */
#include "room/EditDlg.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/TaskBar.h"
#include "skin/RichEditCtrlEx.h"

void IgnoreMouseAndFocus(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setFocusPolicy(Qt::NoFocus);
}

CEditDlg::CEditDlg(QWidget* bubble) : QWidget(bubble, kPassThroughWindow) {
    IgnoreMouseAndFocus(this);
    // Qt does not clear the background first, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Platform::KeepOutOfTaskBar(this);
}

CEditDlg::~CEditDlg() = default;

void CEditDlg::Init(COLORREF background, COLORREF textColour, int alpha,
                    const std::string& faceFolder) {
    m_background = background;
    m_textColour = textColour;
    m_view = std::make_unique<CRichEditCtrlEx>();
    m_view->CreateControl(this, kViewId, ES_READONLY);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    IgnoreMouseAndFocus(m_view.get());
    IgnoreMouseAndFocus(m_view->viewport());
    m_view->SetFacePath(faceFolder, background);
    // A provisional size; the next resizeEvent makes the view fill the window.
    m_view->setGeometry(0, 0, 10, 10);
    ScrollToBottom();
    // Alpha outside the range is clamped: 300 counts as 255 (opaque), 128 gives about 0.5.
    setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void CEditDlg::SetText(const std::string& text) {
    if (!m_view) return;
    m_view->Clear();
    m_view->AppendText(text, m_textColour);
}

void CEditDlg::ScrollToBottom() {
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CEditDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).fillRect(rect(), ToQColor(m_background));
}

void CEditDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_view) return;
    m_view->setGeometry(rect());
    ScrollToBottom();
}
