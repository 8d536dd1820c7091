/*
 * Builds the pop-up from a skin folder and decides on the client whether a claim may be sent.
 * BuildControls creates the page view, the code edit and the buttons; ReloadSkin later swaps
 * colours, pictures and page without moving anything. A click enters through OnBtnClick, and
 * OnClaim checks the gold first and the typed code second before it asks the lobby.
 */
#include "service/GetLowDlg.h"

#include <QLineEdit>

#include "service/RechargeRules.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "skin/HtmlView.h"
#include "skin/SkinAssets.h"

namespace {

constexpr ButtonPlace kButtons[] = {
    {CGetLowDlg::kCloseBtn, "..\\common\\btn_cls.png", 428, 5},
    {CGetLowDlg::kClaimBtn, "btn_get.png", 148, 185},
};
constexpr Rect kViewRect{15, 50, 438, 133};
constexpr Rect kCodeEditRect{195, 152, 245, 170};

}  // namespace

CGetLowDlg::CGetLowDlg(QWidget* parent) : CCodeDlg(kCodeRect, parent) {}

CGetLowDlg::~CGetLowDlg() = default;

void CGetLowDlg::LoadPage() {
    IServiceOwner* lobby = m_owner;
    const std::string link = RechargeRules::GetLowLink(lobby ? lobby->SkinName() : std::string());
    // Only http and https addresses load; any other leaves the view blank.
    m_address = m_view->Navigate(link) ? link : std::string();
}

void CGetLowDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    m_view = new HtmlViewNoScroll(this);
    m_view->Create(this, kViewRect.left, kViewRect.top, kViewRect.Width(), kViewRect.Height(),
                   kViewId);
    // LoadPage uses m_view unchecked, so the view must exist by now; ReloadSkin tests it for the
    // same reason.
    LoadPage();
    m_view->show();
    CreateCodeEdit(kCodeEditRect, kCodeEditId);
    ReadColours();
    DrawNewCode();
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
}

void CGetLowDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // size stays
    if (m_view) LoadPage();
    ReadColours();
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    update();
}

void CGetLowDlg::OnBtnClick(int id) {
    if (id == kCloseBtn) {
        hide();
        // Drawn again on closing, so the next showing does not start with the code already seen.
        DrawNewCode();
    } else if (id == kClaimBtn) {
        OnClaim();
    }
}

void CGetLowDlg::OnClaim() {
    IServiceOwner* lobby = m_owner;
    if (lobby == nullptr) {
        hide();
        return;
    }
    // Read at the click, so a threshold or a gold change that came while the dialog was open
    // counts.
    const int32_t threshold = lobby->Allowance().value1;
    const PlayerValueInfo& values = lobby->Self().value;
    if (!RechargeRules::MayClaimAllowance(values.value3, values.value4, threshold)) {
        lobby->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok,
                          RechargeRules::AllowanceRefusal(threshold));
        hide();
        return;
    }
    // Checked after the gold, so a refused player does not get this far; a wrong code leaves the
    // dialog open for another try.
    if (!UseUpCode()) {
        lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "验证码错误，请重新输入！");
        return;
    }
    lobby->RequestGetLow();
    hide();
}
