/*
 * Hosts the two player data pages in one window and switches between them with tab buttons.
 * BuildControls loads the background, then makes the buttons and the pages; the click handler
 * relies on all of them, so it has to run before any click. The main window pointer is held here
 * and handed on to both pages, and skin switches are passed down the same way. Going back and
 * opening the safety link both go through that pointer and do nothing while it is null.
 */
#include "account/PlayerDataWnd.h"

#include <QHideEvent>

#include "account/AccountOwner.h"
#include "account/BankPage.h"
#include "account/ChgPsdWnd.h"
#include "account/ChooseHeadDlg.h"
#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataChecks.h"
#include "skin/BtnGoup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

// In the order they are added.
constexpr ButtonPlace kButtons[] = {
    {CPlayerDataWnd::kBaseDataTab, "btn_basedata.png", 29, 38},
    {CPlayerDataWnd::kChangePsdTab, "btn_chgpsd.png", 289, 38},
    {CPlayerDataWnd::kBackBtn, "..\\common\\btn_back.png", 470, 10},
    {CPlayerDataWnd::kSafeBtn, "btn_safe.png", 238, 405},
};

}  // namespace

CPlayerDataWnd::CPlayerDataWnd(QWidget* parent) : CSkinWindow<QWidget>(PageVariant(), parent) {}

CPlayerDataWnd::~CPlayerDataWnd() = default;

// Works before or after the pages exist: existing pages get the pointer here, and CreatePages
// hands the stored one to pages made later.
void CPlayerDataWnd::SetOwner(IAccountOwner* owner) {
    m_owner = owner;
    if (m_baseDataWnd != nullptr) m_baseDataWnd->SetAccountOwner(owner);
    if (m_chgPsdWnd != nullptr) m_chgPsdWnd->SetAccountOwner(owner);
}

void CPlayerDataWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) move(0, 0);
    CreateButtons();
    CreatePages();
}

void CPlayerDataWnd::CreateButtons() {
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, m_skinFolder, kButtons);
    // Has to match CreatePages, which leaves the base-data page shown.
    m_btnGroup->SetButtonState(kBaseDataTab, BTN_DISABLED);
}

void CPlayerDataWnd::CreatePages() {
    m_baseDataWnd = new CPlayerBaseDataWnd(this);
    m_baseDataWnd->SetOwner(this);
    m_baseDataWnd->SetAccountOwner(m_owner);
    // Stays hidden until its controls are built and it stands at its place, then is shown in one
    // go.
    m_baseDataWnd->hide();
    m_baseDataWnd->BuildControls(m_skinFolder);
    m_baseDataWnd->move(kPagePlace);
    m_baseDataWnd->show();

    m_chgPsdWnd = new CChgPsdWnd(this);
    m_chgPsdWnd->SetOwner(this);
    m_chgPsdWnd->SetAccountOwner(m_owner);
    m_chgPsdWnd->hide();
    m_chgPsdWnd->BuildControls(m_skinFolder);
    // Not shown here: the page first appears when its tab is clicked.
    m_chgPsdWnd->move(kPagePlace);
}

void CPlayerDataWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    m_background.Load(skinFolder + "bkg.png");  // the size stays
    // Uses the same table as CreateButtons, so each button gets the new picture of its own file
    // name. The null tests here let a skin switch come before the controls are built.
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_baseDataWnd != nullptr) m_baseDataWnd->ReloadSkin(skinFolder);
    if (m_chgPsdWnd != nullptr) m_chgPsdWnd->ReloadSkin(skinFolder);
    update();
}

void CPlayerDataWnd::OnBtnClick(int id) {
    switch (id) {
        // Both tab cases keep one rule: the tab of the visible page is disabled and the other one
        // is normal. A further page would have to be hidden, and its tab enabled, in each case.
        case kBaseDataTab:
            m_btnGroup->SetButtonState(kBaseDataTab, BTN_DISABLED);
            m_baseDataWnd->show();
            update();
            m_btnGroup->SetButtonState(kChangePsdTab, BTN_NORMAL);
            m_chgPsdWnd->hide();
            break;
        case kChangePsdTab:
            m_btnGroup->SetButtonState(kBaseDataTab, BTN_NORMAL);
            m_baseDataWnd->hide();
            m_btnGroup->SetButtonState(kChangePsdTab, BTN_DISABLED);
            m_chgPsdWnd->show();
            update();
            break;
        case kBackBtn:
            if (m_owner != nullptr)
                m_owner->ShowPage(m_owner->CentrePage(IAccountOwner::kRoomPage));
            break;
        case kSafeBtn:
            OpenUserSafeLink();
            break;
        default:
            break;
    }
}

void CPlayerDataWnd::OpenUserSafeLink() {
    if (m_owner == nullptr) return;
    // Read anew on each click from the config.ini beside the program, not from the skin folder. An
    // empty address makes the link empty, and then nothing is opened.
    const std::string base = IniReadString("playerdata", "usersafe", GetExeDir() + "config.ini");
    // The address comes from the downloaded configuration and the account from the player: the
    // account is percent-encoded, and the main window opens web addresses only.
    const std::string link = UserSafeLink(base, m_owner->Self().account);
    if (!link.empty()) m_owner->OpenLink(link);
}

void CPlayerDataWnd::hideEvent(QHideEvent* event) {
    CSkinWindow<QWidget>::hideEvent(event);
    // The chooser is a pop-up of its own and would stay on screen.
    if (m_baseDataWnd != nullptr && m_baseDataWnd->Chooser() != nullptr) {
        m_baseDataWnd->Chooser()->hide();
    }
}
