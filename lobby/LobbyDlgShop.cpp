// The lobby buttons of the shop and the bag: each shows its window centred on the main window.
#include "lobby/LobbyDlg.h"
#include "service/BagDlg.h"
#include "service/CentreOn.h"
#include "service/ShopDlg.h"

void CLobbyDlg::ShowShopDlg() {
    if (m_shopDlg == nullptr) return;
    m_shopDlg->show();
    CentreOn(m_shopDlg.get(), this);
}

void CLobbyDlg::ShowBagDlg() {
    if (m_bagDlg == nullptr) return;
    // Shown without taking the focus from the window that asked.
    m_bagDlg->setAttribute(Qt::WA_ShowWithoutActivating);
    m_bagDlg->show();
    CentreOn(m_bagDlg.get(), this);
}
