// The player data page: its creator and what the main window shows on it of the player's base
// record and values.
#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataChecks.h"
#include "account/PlayerDataWnd.h"
#include "lobby/LobbyDlg.h"

// Builds the player data page hidden and registers it as a centre page, then fills it from the
// player's base record and values. CreatePlayerDataWnd must run first; until then the other
// methods find no page and do nothing. OnMSGPLAYERBASEINFO and OnMSGPLAYERVALUE call the two Show
// methods with the record just received.
void CLobbyDlg::CreatePlayerDataWnd() {
    m_playerDataWnd = std::make_unique<CPlayerDataWnd>(this);
    m_playerDataWnd->SetOwner(static_cast<IAccountOwner*>(this));
    m_playerDataWnd->hide();
    m_playerDataWnd->BuildControls(m_skinFolder + "playerdata\\");
    m_playerDataWnd->move(226, 187);
    SetCentrePage(kPlayerDataPage, m_playerDataWnd.get());
}

void CLobbyDlg::ShowPlayerDataBase(const PlayerBaseInfo& base) {
    CPlayerBaseDataWnd* page = m_playerDataWnd ? m_playerDataWnd->BaseDataWnd() : nullptr;
    if (page == nullptr) return;
    page->SetAccountText(base.account.Str());
    page->SetNicknameText(base.nickname.Str());
    // The id comes from m_self, not from the record passed in, so the record must be the own
    // player's.
    page->SetUserIdText(m_self.UserId());
    page->UpdateVipInfo();
    page->SetHeadIndex(ShownHeadOf(base.headIndex));
    page->SetGender(static_cast<char>(base.gender));
}

void CLobbyDlg::ShowPlayerDataValues(const PlayerValueInfo& values) {
    CPlayerBaseDataWnd* page = m_playerDataWnd ? m_playerDataWnd->BaseDataWnd() : nullptr;
    if (page == nullptr) return;
    // value4, the bank gold, is not shown here; OnMSGPLAYERVALUE passes it on separately.
    page->SetFirstValueText(values.value1);
    page->SetIngotText(values.value2);
    page->SetGoldText(values.value3);
}

void CLobbyDlg::RevertPlayerDataEdits() {
    CPlayerBaseDataWnd* page = m_playerDataWnd ? m_playerDataWnd->BaseDataWnd() : nullptr;
    if (page != nullptr) page->RevertEdits();
}
