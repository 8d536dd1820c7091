/*
 * Shows a grid of heads in a small draggable dialog and reports the choice to its owner. The grid
 * is a child window; its selection arrives in OnMessage, is forwarded unchanged and closes the
 * dialog. The frame is painted from two colours instead of a background picture, so both are
 * remembered along with the skin folder. Closing only hides the dialog, which keeps its controls
 * for the next showing.
 */
#include "account/ChooseHeadDlg.h"

#include <QPainter>

#include "skin/BtnGoup.h"
#include "skin/HeadWnd.h"
#include "skin/PopupOwner.h"
#include "util/Image.h"

namespace {

SkinVariant ChooserVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::DragWindow;  // from any point off the button
    variant.ok = SkinVariant::OkKey::Ignore;
    variant.cancel = SkinVariant::CancelKey::Ignore;
    return variant;
}

constexpr int kCloseX = 219;
constexpr int kCloseY = 5;
constexpr Rect kGridRect{5, 30, 239, 260};

}  // namespace

CChooseHeadDlg::CChooseHeadDlg(QWidget* parent) : CSkinWindow<QDialog>(ChooserVariant(), parent) {}

CChooseHeadDlg::~CChooseHeadDlg() = default;

// The form without colours reuses the remembered ones, so a caller that knows only the folder
// keeps the present look. ReloadSkin below does the same.
void CChooseHeadDlg::BuildControls(const std::string& skinFolder) {
    BuildControls(skinFolder, m_backgroundColour, m_borderColour);
}

void CChooseHeadDlg::ReloadSkin(const std::string& skinFolder) {
    ReloadSkin(skinFolder, m_backgroundColour, m_borderColour);
}

void CChooseHeadDlg::BuildControls(const std::string& skinFolder, COLORREF background,
                                   COLORREF border) {
    m_skinFolder = skinFolder;
    m_backgroundColour = background;
    m_borderColour = border;
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kCloseBtn, skinFolder + "btn_cls.png", kCloseX, kCloseY, true,
                          BTN_NORMAL);
    m_headWnd = new CHeadWnd(this, this);
    // Hidden while it is filled and placed, so that it does not appear half set up.
    m_headWnd->hide();
    m_headWnd->Init(skinFolder, background, kHeadCount);
    m_headWnd->setGeometry(kGridRect.ToQRect());
    m_headWnd->show();
    setGeometry(0, 0, kWidth, kHeight);
}

void CChooseHeadDlg::ReloadSkin(const std::string& skinFolder, COLORREF background,
                                COLORREF border) {
    m_skinFolder = skinFolder;
    m_backgroundColour = background;
    m_borderColour = border;
    if (m_btnGroup) m_btnGroup->SetButtonImage(kCloseBtn, skinFolder + "btn_cls.png");
    if (m_headWnd) m_headWnd->SetSkin(skinFolder, background);
    update();
}

void CChooseHeadDlg::DropPictures() {
    // The grid holds pictures of its own, which the base class call on this dialog is not relied
    // on to drop.
    CSkinWindow<QDialog>::DropPictures();
    if (m_headWnd != nullptr) m_headWnd->DropPictures();
}

void CChooseHeadDlg::OnBtnClick(int id) {
    if (id == kCloseBtn) hide();
}

// Other messages are ignored with 0. The owner is told before the dialog hides, with both
// parameters as the grid sent them.
LRESULT CChooseHeadDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_HEADSELECT) return 0;
    SendToOwner(m_owner, WM_HEADSELECT, wParam, lParam);
    hide();
    return 0;
}

void CChooseHeadDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Coordinates start at 0, so the last column is width() - 1: 199 in a window 200 wide.
    FillRoundRect(painter, m_borderColour, m_backgroundColour, 0, 0, width() - 1, height() - 1);
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
