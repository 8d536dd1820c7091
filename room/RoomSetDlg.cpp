/*
 * Shows the room preferences in check boxes and edits, and moves them between those controls and
 * the settings file named by the owner. BuildControls comes first, then LoadSettings fills the
 * controls; OnCheck keeps the edits' enabled state in step with the boxes while the player changes
 * them. OK leads through SaveSettings, which checks the password, collects the values with
 * Choices, writes the file and then tells the owner. Close and cancel hide the dialog and load the
 * file again. The getters read the live controls, so they can return values that have not been
 * saved yet.
 */
#include "room/RoomSetDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

#include "room/RoomOwner.h"
#include "room/RoomSettings.h"
#include "skin/CheckGroup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

SkinVariant SetDlgVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the dialog's own band decides (OnLButtonDown)
    variant.ok = SkinVariant::OkKey::Ignore;   // Enter and Esc: keyPressEvent
    variant.cancel = SkinVariant::CancelKey::Ignore;
    return variant;
}

struct CheckPlace {
    int id;
    Rect rect;
};
// The three limit boxes end at x 318 and their edits start at 326 on nearly the same rows, so a
// box and its edit must be moved together.
constexpr CheckPlace kChecks[] = {
    {CRoomSetDlg::kWithVip, {35, 80, 185, 95}},
    {CRoomSetDlg::kPasswordOn, {35, 103, 185, 118}},
    {CRoomSetDlg::kNetLimit, {218, 87, 318, 102}},
    {CRoomSetDlg::kGoldLimit, {218, 126, 318, 141}},
    {CRoomSetDlg::kScoreLimit, {218, 165, 318, 180}},
    {CRoomSetDlg::kSameIp, {218, 203, 378, 218}},
    {CRoomSetDlg::kAcceptInvite, {35, 193, 195, 208}},
    {CRoomSetDlg::kRefuseInvite, {35, 215, 195, 230}},
};

// Used for building and for reloading the pictures, so ids and file names stay the same across a
// skin change. The close button takes its picture from the shared folder beside the skin's own.
constexpr ButtonPlace kButtons[] = {
    {CRoomSetDlg::kClose, "..\\common\\btn_cls.png", 475, 5},
    {CRoomSetDlg::kOk, "btn_ok.png", 115, 270},
    {CRoomSetDlg::kCancel, "btn_cancel.png", 306, 270},
};

constexpr Rect kPasswordRect{113, 130, 186, 143};
constexpr Rect kNetRect{326, 90, 399, 103};
constexpr Rect kGoldRect{326, 129, 399, 142};
constexpr Rect kScoreRect{326, 169, 399, 182};
constexpr int kEditPointSize = 100;  // tenths of a point
constexpr int kPasswordRead = 31;    // characters of the password handed on
constexpr char kCheckFont[] = "宋体,13,0";
constexpr char kCheckPicture[] = "..\\common\\check.png";

constexpr char kPasswordForm[] = "桌子密码必须是6-16个字符";
constexpr char kPasswordNotAscii[] = "密码中有中文，请重新输入！";
constexpr char kNotSaved[] = "房间设置保存失败，请重新再试";

// A limit edit takes digits of a value up to 2147483647 only (atoi of more is undefined).
class LimitValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Returning Invalid makes the edit refuse the keystroke. The length limit of ten is not enough
    // by itself: 9999999999 has ten digits but does not fit an int.
    State validate(QString& input, int& /*pos*/) const override {
        return IsLimitText(input.toStdString()) ? Acceptable : Invalid;
    }
};

// The edit is a child of parent, which deletes it; the pointers kept by the dialog do not own it.
QLineEdit* MakeEdit(QWidget* parent, const Rect& rect, int limit) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect.ToQRect());
    edit->setFrame(false);
    edit->setMaxLength(limit);
    edit->setFont(GetPointFont(kEditPointSize));
    return edit;
}

QLineEdit* MakeLimitEdit(QWidget* parent, const Rect& rect) {
    QLineEdit* edit = MakeEdit(parent, rect, CRoomSetDlg::kNumberLimit);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator is given the edit as its parent and is deleted with it.
    edit->setValidator(new LimitValidator(edit));
    return edit;
}

