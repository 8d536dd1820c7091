/*
 * Builds, paints and drives the purchase pop-up. Typing and the minus and plus buttons both end in
 * m_quantity, from which the painted price and payable are computed, while OK reads the quantity
 * edit afresh and sends the purchase through the shop owner. BuildControls has to run before
 * ShowGoods and before mouse or button input, since these use the edits it creates. The password
 * edit stays hidden behind a painted hint until its area is clicked; m_passwordShown keeps edit
 * and painting in step.
 */
#include "service/BuyDlg.h"

#include <QLineEdit>
#include <QPainter>

#include "service/BuyRules.h"
#include "service/ShopOwner.h"
#include "service/ShopRules.h"
#include "skin/BtnGoup.h"
#include "skin/DigitsValidator.h"
#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Md5.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

constexpr ButtonPlace kButtons[] = {
    {CBuyDlg::kCloseBtn, "..\\common\\btn_cls.png", 338, 5},
    {CBuyDlg::kMinusBtn, "btn_left.png", 222, 77},
    {CBuyDlg::kPlusBtn, "btn_right.png", 300, 77},
    {CBuyDlg::kOkBtn, "btn_ok.png", 78, 195},
    {CBuyDlg::kCancelBtn, "btn_cancel.png", 218, 195},
};
constexpr Rect kQuantityRect{247, 77, 287, 93};

SkinVariant BuyVariant() {
    SkinVariant variant;
    variant.cancel = SkinVariant::CancelKey::Ignore;  // Esc is button 1000 (RouteCloseRequest)
    return variant;
}

// The left and top edges count as inside, the right and bottom ones do not: in kPasswordRect x =
// 217 is a hit and x = 337 is not.
bool Holds(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

CBuyDlg::CBuyDlg(QWidget* parent) : CSkinWindow<QDialog>(BuyVariant(), parent) {}

CBuyDlg::~CBuyDlg() = default;

// File names are appended directly to skinFolder, so it must end with a separator. Without
// buybkg.png the window keeps its size and paintEvent fills it with the palette's colour.
void CBuyDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "buybkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    ReadColours();

    // Both edits get the dialog as parent, so Qt deletes them with it.
    m_quantityEdit = new QLineEdit(this);
    m_quantityEdit->setObjectName(QString::number(kQuantityEditId));
    m_quantityEdit->setGeometry(kQuantityRect.ToQRect());
    m_quantityEdit->setFrame(false);
    m_quantityEdit->setAlignment(Qt::AlignCenter);
    m_quantityEdit->setValidator(new CDigitsValidator(m_quantityEdit));
    m_quantityEdit->setFont(GetPointFont(120));
    // Three characters hold at most 999, so text in this edit cannot reach the upper correction of
    // OnEditChange.
    m_quantityEdit->setMaxLength(3);
    // Set before the connect below, so this first text does not run OnQuantityChanged.
    m_quantityEdit->setText(QString::number(m_quantity));
    QObject::connect(m_quantityEdit, &QLineEdit::textChanged, this,
                     [this] { OnQuantityChanged(); });

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QString::number(kPasswordEditId));
    m_passwordEdit->setGeometry(kPasswordRect.ToQRect());
    m_passwordEdit->setFrame(false);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setFont(GetPointFont(100));
    m_passwordEdit->setMaxLength(16);
    m_passwordEdit->hide();
    // Comes last because it needs the colours from ReadColours and both edits.
    ApplyEditColours();
}

void CBuyDlg::ReadColours() {
    const std::string ini = m_skinFolder + "config.ini";
    m_colours.editText = IniReadColor("buy", "edittextcolor", ini);
    m_colours.editNumBkg = IniReadColor("buy", "editnumbkgcolor", ini);
    m_colours.editPsdBkg = IniReadColor("buy", "editpsdbkgcolor", ini);
    m_colours.goodsName = IniReadColor("buy", "goodsnamecolor", ini);
    m_colours.name = IniReadColor("buy", "namecolor", ini);
    m_colours.gold = IniReadColor("buy", "goldcolor", ini);
    m_colours.ingot = IniReadColor("buy", "ingotcolor", ini);
    m_colours.tipText = IniReadColor("buy", "tiptextcolor", ini);
}

