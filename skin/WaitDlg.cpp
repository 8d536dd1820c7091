/*
 * Runs a busy box that draws a caption with a cycling row of dots and can hide itself after a set
 * number of timer ticks. Showing and hiding may be asked for from another thread: the call is
 * posted as a message, and OnMessage repeats it on the box's own thread. One timer repaints the
 * text and the other counts down. FollowWork starts and stops both from the current state, so
 * whatever changes that state calls it afterwards. Neither timer runs until BuildControls has
 * finished.
 */
#include "skin/WaitDlg.h"

#include <QFontMetrics>
#include <QThread>
#include <algorithm>

#include "platform/TaskBar.h"
#include "skin/PopupOwner.h"
#include "util/Font.h"
#include "util/SkinIni.h"

CWaitDlg* theWaitDlg = nullptr;

namespace {

// The box's own hand-offs from other threads.
constexpr UINT kShowWaitMsg = WM_USER + 20000;
constexpr UINT kHideWaitMsg = WM_USER + 20001;

struct ShowRequest {
    std::string text;
    int timeoutSeconds = 0;
};

constexpr char kFirstText[] = "正在加载数据";
constexpr char kTextFont[] = "宋体,15,0";
// 180 x 15 pixels; TextPaintRect widens it when the caption needs more room.
constexpr Rect kTextRect{130, 30, 310, 45};
// The dot count runs 0, 1, 2, 3 and back to 0, so at most kDotCycle - 1 dots are drawn.
constexpr int kDotCycle = 4;

SkinVariant WaitVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // no input, no drag
    variant.trackLeave = false;
    variant.shape = SkinVariant::Shape::Plain;
    variant.startup = SkinVariant::Startup::Tool;
    return variant;
}

}  // namespace

CWaitDlg::CWaitDlg(Platform::IMsgReceiver* owner, int animateMs, int countdownMs)
    : CSkinWindow<QDialog>(WaitVariant()), m_owner(owner) {
    m_animateTimer.setInterval(animateMs);
    m_countdownTimer.setInterval(countdownMs);
    QObject::connect(&m_animateTimer, &QTimer::timeout, this, [this] { OnTimer(kAnimateTimer); });
    QObject::connect(&m_countdownTimer, &QTimer::timeout, this,
                     [this] { OnTimer(kCountdownTimer); });
}

CWaitDlg::~CWaitDlg() {
    if (theWaitDlg == this) theWaitDlg = nullptr;
}

void CWaitDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    // Without a background picture the box keeps its position, but the text settings below still
    // apply.
    if (LoadBackground(skinDir + "bkg.png")) {
        move(0, 0);
        CenterWindow(this, m_owner);
    }
    m_text.colour = IniReadColor("config", "textcolor", skinDir + "config.ini");
    m_text.rect = kTextRect;
    m_text.font = GetFont(kTextFont);
    m_text.format = DT_LEFT | DT_TOP;
    m_text.text = kFirstText;
    // Set before FollowWork, which holds both timers back until then; a countdown requested before
    // the build starts here.
    m_built = true;
    FollowWork();
}

void CWaitDlg::FollowWork() {
    // A running timer is left alone because QTimer::start() begins the interval anew, and frequent
    // calls could keep it from ever firing.
    const auto follow = [](QTimer& timer, bool work) {
        if (!work) {
            timer.stop();
        } else if (!timer.isActive()) {
            timer.start();
        }
    };
    // Qt can deliver a hide event while isVisible() stays true, as when a window is minimised, so
    // m_seen is tested as well.
    follow(m_animateTimer, m_built && m_seen && isVisible());
    // Does not depend on visibility: a minimised box still times out.
    follow(m_countdownTimer, m_built && m_countdown > 0);
}

bool CWaitDlg::IsTimerRunning(int id) const {
    if (id == kAnimateTimer) return m_animateTimer.isActive();
    if (id == kCountdownTimer) return m_countdownTimer.isActive();
    return false;
}

void CWaitDlg::showEvent(QShowEvent* event) {
    CSkinWindow<QDialog>::showEvent(event);
    m_seen = true;
    FollowWork();
}

void CWaitDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    m_seen = false;
    FollowWork();
}

void CWaitDlg::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    if (m_background) m_background.Load(skinDir + "bkg.png");
    m_text.colour = IniReadColor("config", "textcolor", skinDir + "config.ini");
    update();
}

void CWaitDlg::ShowWaitDlg(const std::string& text, int timeoutSeconds) {
    if (QThread::currentThread() != thread()) {
        // The request carries its own copy of the text, as the caller's string may be gone when
        // the message is handled.
        Platform::PostMsg(this, kShowWaitMsg, 0, ShowRequest{text, timeoutSeconds});
        return;
    }
    update(TextPaintRect());  // where the old text was
    m_text.text = text;
    m_countdown = timeoutSeconds;
    // The area depends on the caption, so it is marked again for the new text, which may be wider
    // than the old.
    update(TextPaintRect());
    Platform::SetPopupOwner(this, SeenWindowOf(m_owner));
    show();
    activateWindow();
    // A box that is already shown gets no show event, so its new countdown is picked up here.
    FollowWork();
}

void CWaitDlg::Hide() {
    if (QThread::currentThread() != thread()) {
        Platform::PostMsg(this, kHideWaitMsg, 0, static_cast<LPARAM>(0));
        return;
    }
    // Zeroed before hide(), whose hide event runs FollowWork; the call below covers a box that was
    // already hidden.
    m_countdown = 0;
    hide();
    FollowWork();
}

// With a countdown of 3, two ticks take it to 2 and 1 and the third hides the box. The animation
// tick only asks for a repaint; painting itself advances the dots.
void CWaitDlg::OnTimer(int id) {
    if (id == kAnimateTimer) {
        if (isVisible()) update(TextPaintRect());
    } else if (id == kCountdownTimer) {
        // 0 or less never hides; it stays at 0 rather than counting down for ever.
        if (m_countdown == 1) {
            m_countdown = 0;
            hide();
        } else if (m_countdown > 1) {
            --m_countdown;
        }
        FollowWork();
    }
}

LRESULT CWaitDlg::OnMessage(UINT id, WPARAM /*wParam*/, LPARAM lParam) {
    if (id == kShowWaitMsg) {
        // For this message lParam is the address of a ShowRequest, so the id must not be used with
        // a plain number.
        const auto* request = reinterpret_cast<const ShowRequest*>(lParam);
        ShowWaitDlg(request->text, request->timeoutSeconds);
    } else if (id == kHideWaitMsg) {
        Hide();
    }
    return 0;
}

QRect CWaitDlg::TextPaintRect() const {
    QRect box = m_text.rect.ToQRect();
    if (m_text.font == nullptr) return box;
    const QFontMetrics metrics(*m_text.font);
    // Measured with the full three dots whatever the current count, so the area covers the whole
    // cycle and the dots are erased when the count returns to 0.
    const QString widest = QString::fromStdString(m_text.text) + QString(kDotCycle - 1, QChar('.'));
    box.setWidth(std::max(box.width(), metrics.horizontalAdvance(widest) + 1));
    box.setHeight(std::max(box.height(), metrics.height()));
    return box.intersected(rect());
}

void CWaitDlg::OnPaintContent(QPainter& painter) {
    if (m_text.text.empty()) {
        m_lastPainted.clear();
        return;
    }
    m_lastPainted = QString::fromStdString(m_text.text) + QString(m_dotCount, QChar('.'));
    // The skin's rectangle holds the text in the face it was made for; another face may need
    // more room, and the text is drawn whole all the same.
    const QRect box = TextPaintRect();
    DrawTextPlain(painter, m_text.font,
                  Rect{box.x(), box.y(), box.x() + box.width(), box.y() + box.height()},
                  TextFlagsFromDt(m_text.format), m_lastPainted, m_text.colour);
    // Each paint with a caption moves the dots on, including paints the timer did not cause.
    m_dotCount = (m_dotCount + 1) % kDotCycle;
}
