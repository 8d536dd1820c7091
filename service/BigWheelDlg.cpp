/*
 * Runs the prize wheel: the start button asks the owner for a spin, StartSpin or OnSpinRefused
 * ends the wait, and timer ticks advance m_spin, whose angle paintEvent uses to turn the pointer.
 * m_requestedAt is -1 unless a request is waiting; together with the state of m_spin it decides
 * whether the timer is needed. FollowWork applies that rule and has to be called after a change
 * that begins or ends work. The start and stop buttons follow the same cycle, so their states
 * change along with the spin.
 */
#include "service/BigWheelDlg.h"

#include <QPainter>
#include <chrono>

#include "base/LogThread.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "util/Path.h"
#include "util/StringUtil.h"

namespace {

SkinVariant WheelVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::DragWindow;
    variant.shape = SkinVariant::Shape::Plain;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kButtonX = 297, kButtonY = 220;

}  // namespace

CBigWheelDlg::CBigWheelDlg(QWidget* parent) : CSkinWindow<QDialog>(WheelVariant(), parent) {
    m_timer.setInterval(kSpinMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnSpinTimer(); });
}

CBigWheelDlg::~CBigWheelDlg() = default;

int64_t CBigWheelDlg::NowMs() const {
    if (m_nowMs) return m_nowMs();
    using namespace std::chrono;
    // A steady clock keeps the answer wait independent of changes to the system time. Only
    // differences between two readings have a meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CBigWheelDlg::BuildControls(const std::string& folder) {
    m_skinFolder = folder;
    if (LoadBackground(folder + "bkg.png")) setGeometry(0, 0, width(), height());
    m_pointer.Load(folder + "pointer.png");
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, kWhite, false);
    m_btnGroup->AddButton(kCloseButton, folder + "btn_cls.png", 750, 5, true, 0);
    // Start and stop share one position, so only one may be visible at a time; StartSpin and Stop
    // swap them.
    m_btnGroup->AddButton(kStartBtn, folder + "btn_start.png", kButtonX, kButtonY, true, 0);
    m_btnGroup->AddButton(kStopBtn, folder + "btn_stop.png", kButtonX, kButtonY, false, 0);
    m_prizes = ReadWheelPrizes(folder + "config.lua");
}

void CBigWheelDlg::StartSpin(int prizeId) {
    // Ends the wait, so the time limit in OnSpinTimer cannot report a refusal during the spin.
    m_requestedAt = -1;
    auto prize = m_prizes.find(prizeId);
    // An unknown id is logged but the wheel still spins, with a default WheelPrize, so the
    // player's request does not end without a visible result.
    if (prize == m_prizes.end()) {
        std::string line;
        FormatString(line, "CBigWheelDlg::StartSpin unknown prize id %d", prizeId);
        Log(line.c_str(), LOG_ERROR);
    }
    m_spin.Start(prize != m_prizes.end() ? prize->second : WheelPrize{});
    if (m_btnGroup) {
        m_btnGroup->ShowButton(kStartBtn, false);
        m_btnGroup->ShowButton(kStopBtn, true);
        // Stays in state 3 until OnSpinTimer sets it to 0 at full speed.
        m_btnGroup->SetButtonState(kStopBtn, 3);
    }
    FollowWork();
    update();
}

void CBigWheelDlg::OnSpinRefused() {
    // Without a waiting request this does nothing, so a refusal that comes after the time limit or
    // after StartSpin leaves the buttons alone.
    if (m_requestedAt < 0) return;
    m_requestedAt = -1;
    if (m_btnGroup && m_spin.GetState() == CWheelSpin::kIdle)
        m_btnGroup->SetButtonState(kStartBtn, 0);
    FollowWork();
    update();
}

void CBigWheelDlg::Stop() {
    // When m_spin does not accept the stop, the buttons stay as they are. Otherwise the start
    // button returns in state 3 and gets state 0 only once the wheel has come to rest.
    if (!m_spin.Stop()) return;
    if (m_btnGroup) {
        m_btnGroup->ShowButton(kStopBtn, false);
        m_btnGroup->SetButtonState(kStartBtn, 3);
        m_btnGroup->ShowButton(kStartBtn, true);
    }
    update();
}

void CBigWheelDlg::FollowWork() {
    const bool work = m_requestedAt >= 0 || m_spin.GetState() != CWheelSpin::kIdle;
    if (!work || m_byHand) {
        // With m_byHand set the timer stays off, and the wheel advances only when something else
        // calls OnSpinTimer.
        m_timer.stop();
    } else if (!m_timer.isActive()) {
        // Started only when inactive: start() on a running QTimer begins its interval again, and
        // repeated calls would delay the next tick.
        m_timer.start();
    }
}

void CBigWheelDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseButton:
            hide();
            break;
        case kStartBtn:
            if (m_owner == nullptr || m_requestedAt >= 0) break;
            // If the request is not accepted nothing changes, and the player can click again.
            if (m_owner->RequestBigWheel()) {
                m_requestedAt = NowMs();
                if (m_btnGroup) m_btnGroup->SetButtonState(kStartBtn, 3);
                FollowWork();
                update();
            }
            break;
        case kStopBtn:
            Stop();
            break;
        default:
            break;
    }
}

void CBigWheelDlg::OnSpinTimer() {
    // The timer also runs while a request waits and the wheel is idle, so that this limit is
    // noticed without an answer. Such a tick ends at the idle test below.
    if (m_requestedAt >= 0 && NowMs() - m_requestedAt >= kAnswerWaitMs) OnSpinRefused();
    if (m_spin.GetState() == CWheelSpin::kIdle) {
        FollowWork();
        return;
    }
    const CWheelSpin::Event event = m_spin.Tick();
    if (event == CWheelSpin::Event::kReachedFullSpeed && m_btnGroup) {
        // Also without a known prize: the player can stop the wheel.
        m_btnGroup->SetButtonState(kStopBtn, 0);
    }
    if (event == CWheelSpin::Event::kCameToRest) {
        if (m_btnGroup) m_btnGroup->SetButtonState(kStartBtn, 0);
        // The message needs a prize with a nonzero id, while the player data is requested after
        // every finished spin that has an owner.
        if (m_spin.Prize().id != 0 && m_owner != nullptr) {
            m_owner->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, m_spin.Prize().dsp);
        }
        if (m_owner != nullptr) m_owner->RequestPlayerData(kPlayerDataMask, 0);
    }
    FollowWork();
    update();
}

void CBigWheelDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    if (m_pointer) {
        const int w = m_pointer.width(), h = m_pointer.height();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(kPivot);
        painter.rotate(m_spin.Angle());
        // Puts the middle of the image's bottom edge on kPivot, so the pointer turns about its
        // foot. An image 40 wide and 120 high is drawn from (-20, -120) relative to the pivot. The
        // restore afterwards keeps the buttons from being rotated.
        painter.translate(-(w / 2), -h);
        painter.drawImage(QPoint(0, 0), *m_pointer);
        painter.restore();
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
