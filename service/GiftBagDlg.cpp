/*
 * Runs a pop-up made of two windows: the dialog with its web view and buttons, and a separate
 * frame window that has to follow it. BuildControls creates both, and the show, hide and move
 * events then keep the frame's visibility, place and stacking in step with the dialog. A claim is
 * not checked here; the click hides the dialog and passes the request to the owner.
 */
#include "service/GiftBagDlg.h"

#include "service/RechargeRules.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "skin/HtmlView.h"
#include "skin/PngDlg.h"
#include "skin/SkinAssets.h"

namespace {

constexpr ButtonPlace kButtons[] = {
    {CGiftBagDlg::kCloseBtn, "..\\common\\btn_cls.png", 291, 5},
    {CGiftBagDlg::kClaimBtn, "btn_get.png", 108, 119},
};
// Edges, not sizes: the view gets 298 - 17 = 281 across and 112 - 30 = 82 down.
constexpr int kViewLeft = 17, kViewTop = 30, kViewRight = 298, kViewBottom = 112;

SkinVariant GiftVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.titleBand = 35;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    variant.startup = SkinVariant::Startup::ToolTopmostHidden;
    return variant;
}

}  // namespace

CGiftBagDlg::CGiftBagDlg(QWidget* parent) : CSkinWindow<QDialog>(GiftVariant(), parent) {}

CGiftBagDlg::~CGiftBagDlg() = default;

void CGiftBagDlg::LoadPage() {
    IServiceOwner* lobby = m_owner;
    const std::string link = RechargeRules::GiftBagLink(lobby ? lobby->SkinName() : std::string());
    // Only http and https addresses load; any other leaves the view blank.
    m_address = m_view->Navigate(link) ? link : std::string();
}

void CGiftBagDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    m_view = new HtmlViewNoScroll(this);
    m_view->Create(this, kViewLeft, kViewTop, kViewRight - kViewLeft, kViewBottom - kViewTop,
                   kViewId);
    // The page address is built from the lobby's skin name, so the owner has to be set before this
    // call.
    LoadPage();
    m_view->show();
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    m_frame = std::make_unique<CPngDlg>();
    m_frame->Init(skinFolder);
}

void CGiftBagDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // size stays
    if (m_view) LoadPage();
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_frame) m_frame->SetSkin(skinFolder);
}

void CGiftBagDlg::OnBtnClick(int id) {
    if (id == kCloseBtn) {
        hide();
    } else if (id == kClaimBtn) {
        hide();
        if (m_owner != nullptr) m_owner->RequestGiftBag();
    }
}

// Uses m_frame unchecked, so callers test it first. A dialog at (500, 300) puts the frame at (393,
// 230).
void CGiftBagDlg::PlaceFrame() { m_frame->move(frameGeometry().topLeft() + kFrameOffset); }

void CGiftBagDlg::showEvent(QShowEvent* event) {
    CSkinWindow<QDialog>::showEvent(event);
    if (!m_frame) return;
    PlaceFrame();
    // The frame lies under the dialog: it is shown first and the dialog goes above it, also
    // when the dialog kept an older place in the stacking order.
    m_frame->show();
    raise();
}

void CGiftBagDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    if (m_frame) m_frame->hide();
}

void CGiftBagDlg::moveEvent(QMoveEvent* event) {
    CSkinWindow<QDialog>::moveEvent(event);
    // The move in BuildControls comes before the frame exists, and a move can arrive while both
    // are hidden; without this test show() below would bring the dialog up.
    if (!m_frame || !m_frame->isVisible()) return;
    PlaceFrame();
    show();
    m_frame->show();
}
