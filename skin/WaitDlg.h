// CWaitDlg: the lobby's single wait box, a skinned tool window with one line of text whose
// trailing dots animate (timer 10001, 800 ms, while the box is shown) and an optional time-out in
// seconds (timer 10002, 1000 ms, while a count-down is on); a box with neither wakes nobody. It
// takes no input; Enter and Esc do nothing. The main window creates the one instance and sets
// theWaitDlg.
//
// Threads: the window lives on the user-interface thread. ShowWaitDlg and Hide may be called
// from any thread (the connector thread calls them): off that thread they post themselves to
// it and return at once. Everything else is user-interface thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"

class CWaitDlg : public CSkinWindow<QDialog>, public Platform::IMsgReceiver {
  public:
    static constexpr int kAnimateTimer = 10001;
    static constexpr int kCountdownTimer = 10002;

    // owner is the window the box centres on at Init (may be null). The periods are the
    // timers' (tests lengthen them to drive OnTimer themselves).
    explicit CWaitDlg(Platform::IMsgReceiver* owner, int animateMs = 800, int countdownMs = 1000);
    ~CWaitDlg() override;

    // Once, with the wait skin folder (the lobby's "wait\"): background and size, text colour,
    // the first text "正在加载数据"; from then on the timers run while they have work.
    void Init(const std::string& skinDir) { BuildControls(skinDir); }
    // A skin switch: a new background (only when one was loaded; no resize) and text colour.
    void SetSkin(const std::string& skinDir) { ReloadSkin(skinDir); }

    // Shows the box with text (empty: the background alone) for timeoutSeconds (0 or less:
    // until hidden). Any thread.
    void ShowWaitDlg(const std::string& text, int timeoutSeconds);
    // Ends the count-down and hides the box. Any thread.
    void Hide();

    // A tick of timer id, as the timers deliver it.
    void OnTimer(int id);
    // Whether timer id is running.
    bool IsTimerRunning(int id) const;

    const std::string& Text() const { return m_text.text; }
    int Countdown() const { return m_countdown; }
    // The text and dots of the last paint.
    const QString& LastPaintedText() const { return m_lastPainted; }
    // Where the text is drawn: its rectangle, grown to the font's line and the text with three
    // dots where a face wider or taller than the skin's own would not fit, inside the window.
    QRect TextPaintRect() const;

    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    void OnBtnClick(int /*id*/) override {}  // no buttons
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Starts the timers that have work and stops the others.
    void FollowWork();

    Platform::IMsgReceiver* m_owner;
    TipTextItem m_text;  // its link is not used
    int m_dotCount = 0;
    int m_countdown = 0;
    QString m_lastPainted;
    bool m_built = false;  // Init has run
    bool m_seen = false;   // between a show event and a hide event, its own or the system's
    QTimer m_animateTimer;
    QTimer m_countdownTimer;
};

// The process's wait box; null until the main window has created it.
extern CWaitDlg* theWaitDlg;
