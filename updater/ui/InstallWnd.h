// InstallWnd: the small window that stands in for the panel while the updater's self-upgrade
// copy installs a lobby update: a status line with running dots and a progress bar over a
// background with a watermark. The panel owns it, makes it hidden, shows it and feeds it.
// It is a window of its own (no Qt parent), so hiding the panel never hides it, and it cannot
// be dragged. User-interface thread only.
#pragma once

#include <QTimer>
#include <cstdint>
#include <string>

#include "updater/ui/QDHostWnd.h"
#include "updater/ui/QDImageWidget.h"
#include "updater/ui/QDLabel.h"
#include "updater/ui/QDPicture.h"
#include "updater/ui/QDProgressBar.h"

class InstallWnd : public QDHostWnd {
  public:
    static constexpr int kTimerDots = 2004;
    static constexpr int kDotsPeriodMs = 500;
    static constexpr int kWidth = 265;
    static constexpr int kHeight = 61;

    InstallWnd();
    ~InstallWnd() override;

    // The status line shows the text (followed by the dots while they run).
    void SetStatusText(const std::string& text);
    // The bar shows done of total; a total of 0 hides it. Totals beyond the bar's int range are
    // scaled down together with done.
    void SetProgress(int64_t done, int64_t total);
    // Timer 2004: one more dot, or none after five; the label shows the text and the dots.
    void OnTimer(int id);

    bool CreateWidgets() override;

    const std::string& StatusText() const { return m_statusText; }
    const std::string& Dots() const { return m_dots; }
    const QDLabel& StatusLabel() const { return m_label; }
    const QDProgressBar& ProgressBar() const { return m_progress; }
    bool DotsRunning() const { return m_dotsTimer.isActive(); }

  protected:
    bool OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    // The dots run only while the window shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QDImageWidget m_background;
    QDLabel m_label;
    QDPicture m_watermark;
    QDProgressBar m_progress;
    std::string m_statusText;
    std::string m_dots;
    QTimer m_dotsTimer;
};
