/*
 * Runs the take-out dialog inside a game window: it builds the controls from the skin's
 * config.ini, paints them and turns the OK button into a request. OnBtnClick leads to DoTakeOut,
 * which gathers a BankState from the owner, has CheckGameTakeOut judge the typed texts and then
 * carries out the outcome. SetOwner should come before BuildControls, or the gold text starts at 0
 * and stays so until SetBankGold. The balance used for checking is read from the owner each time,
 * not from the text shown.
 */
#include "account/BankDlg.h"

#include <QLineEdit>
#include <QPainter>

#include "account/BankAmount.h"
#include "account/BankOwner.h"
#include "skin/BtnGoup.h"
#include "skin/DigitsValidator.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Md5.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

SkinVariant BankDlgVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the dialog's own band decides (OnLButtonDown)
    variant.ok = SkinVariant::OkKey::Ignore;
    variant.cancel = SkinVariant::CancelKey::Ignore;
    variant.startup = SkinVariant::Startup::LayeredAlpha;
    return variant;
}

constexpr int kEditPointSize = 120;  // tenths of a point
constexpr char kSection[] = "bankdlg";

// Without a lobby the outcome stays empty; in either case clearEdits is false, so the typed texts
// survive a refusal.
BankOutcome Refuse(const BankState& state, std::string text, MsgBoxCode code = MsgBoxCode::Notice) {
    BankOutcome outcome;
    if (state.hasLobby) outcome.notice = BankNotice{code, std::move(text)};
    return outcome;
}

// The parent owns the edit and deletes it, so callers hold plain pointers. The limit counts
// characters and also cuts pasted text.
QLineEdit* MakeEdit(QWidget* parent, const Rect& rect, int limit) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect.ToQRect());
    edit->setFrame(false);
    edit->setMaxLength(limit);
    edit->setFont(GetPointFont(kEditPointSize));
    return edit;
}

}  // namespace

BankOutcome CheckGameTakeOut(const BankState& state, const std::string& amountText,
                             const std::string& passwordText) {
    // The amount is read in 64 bits: ten digits may pass the int32 range, and such an
    // amount is refused below, never cut to a smaller one.
    const int64_t amount = ReadBankAmount(ReadPageEdit(amountText));
    const std::string password = ReadPageEdit(passwordText);
    // Comes before the tests of the typed texts, so the player is sent to set a safe password
    // whatever the edits hold.
    if (state.hasLobby && !state.hasSafePassword) {
        return Refuse(state, "请先设置安全密码", MsgBoxCode::SetSafePassword);
    }
    if (amount <= 0) return Refuse(state, "请输入要取出的金币数。");
    if (password.empty()) return Refuse(state, "请输入银行密码。");
    // Without a lobby bankGold is only a default, so there is nothing to compare with.
    if (!state.hasLobby) return {};
    // With 500 in the bank "500" passes and "501" does not. "9999999999" is compared at full size;
    // cut to 32 bits it would have become 1410065407.
    if (amount > state.bankGold) {
        std::string text;
        FormatString(text, "取出金币超出银行最大金币(%d)，请重新输入。", state.bankGold);
        return Refuse(state, std::move(text));
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // The cast keeps the value, as amount is between 1 and bankGold here.
    outcome.request = BankInOutRequest{1, static_cast<int>(amount), SaltedPasswordDigest(password)};
    return outcome;
}

CBankDlg::CBankDlg(QWidget* parent) : CSkinWindow<QDialog>(BankDlgVariant(), parent) {}

CBankDlg::~CBankDlg() = default;

// Reads the owner's current record on each call; 0 without an owner.
int CBankDlg::BankGold() const { return m_owner != nullptr ? m_owner->Self().value.value4 : 0; }

void CBankDlg::BuildControls(const std::string& skinFolder, int roomId) {
    m_skinFolder = skinFolder;
    m_roomId = roomId;
    // If the picture does not load, the dialog keeps the size it had and paintEvent draws only the
    // fill, the text and the buttons.
    if (LoadBackground(skinFolder + "bankdlg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    const std::string config = skinFolder + "config.ini";
    m_editBackgroundColour = IniReadColor(kSection, "editbkgcolor", config);
    m_editTextColour = IniReadColor(kSection, "edittextcolor", config);
    // Digits only, typed or pasted.
    m_amountEdit = MakeEdit(this, IniReadRect(kSection, "editgoldrc", config), kAmountLimit);
    m_amountEdit->setValidator(new CDigitsValidator(m_amountEdit));
    m_passwordEdit = MakeEdit(this, IniReadRect(kSection, "editpsdrc", config), kPasswordLimit);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {m_amountEdit, m_passwordEdit}) {
        QPalette palette = edit->palette();
        // The Disabled group keeps its default text colour, while the Base colour below, set
        // without a group, applies to all groups.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Text, ToQColor(m_editTextColour));
        }
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
    // Taken once, at building time; later changes of the balance reach the text only through
    // SetBankGold.
    m_bankGold.text = std::to_string(BankGold());
    m_bankGold.format = 0;
    m_bankGold.rect = IniReadRect(kSection, "textrc", config);
    m_bankGold.colour = IniReadColor(kSection, "textcolor", config);
    m_bankGold.font = GetFont(IniReadString(kSection, "textfont", config));
    // Filled as a local and handed to m_btnGroup when complete; the press and paint handlers test
    // m_btnGroup before using it.
    auto buttons = std::make_unique<CBtnGoup>();
    buttons->Init(this, this, RGB(255, 255, 255), false);
    const struct {
        int id;
        const char* picture;
        const char* key;
    } places[] = {
        {kCloseBtn, "btn_bankcls.png", "btnclspt"},
        {kAllBtn, "btn_bankall.png", "btnallpt"},
        {kOkBtn, "btn_bankok.png", "btnokpt"},
    };
    for (const auto& place : places) {
        const QPoint at = IniReadPoint(kSection, place.key, config);
        buttons->AddButton(place.id, skinFolder + place.picture, at.x(), at.y(), true, BTN_NORMAL);
    }
    m_btnGroup = std::move(buttons);
}

void CBankDlg::SetBankGold(int gold) {
    m_bankGold.text = std::to_string(gold);
    // Only the text's rectangle is repainted, so the gold text must be drawn inside it.
    update(m_bankGold.rect.ToQRect());
}

void CBankDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
            hide();
            break;
        case kAllBtn:
            // The largest int, 2147483647, has ten digits, just what kAmountLimit allows, so the
            // edit does not shorten the balance.
            if (m_amountEdit) m_amountEdit->setText(QString::number(BankGold()));
            break;
        case kOkBtn:
            // Hidden first: a refusal is told with the dialog already out of the way.
            hide();
            DoTakeOut();
            break;
        default:
            break;
    }
}

