/*
 * Runs the sign-up dialog: it gathers account, password, nickname, gender, head and a four-digit
 * code, has the form checked and hands an accepted one to the lobby. BuildControls creates the
 * edits, buttons, check boxes and head chooser that the handlers work on. Clicks come in through
 * OnBtnClick and OnCheck, and the chosen head comes back from the chooser through OnMessage.
 * m_code and m_head hold both what is painted and what DoRegister puts in the form, so the
 * handlers that change them also repaint their place.
 */
#include "account/RegisterDlg.h"

#include <QCursor>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>

#include "account/AccountOwner.h"
#include "account/ChooseHeadDlg.h"
#include "account/RegisterForm.h"
#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "skin/HeadWnd.h"
#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "skin/SkinGeometry.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Md5.h"
#include "util/Random.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

// A function, because the base class constructor needs the finished variant before any member of
// the dialog exists.
SkinVariant RegisterVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.titleBand = CRegisterDlg::kDragBand;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

constexpr ButtonPlace kButtons[] = {
    {CRegisterDlg::kCloseBtn, "..\\common\\btn_cls.png", 515, 10},
    {CRegisterDlg::kRegisterBtn, "btn_register.png", 95, 425},
    {CRegisterDlg::kChooseBtn, "btn_choose.png", 220, 290},
};

constexpr Rect kAccountRect{110, 82, 275, 102};
constexpr Rect kPasswordRect{110, 117, 275, 137};
constexpr Rect kRepeatRect{110, 150, 275, 170};
constexpr Rect kNicknameRect{110, 185, 275, 205};
constexpr Rect kCodeEditRect{120, 372, 175, 392};
constexpr Rect kMaleRect{110, 220, 160, 245};
constexpr Rect kFemaleRect{175, 220, 225, 245};
constexpr int kEditPointSize = 120;  // tenths of a point
constexpr int kChooserGap = 20;      // between the cursor and the chooser's left edge

constexpr char kCheckImage[] = "..\\common\\check.png";
constexpr char kCheckFont[] = "宋体,15,0";
constexpr char kCodeFont[] = "宋体,24,1,0,1";

// The limit counts UTF-16 units, not bytes: a nickname of 16 Chinese characters fits the edit and
// becomes 48 bytes in the UTF-8 text that TextOf returns.
QLineEdit* MakeEdit(QWidget* parent, const Rect& rect, int limit, bool password) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect.ToQRect());
    edit->setFrame(false);
    edit->setMaxLength(limit);
    edit->setFont(GetPointFont(kEditPointSize));
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// An edit that has not been created yet reads as empty text.
std::string TextOf(const QLineEdit* edit) {
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

// Seeds a new generator for each draw, so no state is kept between calls. Both users take a
// remainder, which stays within 0 to 3 or 0 to 9999 only if the draw is not negative.
int SeededDraw() {
    Utility::CRandom random;
    random.Seed();
    return random.Next();
}

}  // namespace

CRegisterDlg::CRegisterDlg(QWidget* parent)
    : CSkinWindow<QDialog>(RegisterVariant(), parent), m_draw(SeededDraw) {}

CRegisterDlg::~CRegisterDlg() = default;

void CRegisterDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        // One pixel more than the picture each way: a 600 by 450 picture gives a 601 by 451
        // dialog. paintEvent fills the extra strip.
        resize(m_background.width() + 1, m_background.height() + 1);
    }
    // Comes after the resize, because the centred place depends on the final size.
    CenterWindow(this, m_owner);
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    // In tab order.
    m_accountEdit = MakeEdit(this, kAccountRect, 20, false);
    m_passwordEdit = MakeEdit(this, kPasswordRect, 16, true);
    m_repeatEdit = MakeEdit(this, kRepeatRect, 16, true);
    m_nicknameEdit = MakeEdit(this, kNicknameRect, 16, false);
    m_codeEdit = MakeEdit(this, kCodeEditRect, 4, false);
    // Has to come before the edits are coloured and before the check boxes and the code item are
    // set up, which take m_textColour and m_codeTextColour as they are at that moment.
    ReadColours();
    ApplyEditColours();
    m_checkGroup = std::make_unique<CCheckGroup>();
    m_checkGroup->Init(this, this, skinFolder + kCheckImage, m_textColour, GetFont(kCheckFont));
    m_checkGroup->AddItem(kMaleCheck, "男", kMaleRect, false, true);
    m_checkGroup->AddItem(kFemaleCheck, "女", kFemaleRect, false, true);
    m_checkGroup->SetCheck(kFemaleCheck, true);
    m_checkGroup->SetCheck(kMaleCheck, false);
    // Starts with a random head from 0 to 3, so a player who never opens the chooser still submits
    // one: a draw of 4097 gives head 1.
    m_head = m_draw() % 4;
    // The item is set up before NewVerifyCode, which writes the text into it and repaints its
    // rectangle. Resetting it afterwards would wipe the code.
    m_code = TipTextItem{};
    m_code.font = GetFont(kCodeFont);
    m_code.colour = m_codeTextColour;
    m_code.format = DT_CENTER;
    m_code.rect = kCodeRect;
    NewVerifyCode();
    m_chooseHeadDlg = new CChooseHeadDlg(this);
    // Makes this dialog the receiver of the chooser's WM_HEADSELECT, handled in OnMessage.
    m_chooseHeadDlg->SetOwner(this);
    m_chooseHeadDlg->BuildControls(ChooserFolder(), ChooserColour("bkgcolor"),
                                   ChooserColour("bordercolor"));
    // Marks the randomly drawn head in the grid, so that chooser and avatar agree from the start.
    if (m_chooseHeadDlg->HeadWnd() != nullptr) m_chooseHeadDlg->HeadWnd()->SelectHead(m_head);
}

void CRegisterDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // the size stays
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    ReadColours();
    ApplyEditColours();
    if (m_checkGroup) m_checkGroup->SetSkin(skinFolder + kCheckImage, m_textColour);
    // Only the colour changes: the code on show and whatever has been typed stay valid across a
    // skin switch.
    m_code.colour = m_codeTextColour;
    if (m_chooseHeadDlg) {
        m_chooseHeadDlg->ReloadSkin(ChooserFolder(), ChooserColour("bkgcolor"),
                                    ChooserColour("bordercolor"));
    }
    update();
}

std::string CRegisterDlg::ChooserFolder() const { return m_skinFolder + "..\\common\\"; }

// The chooser's pictures come from the common folder, but its colours come from this dialog's own
// config.ini.
COLORREF CRegisterDlg::ChooserColour(const char* key) const {
    return IniReadColor("choosehead", key, m_skinFolder + "config.ini");
}

void CRegisterDlg::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_editTextColour = IniReadColor("config", "edittextcolor", config);
    m_editBackgroundColour = IniReadColor("config", "editbkgcolor", config);
    m_textColour = IniReadColor("config", "textcolor", config);
    m_codeTextColour = IniReadColor("config", "codetextcolor", config);
}