// A missing edit reads as empty text, so the getters and Choices can be called before
// BuildControls.
std::string TextOf(const QLineEdit* edit) {
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

int NumberOf(const QLineEdit* edit) { return AtoiText(TextOf(edit)); }

void SetText(QLineEdit* edit, const std::string& text) {
    if (edit != nullptr) edit->setText(QString::fromStdString(text));
}

void Enable(QLineEdit* edit, bool enabled) {
    if (edit != nullptr) edit->setEnabled(enabled);
}

}  // namespace

CRoomSetDlg::CRoomSetDlg(IRoomOwner* owner, QWidget* parent)
    : CSkinWindow<QDialog>(SetDlgVariant(), parent), m_owner(owner) {}

CRoomSetDlg::~CRoomSetDlg() = default;

void CRoomSetDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    if (LoadBackground(skinDir + "setdlg.png")) {
        // A picture of 500 by 320 gives a dialog of 501 by 321. If loading fails, the geometry is
        // left alone.
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    const std::string config = skinDir + "config.ini";
    auto checks = std::make_unique<CCheckGroup>();
    checks->Init(this, this, skinDir + kCheckPicture,
                 IniReadColor("roomset", "checktextcolor", config), GetFont(kCheckFont));
    // The boxes start unchecked and with empty labels; LoadSettings sets their real state.
    for (const CheckPlace& check : kChecks) checks->AddItem(check.id, "", check.rect, false, true);
    m_checkGroup = std::move(checks);
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
    // The password is shown as typed, as the table's owner sets it.
    m_passwordEdit = MakeEdit(this, kPasswordRect, kPasswordLimit);
    m_netEdit = MakeLimitEdit(this, kNetRect);
    m_goldEdit = MakeLimitEdit(this, kGoldRect);
    m_scoreEdit = MakeLimitEdit(this, kScoreRect);
    // Comes last because ApplyEditColours skips edits that do not exist yet.
    ReadColours(skinDir);
}

// The dialog's size is not changed here, so a new picture should have the size of the one it was
// built with. The check marks and edit texts are not touched either.
void CRoomSetDlg::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    m_background.reset();
    m_background.Load(skinDir + "setdlg.png");
    if (m_checkGroup) {
        m_checkGroup->SetSkin(skinDir + kCheckPicture,
                              IniReadColor("roomset", "checktextcolor", skinDir + "config.ini"));
    }
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    ReadColours(skinDir);
    update();
}

void CRoomSetDlg::ReadColours(const std::string& skinDir) {
    const std::string config = skinDir + "config.ini";
    m_editTextColour = IniReadColor("roomset", "edittextcolor", config);
    m_editBackgroundColour = IniReadColor("roomset", "editbkgcolor", config);
    ApplyEditColours();
}