void CBankDlg::DoTakeOut() {
    // The edits exist only after BuildControls; before that there is nothing to read.
    if (!m_amountEdit || !m_passwordEdit) return;
    BankState state;
    IBankOwner* lobby = m_owner;
    if (lobby != nullptr) {
        // The carried gold and the transfer limits keep their defaults, because CheckGameTakeOut
        // does not read them.
        state.hasLobby = true;
        state.hasSafePassword = lobby->HasSafePassword();
        state.bankGold = lobby->Self().value.value4;
    }
    const BankOutcome outcome = CheckGameTakeOut(state, m_amountEdit->text().toStdString(),
                                                 m_passwordEdit->text().toStdString());
    // The outcome holds its own amount and digest, so emptying the edits before sending takes
    // nothing from the request.
    if (outcome.clearEdits) {
        m_amountEdit->clear();
        m_passwordEdit->clear();
    }
    if (lobby == nullptr) return;
    if (outcome.notice) {
        lobby->ShowMsgBox(outcome.notice->code, 0, MsgBoxButtons::Ok, outcome.notice->text);
    }
    // A refusal leaves the request at monostate, for which get_if gives null, so a notice and a
    // request never go out together.
    if (const auto* takeOut = std::get_if<BankInOutRequest>(&outcome.request)) {
        lobby->RequestBankOut(m_roomId, takeOut->amount, takeOut->digest);
    }
}

void CBankDlg::OnLButtonDown(int x, int y) {
    // The button group gets the press first; otherwise a press on a button inside the drag band
    // would also start moving the dialog.
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    // The band includes its edge: y 50 drags, 51 does not.
    if (!onButton && y <= kDragBand) StartDrag();
}

void CBankDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The dialog is one pixel larger than its picture each way.
    painter.fillRect(rect(), palette().window());
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    DrawTextPlain(painter, m_bankGold.font, m_bankGold.rect, TextFlagsFromDt(m_bankGold.format),
                  QString::fromStdString(m_bankGold.text), m_bankGold.colour);
    // Drawn last, so that the buttons lie over the picture and the text. The edits are child
    // widgets and paint themselves.
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