void CBuyDlg::ApplyEditColours() {
    const std::pair<QLineEdit*, COLORREF> edits[] = {{m_quantityEdit, m_colours.editNumBkg},
                                                     {m_passwordEdit, m_colours.editPsdBkg}};
    for (const auto& [edit, background] : edits) {
        // A ReloadSkin that comes before BuildControls finds no edits yet.
        if (edit == nullptr) continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_colours.editText));
        palette.setColor(QPalette::Base, ToQColor(background));
        edit->setPalette(palette);
    }
}

// Renews pictures and colours only; the goods, the quantity and any typed password survive a
// change of skin.
void CBuyDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "buybkg.png");  // size stays
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    ReadColours();
    ApplyEditColours();
    update();
}

void CBuyDlg::ShowGoods(const GoodsInfo& goods) {
    m_goods = goods;
    // Set here and not left to OnQuantityChanged, which does not run when the edit already reads
    // "1".
    m_quantity = 1;
    SetQuantityText(1);
    m_passwordEdit->clear();
    m_passwordEdit->hide();
    // Must be cleared together with hiding the edit, or paintEvent would leave out the hint and
    // the next click would not bring the edit back.
    m_passwordShown = false;
    update();
    // Over the shop as it stands now: when the dialog was built the main window had no size.
    PlacePopup(this, m_owner);
    // Has to be set before show() to act on it; the window the player was using stays active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
}

std::string CBuyDlg::PriceText() const {
    return ShopRules::BuyAmountText(m_goods.pricetype, Price());
}

// The discount is the unit price to pay, not a percentage or an amount taken off: discount 80 and
// quantity 3 give 240.
std::string CBuyDlg::PayableText() const {
    return ShopRules::BuyAmountText(m_goods.pricetype, Payable());
}

// A text that differs from the present one emits textChanged, so OnQuantityChanged runs inside
// setText, before the cursor is placed.
void CBuyDlg::SetQuantityText(int quantity) {
    m_quantityEdit->setText(QString::number(quantity));
    m_quantityEdit->setCursorPosition(static_cast<int>(m_quantityEdit->text().size()));
}

void CBuyDlg::InvalidateAmounts() {
    update(kPriceRect.ToQRect());
    update(kPayableRect.ToQRect());
}

void CBuyDlg::OnQuantityChanged() {
    const BuyRules::EditChange change =
        BuyRules::OnEditChange(m_quantityEdit->text().toStdString());
    if (!change.rewrite.empty()) {
        // Comes back here once with the corrected text.
        m_quantityEdit->setText(QString::fromStdString(change.rewrite));
        m_quantityEdit->setCursorPosition(static_cast<int>(m_quantityEdit->text().size()));
        // The nested call made by setText has already stored the quantity and invalidated the
        // amounts: for a typed "0" it took the corrected "1".
        return;
    }
    // An emptied edit ends here and m_quantity keeps its last value: erasing 25 digit by digit
    // leaves 2, and the painted amounts stay those for 2.
    if (!change.takes) return;
    m_quantity = change.quantity;
    InvalidateAmounts();
}

void CBuyDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
        case kCancelBtn:
            // The object lives on with its contents; ShowGoods resets them for the next purchase.
            hide();
            return;
        case kMinusBtn:
        case kPlusBtn:
            // Steps from the edit's text, not from m_quantity, which may be older while the edit
            // is empty. An empty text counts as 0, so plus gives 1 and minus gives -1, clamped to
            // 1.
            m_quantity = BuyRules::StepQuantity(m_quantityEdit->text().toStdString(),
                                                id == kMinusBtn ? -1 : 1);
            SetQuantityText(m_quantity);
            InvalidateAmounts();
            return;
        case kOkBtn:
            OnOk();
            return;
        default:
            return;
    }
}