void CRoomSetDlg::ApplyEditColours() {
    for (QLineEdit* edit : {m_passwordEdit, m_netEdit, m_goldEdit, m_scoreEdit}) {
        if (edit == nullptr) continue;
        QPalette palette = edit->palette();
        // The text colour is set for the active and inactive groups but not for the disabled one,
        // so a switched-off edit keeps the palette's own disabled text colour. The background
        // below is set without a group and applies to all three.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Text, ToQColor(m_editTextColour));
        }
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

// Ties each limit box to its edit in one place, for LoadSettings and OnCheck. A new limit needs a
// case here, a row in the loop of LoadSettings and a field in Choices.
QLineEdit* CRoomSetDlg::LimitEdit(int checkId) const {
    switch (checkId) {
        case kNetLimit:
            return m_netEdit;
        case kGoldLimit:
            return m_goldEdit;
        case kScoreLimit:
            return m_scoreEdit;
        default:
            return nullptr;
    }
}

void CRoomSetDlg::LoadSettings() {
    if (m_owner == nullptr || !m_checkGroup) return;
    const RoomSettings saved = ReadRoomSettings(m_owner->UserSetFile());
    // The VIP option and the password switch can be changed by an active member only. For others
    // both boxes and the password edit are disabled.
    if (m_owner->IsVipActive()) {
        m_checkGroup->EnableItem(kWithVip, true);
        m_checkGroup->EnableItem(kPasswordOn, true);
        m_checkGroup->SetCheck(kWithVip, saved.withVip);
        m_checkGroup->SetCheck(kPasswordOn, saved.psd);
        Enable(m_passwordEdit, saved.psd);
    } else {
        m_checkGroup->EnableItem(kWithVip, false);
        m_checkGroup->EnableItem(kPasswordOn, false);
        Enable(m_passwordEdit, false);
    }
    // Filled in for non-members as well: Choices reads the text even from a disabled edit, so an
    // emptied edit would replace the stored password at the next save.
    SetText(m_passwordEdit, saved.password);
    const struct {
        int check;
        bool on;
        int value;
    } limits[] = {{kNetLimit, saved.flagNet, saved.net},
                  {kGoldLimit, saved.flagGold, saved.gold},
                  {kScoreLimit, saved.flagScore, saved.score}};
    // A switched-off limit still shows its number, in a disabled edit. With flagGold off and gold
    // 500, the box is clear and the edit shows a greyed 500, which is there again when the limit
    // is switched on.
    for (const auto& limit : limits) {
        m_checkGroup->SetCheck(limit.check, limit.on);
        Enable(LimitEdit(limit.check), limit.on);
        SetText(LimitEdit(limit.check), std::to_string(limit.value));
    }
    m_checkGroup->SetCheck(kSameIp, saved.sameIp);
    if (saved.invite == 0 || saved.invite == 1) {
        m_checkGroup->SetCheck(kAcceptInvite, saved.invite == 0);
        m_checkGroup->SetCheck(kRefuseInvite, saved.invite == 1);
    }
    update();
}

void CRoomSetDlg::SaveSettings() {
    // A file that cannot be written keeps the dialog open with the player's choices.
    if (m_owner == nullptr || !m_checkGroup) {
        hide();
        return;
    }
    const std::string path = m_owner->UserSetFile();
    if (path.empty()) {  // no one is logged in
        hide();
        return;
    }
    const std::string password = TextOf(m_passwordEdit);
    // The text is checked whether or not the password switch is on, because Choices stores it in
    // both cases.
    const TablePasswordFault fault = CheckTablePassword(password);
    if (fault != TablePasswordFault::None) {
        hide();
        m_owner->ShowMsgBox(
            MsgBoxCode::Notice, 1, MsgBoxButtons::Ok,
            fault == TablePasswordFault::NotAscii ? kPasswordNotAscii : kPasswordForm);
        // Only the password edit goes back to the file's value. The other controls keep the
        // player's unsaved choices until LoadSettings runs again.
        SetText(m_passwordEdit, ReadRoomSettings(path).password);
        return;
    }
    const RoomSettings settings = Choices();
    if (!WriteRoomSettings(path, settings)) {
        m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kNotSaved);
        return;
    }
    hide();
    // Both calls work from the saved settings, so they must follow the successful write; run
    // earlier they would pick up the old values.
    m_owner->ApplyRoomSet();
    m_owner->BroadcastUserSet();
}

// Starts from a default record, so without a check group the switches keep the defaults of
// RoomSettings. Limits are read even when their switch is off, which lets the file remember the
// number.
RoomSettings CRoomSetDlg::Choices() const {
    RoomSettings settings;
    settings.password = TextOf(m_passwordEdit);
    if (m_checkGroup) {
        settings.withVip = m_checkGroup->IsChecked(kWithVip);
        settings.psd = m_checkGroup->IsChecked(kPasswordOn);
        settings.flagNet = m_checkGroup->IsChecked(kNetLimit);
        settings.flagGold = m_checkGroup->IsChecked(kGoldLimit);
        settings.flagScore = m_checkGroup->IsChecked(kScoreLimit);
        settings.sameIp = m_checkGroup->IsChecked(kSameIp);
        // Three states from two boxes: 0 for accept, 1 for refuse, 2 when neither is checked.
        // Accept is tested first and would win if both were set.
        settings.invite = m_checkGroup->IsChecked(kAcceptInvite)   ? 0
                          : m_checkGroup->IsChecked(kRefuseInvite) ? 1
                                                                   : 2;
    }
    settings.net = NumberOf(m_netEdit);
    settings.gold = NumberOf(m_goldEdit);
    settings.score = NumberOf(m_scoreEdit);
    return settings;
}

