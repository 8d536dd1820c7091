// The lobby buttons of the shop and the bag: each shows its window centred on the main window.
#include "lobby/LobbyDlg.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
#include "skin/PopupOwner.h"

void CLobbyDlg::ShowShopDlg() {
    if (m_shopDlg == nullptr) return;
    PlacePopup(m_shopDlg.get(), this);
    m_shopDlg->show();
}

void CLobbyDlg::ShowBagDlg() {
    if (m_bagDlg == nullptr) return;
    // Shown without taking the focus from the window that asked.
    m_bagDlg->setAttribute(Qt::WA_ShowWithoutActivating);
    PlacePopup(m_bagDlg.get(), this);
    m_bagDlg->show();
}
