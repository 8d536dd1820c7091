/*
 * Hosts the recharge web page inside a skinned centre page. BuildControls creates the web view and
 * loads a first address with the account alone; OpenPage later loads the address with the user
 * number too and shows the window. The back button returns to the room page through the owner.
 */
#include "service/RechargeWnd.h"

#include "service/RechargeRules.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "skin/HtmlView.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"

namespace {

constexpr const char* kBackStrip = "..\\common\\btn_back.png";
constexpr int kViewLeft = 15, kViewTop = 55, kViewRight = 556, kViewBottom = 515;

}  // namespace

CRechargeWnd::CRechargeWnd(QWidget* parent) : CSkinWindow<QWidget>(PageVariant(), parent) {}

CRechargeWnd::~CRechargeWnd() = default;

void CRechargeWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) move(0, 0);
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kBackBtn, skinFolder + kBackStrip, 470, 12, true, BTN_NORMAL);
    m_view = new HtmlViewNoScroll(this);
    // Create takes a width and height, so the edges are subtracted: 556 - 15 = 541 by 515 - 55 =
    // 460.
    m_view->Create(this, kViewLeft, kViewTop, kViewRight - kViewLeft, kViewBottom - kViewTop,
                   kViewId);
    IServiceOwner* lobby = m_owner;
    // Without an owner the account is empty and the address ends in "?username=".
    m_view->Navigate(RechargeRules::BuildAddress(RechargeRules::RechargeLink(),
                                                 lobby ? lobby->Self().account : std::string()));
    m_view->show();
}

void CRechargeWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");
    if (m_btnGroup) m_btnGroup->SetButtonImage(kBackBtn, skinFolder + kBackStrip);
    if (m_view) m_view->Refresh();
    update();
}

void CRechargeWnd::OpenPage() {
    IServiceOwner* lobby = m_owner;
    // With no view or no owner the navigation is skipped, but the window is still shown with what
    // it last held.
    if (m_view && lobby) {
        m_view->Navigate(RechargeRules::OpenAddress(
            RechargeRules::RechargeLink(), lobby->Self().account, lobby->Self().userNumber));
    }
    show();
}

void CRechargeWnd::OnBtnClick(int id) {
    // The back button is the one id handled here; without an owner it just hides this page.
    if (id != kBackBtn) return;
    IServiceOwner* lobby = m_owner;
    if (lobby) lobby->ShowPage(lobby->CentrePage(IServiceOwner::kRoomPage));
    hide();
}
