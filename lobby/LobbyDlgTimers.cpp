// The main window's timers: what each id does when it fires, and the member count-down.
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
            ++m_onlineMinutes;
            UpdateOnlineTimeText(m_onlineMinutes);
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
