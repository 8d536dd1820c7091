// The main window's timers: what each id does when it fires, the member count-down and the
// on-line minutes.
#include <QEvent>

#include "account/LoginDlg.h"
#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataWnd.h"
#include "lobby/LobbyDlg.h"
#include "lobby/ToolButtons.h"
#include "lobby/VipCountdown.h"
#include "service/GiftBagDlg.h"
#include "skin/PopupOwner.h"

void CLobbyDlg::OnTimer(int id) {
    // The advert is the login window's; every other timer reaches the other windows.
    if (id != IDT_LOBBY_SHOWADVERT) CompleteStartup();
    switch (id) {
        case IDT_LOBBY_PLAYERDATA:
            RequestPlayerData(0x400, 0);
            break;
        case IDT_LOBBY_PLAYERDATA2:
            RequestPlayerData(0x800, 0);
            break;
        case IDT_LOBBY_ONLINETIME:
            m_onlineClock.Tick(m_steadyMs());
            UpdateOnlineTimeText(m_onlineClock.Minutes());
            // After a shorter first minute that followed a time out of sight.
            if (m_timers.IsSet(IDT_LOBBY_ONLINETIME) &&
                m_timers.Interval(IDT_LOBBY_ONLINETIME) != COnlineClock::kMinuteMs)
                m_timers.SetTimer(IDT_LOBBY_ONLINETIME, COnlineClock::kMinuteMs);
            break;
        case IDT_LOBBY_SHOWADVERT:
            if (m_loginDlg) m_loginDlg->ShowAdvertView();
            m_timers.KillTimer(IDT_LOBBY_SHOWADVERT);
            break;
        case IDT_LOBBY_REFRESHCOOLDOWN:
            m_timers.KillTimer(IDT_LOBBY_REFRESHCOOLDOWN);
            if (m_btnGroup) m_btnGroup->SetButtonState(kBtnRefresh, BTN_NORMAL);
            break;
        case IDT_LOBBY_DAILYWND:
            m_timers.KillTimer(IDT_LOBBY_DAILYWND);
            PlayerWindows().ShowGiftBag(x() + 340, y() + 330);
            if (m_giftBagDlg) {
                PlacePopupAt(m_giftBagDlg, pos() + QPoint(340, 330));
                m_giftBagDlg->show();
            }
            break;
        case IDT_LOBBY_COUNTDOWN:
            OnCountdownTimer();
            break;
        case IDT_LOBBY_LOGINWAIT:
            OnLoginTimeout();
            break;
        default:
            break;
    }
}

void CLobbyDlg::OnCountdownTimer() {
    m_timers.KillTimer(IDT_LOBBY_COUNTDOWN);
    m_vipLevel = m_self.base.memberLevel;
    const VipCountdown countdown = ComputeVipCountdown(m_self.base.memberEndTime, NowSeconds());
    m_vipExpired = countdown.expired;
    // A long membership is reached in steps: each firing arms the next.
    if (!countdown.expired) m_timers.SetTimer(IDT_LOBBY_COUNTDOWN, countdown.delayMs);
    // The room page takes the new state with its window.
    if (m_playerDataWnd != nullptr) m_playerDataWnd->BaseDataWnd()->UpdateVipInfo();
    update(m_vipRect.ToQRect());
}

void CLobbyDlg::StartOnlineTime() {
    m_onlineClock.Restart(m_steadyMs());
    if (m_outOfSight || isMinimized()) {
        m_timers.KillTimer(IDT_LOBBY_ONLINETIME);
    } else {
        m_timers.SetTimer(IDT_LOBBY_ONLINETIME, COnlineClock::kMinuteMs);
    }
}

void CLobbyDlg::FollowOnlineTime() {
    if (!m_onlineClock.IsRunning()) return;
    if (m_outOfSight || isMinimized()) {
        m_timers.KillTimer(IDT_LOBBY_ONLINETIME);
        return;
    }
    if (m_timers.IsSet(IDT_LOBBY_ONLINETIME)) return;
    // Back in sight: the minutes that passed meanwhile, and the rest of the one under way.
    const int64_t now = m_steadyMs();
    const int before = m_onlineClock.Minutes();
    m_onlineClock.CatchUp(now);
    if (m_onlineClock.Minutes() != before) UpdateOnlineTimeText(m_onlineClock.Minutes());
    m_timers.SetTimer(IDT_LOBBY_ONLINETIME, static_cast<int>(m_onlineClock.UntilNextMs(now)));
}

void CLobbyDlg::showEvent(QShowEvent* event) {
    CSkinWindow<QDialog>::showEvent(event);
    m_outOfSight = false;
    FollowOnlineTime();
}

void CLobbyDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    m_outOfSight = true;
    FollowOnlineTime();
}

void CLobbyDlg::changeEvent(QEvent* event) {
    CSkinWindow<QDialog>::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) FollowOnlineTime();
}
