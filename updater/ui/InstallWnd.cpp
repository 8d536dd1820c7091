/*
 * Builds the install window from four child widgets and keeps its status line and bar current.
 * SetStatusText keeps the text in m_statusText, and each timer tick rebuilds the label from that
 * text plus m_dots, so a lasting change of text has to go through m_statusText. The timer follows
 * the show and hide events, and a resize gives the background its new size before the window's
 * shape is taken from it.
 */
#include "updater/ui/InstallWnd.h"

#include <limits>

#include "util/Image.h"

InstallWnd::InstallWnd() {
    m_dotsTimer.setInterval(kDotsPeriodMs);
    QObject::connect(&m_dotsTimer, &QTimer::timeout, this, [this] { OnTimer(kTimerDots); });
}

InstallWnd::~InstallWnd() { m_dotsTimer.stop(); }

// The widgets are created only once the base window's creation has succeeded.
bool InstallWnd::OnCreate() { return QDHostWnd::OnCreate() && CreateWidgets(); }

bool InstallWnd::CreateWidgets() {
    m_background.SetImage("install.bkg", 8, 8, 8, 8);

    m_label.SetBounds(30, 15, 200, 20);
    m_label.SetFont(12, 700, "宋体");
    m_label.SetText("等待大厅退出...");
    m_label.SetTextColor(RGB(0, 0, 0));
    m_label.SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    m_progress.SetVisible(false);
    m_progress.AddProperty("LeftImg", "install.bar.left");
    m_progress.AddProperty("MidImg", "install.bar.middle");
    m_progress.AddProperty("RightImg", "install.bar.right");
    m_progress.AddProperty("BarImg", "install.bar.bg");
    m_progress.SetBounds(30, 42, 200, 10);

    m_watermark.AddProperty("Picture", "install.watermark");
    m_watermark.SetBounds(-1, 0, kWidth, 60);

    QDRootWidget& root = Root();
    root.AddChild(&m_background);
    root.AddChild(&m_watermark);
    root.AddChild(&m_label);
    root.AddChild(&m_progress);
    return true;
}

void InstallWnd::SetStatusText(const std::string& text) {
    m_statusText = text;
    // m_dots is left as it is: the text stands alone until the next tick, which carries on with
    // the count of dots.
    m_label.SetText(m_statusText);
}

void InstallWnd::SetProgress(int64_t done, int64_t total) {
    // The bar counts in int; large totals keep their share.
    while (total > std::numeric_limits<int>::max()) {
        total /= 2;
        done /= 2;
    }
    m_progress.SetVisible(total != 0);
    m_progress.SetRange(0, static_cast<int>(total));
    // A done outside the int range leaves the bar at its earlier position.
    if (done >= std::numeric_limits<int>::min() && done <= std::numeric_limits<int>::max()) {
        m_progress.SetPos(static_cast<int>(done));
    }
    m_progress.InvalidateAll();  // a new range under a kept position
}

void InstallWnd::OnTimer(int id) {
    if (id != kTimerDots) return;
    // The dots go from one to five and then to none, a cycle of six ticks or three seconds at
    // kDotsPeriodMs.
    if (m_dots.size() < 5) {
        m_dots += '.';
    } else {
        m_dots.clear();
    }
    m_label.SetText(m_statusText + m_dots);
}

void InstallWnd::resizeEvent(QResizeEvent* event) {
    m_background.SetRect(Rect{0, 0, width(), height()});
    // Without a region from the background, the mask set earlier stays in force.
    if (const std::optional<QRegion> region = m_background.BuildWindowRegion()) setMask(*region);
    QDHostWnd::resizeEvent(event);
}

void InstallWnd::showEvent(QShowEvent* event) {
    m_dotsTimer.start();
    QDHostWnd::showEvent(event);
}

void InstallWnd::hideEvent(QHideEvent* event) {
    m_dotsTimer.stop();
    QDHostWnd::hideEvent(event);
}