// A missing safe password or an empty password edit shows a message and leaves the dialog open for
// another try; the dialog hides only after a request was handed over.
void CBuyDlg::OnOk() {
    IShopOwner* lobby = m_shop;
    if (lobby == nullptr) return;
    if (!lobby->HasSafePassword()) {
        lobby->ShowMsgBox(MsgBoxCode::SetSafePassword, 0, MsgBoxButtons::Ok, "请先设置安全密码");
        return;
    }
    // Taken from the edit and not from m_quantity; an empty edit reads as 0 and is clamped to 1.
    const int quantity =
        BuyRules::ClampQuantity(BuyRules::EditNumber(m_quantityEdit->text().toStdString()));
    const std::string password = m_passwordEdit->text().toStdString();
    if (password.empty()) {
        lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "请输入安全密码");
        return;
    }
    // The value the wire carries after the digest is 0.
    lobby->RequestBuyGoods(m_goods.id, quantity, SaltedPasswordDigest(password), 0, 0);
    // The request returns nothing here, so the dialog hides whatever the answer will be.
    hide();
}

void CBuyDlg::OnLButtonDown(int x, int y) {
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    // The buttons get the press first: the close button lies at y = 5, inside the drag band, and
    // would otherwise start a drag.
    if (!onButton && y <= kDragBand) StartDrag();
}

void CBuyDlg::OnLButtonUp(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
    // A click on the hint swaps it for the edit. A click elsewhere swaps back only while the edit
    // is empty, so a typed password is kept.
    const bool inPassword = Holds(kPasswordRect, x, y);
    if (inPassword && !m_passwordShown) {
        m_passwordEdit->show();
        m_passwordEdit->setFocus(Qt::MouseFocusReason);
        m_passwordShown = true;
        update(kPasswordRect.ToQRect());
    } else if (!inPassword && m_passwordShown && m_passwordEdit->text().isEmpty()) {
        m_passwordEdit->hide();
        m_passwordShown = false;
        update(kPasswordRect.ToQRect());
    }
    // Refills an emptied quantity; the text change then brings m_quantity to 1 through
    // OnQuantityChanged.
    if (m_quantityEdit->text().isEmpty()) SetQuantityText(1);
}

// Takes the close button's path, so a close request hides the dialog and does not destroy it.
bool CBuyDlg::RouteCloseRequest() {
    OnBtnClick(kCloseBtn);
    return true;
}

// Paints from back to front: background, goods picture, texts, then the buttons on top.
void CBuyDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    if (const QImage* picture = GetPropImage(m_goods.propid)) {
        painter.drawImage(QPoint(33, 85), *picture);
    }
    DrawTextPlain(painter, GetFont("宋体,18,1"), Rect{135, 50, 320, 70}, TextFlagsFromDt(DT_CENTER),
                  QString::fromStdString(m_goods.name), m_colours.goodsName);
    const QFont* labelFont = GetFont("宋体,15,1");
    const std::pair<Rect, const char*> labels[] = {{Rect{135, 78, 205, 93}, "购买数量："},
                                                   {Rect{135, 103, 205, 118}, "价　　格："},
                                                   {Rect{135, 128, 205, 143}, "应　　付："},
                                                   {Rect{135, 153, 205, 168}, "安全密码："}};
    for (const auto& [r, text] : labels) {
        DrawTextPlain(painter, labelFont, r, 0, QString::fromUtf8(text), m_colours.name);
    }
    // Price and payable share one colour: pricetype 2 takes the ingot colour, any other value the
    // gold one.
    const COLORREF amountColour = m_goods.pricetype == 2 ? m_colours.ingot : m_colours.gold;
    const QFont* amountFont = GetFont("宋体,14,0");
    DrawTextPlain(painter, amountFont, kPriceRect, TextFlagsFromDt(DT_CENTER),
                  QString::fromStdString(PriceText()), amountColour);
    DrawTextPlain(painter, amountFont, kPayableRect, TextFlagsFromDt(DT_CENTER),
                  QString::fromStdString(PayableText()), amountColour);
    // The hint is drawn on the dialog itself, in the place where the password edit appears once
    // shown.
    if (!m_passwordShown) {
        DrawTextPlain(painter, GetFont("宋体,13,0"), kPasswordRect, TextFlagsFromDt(DT_CENTER),
                      QStringLiteral("请输入安全密码"), m_colours.tipText);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
