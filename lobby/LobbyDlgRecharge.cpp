// The main window's card, allowance and gift-bag dialogs and its recharge page: creation,
// skin switches and the buttons that show them.
#include <QLineEdit>

#include "lobby/LobbyDlg.h"
#include "lobby/ToolButtons.h"
#include "service/GetLowDlg.h"
#include "service/GiftBagDlg.h"
#include "service/RechargeDlg.h"
#include "service/RechargeWnd.h"
#include "skin/PopupOwner.h"

// Creates the card, allowance and gift-bag dialogs and the recharge page, gives them new skins and
// shows them on a button press. Each creator sets the owner, hides the window and then builds its
// controls from its own subfolder of the skin. The raw pointers left in the members are what the
// later methods test, so a window that does not exist is passed over.
void CLobbyDlg::CreateGetLowDlg() {
    m_getLowDlg = new CGetLowDlg(this);
    m_getLowDlg->SetOwner(static_cast<IServiceOwner*>(this));
    m_getLowDlg->hide();
    m_getLowDlg->BuildControls(m_skinFolder + "getlow\\");
}

void CLobbyDlg::CreateRechargeDlg() {
    m_rechargeDlg = new CRechargeDlg(this);
    m_rechargeDlg->SetOwner(static_cast<IServiceOwner*>(this));
    m_rechargeDlg->hide();
    m_rechargeDlg->BuildControls(m_skinFolder + "recharge\\");
}

void CLobbyDlg::CreateGiftBagDlg() {
    m_giftBagDlg = new CGiftBagDlg(this);  // a top-level tool window all the same
    m_giftBagDlg->SetOwner(static_cast<IServiceOwner*>(this));
    m_giftBagDlg->hide();
    m_giftBagDlg->BuildControls(m_skinFolder + "giftbag\\");
}

void CLobbyDlg::CreateRechargeWnd() {
    m_rechargeWnd = new CRechargeWnd(this);
    m_rechargeWnd->SetOwner(static_cast<IServiceOwner*>(this));
    m_rechargeWnd->hide();
    m_rechargeWnd->BuildControls(m_skinFolder + "rechargewnd\\");
    // The same position as the player data page, as both are centre pages and take the same place
    // in the main window.
    m_rechargeWnd->move(226, 187);
    SetCentrePage(kRechargePage, m_rechargeWnd);
}

// The subfolder names must match those used by the creators; folder must end with a separator,
// since the names are appended directly.
void CLobbyDlg::ReloadRechargeSkins(const std::string& folder) {
    if (m_getLowDlg) m_getLowDlg->ReloadSkin(folder + "getlow\\");
    if (m_rechargeDlg) m_rechargeDlg->ReloadSkin(folder + "recharge\\");
    if (m_giftBagDlg) m_giftBagDlg->ReloadSkin(folder + "giftbag\\");
    if (m_rechargeWnd) m_rechargeWnd->ReloadSkin(folder + "rechargewnd\\");
}

void CLobbyDlg::ClearRechargeDlgEdits() {
    if (m_rechargeDlg) m_rechargeDlg->ClearEdits();
}

// The result tells whether the id belongs to this group, not whether a window opened: a known
// button returns true even when its window does not exist.
bool CLobbyDlg::OnRechargeBtn(int id) {
    switch (id) {
        case kBtnRecharge:
            // The recharge window is a page inside the main window, so it is switched to; the
            // dialogs are placed and shown on their own.
            if (m_rechargeWnd) ShowPage(m_rechargeWnd);
            return true;
        case kBtnGetLow:
            if (m_getLowDlg) {
                // On top when it opens, also when it was left open behind other windows.
                PlacePopup(m_getLowDlg, this);
                m_getLowDlg->show();
                m_getLowDlg->raise();
            }
            return true;
        case kBtnQuickRecharge:
            if (m_rechargeDlg) {
                // Placed before it is shown, so it does not appear at an old position first.
                PlacePopup(m_rechargeDlg, this);
                m_rechargeDlg->show();
            }
            return true;
        default:
            return false;
    }
}
