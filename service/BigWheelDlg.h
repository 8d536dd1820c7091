// CBigWheelDlg: the lucky-wheel window. Start asks the main window for a spin; the server's
// grant (StartSpin) names the prize; the pointer speeds up, stop slows it so that it rests on
// the prize's angle (CWheelSpin), then the prize text is shown and the player's data refreshed.
// Its folder is the program's "bigwheel\", never the skin. Timer 1001 ticks every 15 ms while
// the pointer turns or a spin request waits for its answer, and is still otherwise, so an idle
// wheel wakes nobody. User-interface thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "service/WheelPrizes.h"
#include "service/WheelSpin.h"
#include "skin/SkinWindow.h"

class IServiceOwner;

class CBigWheelDlg : public CSkinWindow<QDialog> {
  public:
    enum : int { kStartBtn = 1002, kStopBtn = 1003 };
    static constexpr int kSpinTimer = 1001;
    static constexpr int kSpinMs = 15;
    // How long start stays disabled after a request that got no answer.
    static constexpr int64_t kAnswerWaitMs = 10000;
    static constexpr int kPlayerDataMask = 16;
    static constexpr QPoint kPivot{390, 313};

    explicit CBigWheelDlg(QWidget* parent = nullptr);
    ~CBigWheelDlg() override;

    // The main window: requests and message boxes; null skips them.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }
    // Milliseconds on a steady clock, for the wait on an answer.
    void SetClock(std::function<int64_t()> nowMs) { m_nowMs = std::move(nowMs); }
    void BuildControls(const std::string& folder) override;
    // With the background, the pictures it draws on it.
    void DropPictures() override {
        CSkinWindow<QDialog>::DropPictures();
        m_pointer.Drop();
    }
    // The wheel's folder does not follow the skin: nothing.
    void ReloadSkin(const std::string& /*folder*/) override {}
    // The server granted a spin and named the prize.
    void StartSpin(int prizeId);
    // The server refused the spin request: start may be pressed again.
    void OnSpinRefused();
    void OnBtnClick(int id) override;
    // Timer 1001's tick.
    void OnSpinTimer();

    const CWheelSpin& Spin() const { return m_spin; }
    CWheelSpin& Spin() { return m_spin; }
    const std::map<int, WheelPrize>& Prizes() const { return m_prizes; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    QTimer& SpinTimer() { return m_timer; }
    // The timer stays still from now on: whoever calls this steps OnSpinTimer itself.
    void TickByHand() {
        m_byHand = true;
        m_timer.stop();
    }
    bool AwaitingAnswer() const { return m_requestedAt >= 0; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int64_t NowMs() const;
    void Stop();
    // Runs the timer while there is something for it to do, stops it otherwise.
    void FollowWork();

    IServiceOwner* m_owner = nullptr;
    std::function<int64_t()> m_nowMs;
    CDeferredImage m_pointer;
    std::map<int, WheelPrize> m_prizes;
    CWheelSpin m_spin;
    QTimer m_timer;
    int64_t m_requestedAt = -1;  // when the unanswered spin request went out
    bool m_byHand = false;
};