void CRegisterDlg::ApplyEditColours() {
    for (QLineEdit* edit :
         {m_accountEdit, m_passwordEdit, m_repeatEdit, m_nicknameEdit, m_codeEdit}) {
        // ReloadSkin may run before BuildControls, when no edit exists yet.
        if (edit == nullptr) continue;
        // Changes a copy of the edit's own palette, so the colour roles not set here keep their
        // values.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_editTextColour));
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

// ---- the code and the sign-up ----

void CRegisterDlg::NewVerifyCode() {
    if (m_codeEdit) m_codeEdit->clear();
    // Padded with zeros to four characters, the most the code edit accepts: a draw of 70042 gives
    // "0042".
    FormatString(m_code.text, "%04d", m_draw() % 10000);
    update(m_code.rect.ToQRect());
}

// Hides first, so the emptying is not seen, then brings the form back to its starting state with
// female checked and a new code. The chosen head is kept for the next time.
void CRegisterDlg::ResetAndHide() {
    hide();
    for (QLineEdit* edit :
         {m_accountEdit, m_passwordEdit, m_repeatEdit, m_nicknameEdit, m_codeEdit}) {
        if (edit != nullptr) edit->clear();
    }
    if (m_checkGroup) {
        m_checkGroup->SetCheck(kFemaleCheck, true);
        m_checkGroup->SetCheck(kMaleCheck, false);
    }
    NewVerifyCode();
}

void CRegisterDlg::DoRegister() {
    // Every attempt changes the code and empties its edit.
    RegisterForm form;
    // The shown and the typed code are both copied before NewVerifyCode runs below. After it the
    // form would hold the new code and an empty entry, and no attempt could match.
    form.shownCode = m_code.text;
    form.account = TextOf(m_accountEdit);
    form.password = TextOf(m_passwordEdit);
    form.repeat = TextOf(m_repeatEdit);
    form.nickname = TextOf(m_nicknameEdit);
    form.code = TextOf(m_codeEdit);
    form.head = m_head;
    NewVerifyCode();
    // Without check boxes the gender is '0', the same as for female.
    const char gender = m_checkGroup && m_checkGroup->IsChecked(kMaleCheck) ? '1' : '0';
    IAccountOwner* lobby = m_account;
    // An empty result means the form is accepted. Without a lobby the filter reports no word as
    // forbidden.
    const std::string refusal = CheckRegisterForm(
        form, [lobby](std::string& text) { return lobby != nullptr && lobby->FilterWords(text); });
    if (!refusal.empty()) {
        if (lobby != nullptr) lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, refusal);
        return;
    }
    // Set only for an accepted form and before the request goes out; a refused attempt leaves the
    // earlier account in place.
    m_registeredAccount = form.account;
    if (lobby != nullptr) {
        // The lobby gets the salted digest, not the typed password.
        lobby->RequestRegister(form.account, form.nickname, SaltedPasswordDigest(form.password),
                               gender, form.head);
    }
}

void CRegisterDlg::ToggleChooser() {
    if (m_chooseHeadDlg == nullptr) return;
    if (m_chooseHeadDlg->isVisible()) {
        m_chooseHeadDlg->hide();
        return;
    }
    const QPoint cursor = QCursor::pos();
    // In screen coordinates, to the right of the cursor and centred on its height: with the cursor
    // at (500, 400) and a chooser 200 high, it opens at (520, 300).
    m_chooseHeadDlg->move(cursor.x() + kChooserGap, cursor.y() - m_chooseHeadDlg->height() / 2);
    m_chooseHeadDlg->show();
}

// ---- commands ----

void CRegisterDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
            ResetAndHide();
            break;
        case kRegisterBtn:
            DoRegister();
            break;
        case kChooseBtn:
            ToggleChooser();
            break;
        default:
            break;
    }
}

void CRegisterDlg::OnCheck(int id, bool /*checked*/) {
    if (!m_checkGroup || (id != kFemaleCheck && id != kMaleCheck)) return;
    // The pair acts like radio buttons. The clicked box is set again whatever its new state, so
    // clicking the checked one cannot leave both empty.
    m_checkGroup->SetCheck(id, true);
    m_checkGroup->SetCheck(id == kFemaleCheck ? kMaleCheck : kFemaleCheck, false);
    update();
}

LRESULT CRegisterDlg::OnMessage(UINT id, WPARAM wParam, LPARAM /*lParam*/) {
    if (id == WM_HEADSELECT && wParam != 0) {
        // wParam carries a pointer to the chosen item. Only its index is copied, so the item need
        // not outlive this call.
        m_head = reinterpret_cast<const HeadItem*>(wParam)->index;
        update(kAvatarRect.ToQRect());
    }
    return 0;
}

// ---- mouse and paint ----

void CRegisterDlg::OnMouseMove(int x, int y) {
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
    // The hand cursor marks the code as clickable; OnLButtonUp draws a new one there.
    setCursor(PtInRect(kCodeRect, x, y) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CRegisterDlg::OnLButtonDown(int x, int y) {
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
    CSkinWindow<QDialog>::OnLButtonDown(x, y);
}

void CRegisterDlg::OnLButtonUp(int x, int y) {
    CSkinWindow<QDialog>::OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
    // Only the release point counts, so a press that began elsewhere and ends on the code also
    // renews it.
    if (PtInRect(kCodeRect, x, y)) NewVerifyCode();
}

void CRegisterDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());  // one pixel wider than its picture
    // Painted from back to front: the background has to come before head, code, buttons and check
    // boxes, or it would cover them.
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    // With no picture for this index the avatar place just shows the background.
    if (const QImage* head = GetHeadImage(m_head)) {
        painter.drawImage(kAvatarRect.ToQRect(), *head);
    }
    if (!m_code.text.empty()) {
        DrawTextPlain(painter, m_code.font, m_code.rect, TextFlagsFromDt(m_code.format),
                      QString::fromStdString(m_code.text), m_code.colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
    if (m_checkGroup) m_checkGroup->Draw(painter);
}

void CRegisterDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised,
    // and leaves the chooser alone. A hide by the program takes the chooser along.
    if (m_chooseHeadDlg != nullptr && !event->spontaneous()) m_chooseHeadDlg->hide();
}