std::string CRoomSetDlg::GetPassword() const {
    // The enabled state stands in for the password switch and the membership, as LoadSettings and
    // OnCheck set it from them. isEnabled is also false while the dialog or a parent is disabled,
    // and the result is then empty too.
    if (m_passwordEdit == nullptr || !m_passwordEdit->isEnabled()) return {};
    return m_passwordEdit->text().left(kPasswordRead).toStdString();
}

// The three limit getters return the number even when the limit is switched off; a caller has to
// ask the check group whether it applies.
int CRoomSetDlg::GetNetLimit() const { return NumberOf(m_netEdit); }
int CRoomSetDlg::GetGoldLimit() const { return NumberOf(m_goldEdit); }
int CRoomSetDlg::GetScoreLimit() const { return NumberOf(m_scoreEdit); }

bool CRoomSetDlg::IsInviteRefused() const {
    return m_checkGroup && m_checkGroup->IsChecked(kRefuseInvite) &&
           !m_checkGroup->IsChecked(kAcceptInvite);
}

void CRoomSetDlg::OnBtnClick(int id) {
    switch (id) {
        case kClose:
        case kCancel:
            hide();
            // Reading the file again throws away the edits, since the dialog object is kept and
            // would otherwise show them the next time it opens.
            LoadSettings();
            break;
        case kOk:
            SaveSettings();
            break;
        default:
            break;
    }
}

void CRoomSetDlg::OnCheck(int id, bool checked) {
    switch (id) {
        case kPasswordOn:
            Enable(m_passwordEdit, checked);
            break;
        case kNetLimit:
        case kGoldLimit:
        case kScoreLimit: {
            QLineEdit* edit = LimitEdit(id);
            // An empty edit gets a 0 on any click of its box, on or off, so a limit does not
            // become active with a blank field.
            if (edit != nullptr && edit->text().isEmpty()) edit->setText("0");
            Enable(edit, checked);
            break;
        }
        case kAcceptInvite:
        case kRefuseInvite:
            // One of the pair at a time; clicking the chosen one keeps it chosen.
            m_checkGroup->SetCheck(kAcceptInvite, id == kAcceptInvite);
            m_checkGroup->SetCheck(kRefuseInvite, id == kRefuseInvite);
            break;
        default:
            break;
    }
}

void CRoomSetDlg::OnMouseMove(int x, int y) {
    CSkinWindow::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
}

// The button group gets the press first, because the close button at y 5 lies inside the drag band
// of 45 and pressing it must not start a drag. The check boxes begin at y 80, below the band, so a
// press on one cannot drag either.
void CRoomSetDlg::OnLButtonDown(int x, int y) {
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
    if (!onButton && y < kDragBand) StartDrag();
}

void CRoomSetDlg::OnLButtonUp(int x, int y) {
    CSkinWindow::OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
}

// The order matters: the plain fill covers the extra pixel row and column, the picture goes over
// it, and the boxes and buttons are drawn on top.
void CRoomSetDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The dialog is one pixel larger than its picture each way.
    painter.fillRect(rect(), palette().window());
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    if (m_checkGroup) m_checkGroup->Draw(painter);
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

void CRoomSetDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Return is the main key and Enter the one on the keypad; both save. Accepting the event keeps
    // it from travelling on to the parent window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnBtnClick(kOk);
        event->accept();
        return;
    }
    CSkinWindow::keyPressEvent(event);
}

// The request ends in hiding the dialog with the saved values reloaded, so it is not destroyed and
// can be shown again.
bool CRoomSetDlg::RouteCloseRequest() {
    OnBtnClick(kCancel);
    return true;
}
