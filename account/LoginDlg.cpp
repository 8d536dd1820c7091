/*
 * Collects an account and a password, fills in remembered ones and passes the result to the owner
 * in one synchronous message. A change of the account text, typed or set, runs OnAccountChange,
 * which empties the password and looks for a remembered digest; a change of the password text runs
 * OnPasswordChange, which drops the digest. DoLogin sends m_storedDigest if there is one and
 * otherwise makes it from the typed password, so a remembered digest must be stored after the
 * edits are filled. Once a login is sent, the window stays in LoggingIn until ResetLoginButton is
 * called.
 */
#include "account/LoginDlg.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "account/AccountOwner.h"
#include "account/UserNameDlg.h"
#include "base/LogThread.h"
#include "data/UserSet.h"
#include "platform/WebLink.h"
#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "skin/HtmlView.h"
#include "skin/LinkNotOpenedBox.h"
#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "skin/SkinGeometry.h"
#include "skin/TextTipDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Md5.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

SkinVariant LoginVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the window's own band decides (OnLButtonDown)
    variant.ok = SkinVariant::OkKey::Btn1002;  // Enter anywhere in the window logs in
    variant.cancel = SkinVariant::CancelKey::Close1001;
    variant.taskBarEntry = true;
    return variant;
}

// In the order they are added.
constexpr ButtonPlace kButtons[] = {
    {CLoginDlg::kCloseBtn, "..\\common\\btn_cls.png", 456, 3, true},
    {CLoginDlg::kDropListBtn, "btn_cmbx.png", 304, 209, true},
    {CLoginDlg::kRegisterBtn, "btn_regist.png", 340, 193, true},
    {CLoginDlg::kLoginBtn, "btn_login.png", 340, 233, true},
    {CLoginDlg::kLoggingInBtn, "btn_logining.png", 340, 233, false},
};

constexpr Rect kAdvertRect{6, 25, 474, 179};
constexpr Rect kAccountRect{150, 204, 295, 222};
constexpr Rect kPasswordRect{150, 244, 295, 262};
constexpr Rect kRememberRect{150, 277, 230, 295};
constexpr Rect kFindLinkRect{255, 278, 315, 293};
// Holds for both edits, and for text set from code as well as typed text, since QLineEdit cuts
// either at its maximum length.
constexpr int kEditLimit = 16;
constexpr int kEditPointSize = 120;  // tenths of a point
// Measured from the window's top left corner; it puts the list two pixels below the account edit,
// whose rectangle ends at 222.
constexpr QPoint kDropListOffset(143, 224);

constexpr char kCheckFont[] = "宋体,12,0";
constexpr char kLinkFont[] = "宋体,12,0,1";

// The program's own settings, beside the executable: the advert and find-password links. The
// colours come from another config.ini, the one in the skin folder.
std::string ProgramConfig() { return GetExeDir() + "config.ini"; }

QLineEdit* MakeEdit(QWidget* parent, const Rect& rect) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect.ToQRect());
    edit->setFrame(false);
    edit->setMaxLength(kEditLimit);
    edit->setFont(GetPointFont(kEditPointSize));
    return edit;
}

// The result is UTF-8, so its size counts bytes. Caret and selection positions must be taken from
// the edit's QString instead.
std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : CSkinWindow<QDialog>(LoginVariant(), parent),
      m_urlOpener([](const std::string& url) { return Platform::OpenWebUrl(url); }) {
    SetHoverInterval(kTipHoverMs);
}

CLoginDlg::~CLoginDlg() = default;

// The order matters towards the end: filling in the first remembered account runs OnAccountChange,
// which needs both edits and m_accounts, and sets the remember check if the check group is there.
// So these are made before any text is set.
void CLoginDlg::BuildControls(const std::string& skinFolder) {
    // One pixel more than the picture in both directions, centred on the screen while the
    // main window is hidden.
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    // After the resize above, because centring depends on the final size.
    CenterWindow(this, m_owner);
    ReadColours();
    // The main window shows the view 200 ms after start-up.
    m_advertView = new HtmlViewNoScroll(this);
    m_advertView->Create(this, kAdvertRect.left, kAdvertRect.top, kAdvertRect.Width(),
                         kAdvertRect.Height(), kAdvertId);
    m_advertView->hide();
    const std::string advert = AdvertLink();
    if (!advert.empty()) m_advertView->Navigate(advert);
    m_accountEdit = MakeEdit(this, kAccountRect);
    m_passwordEdit = MakeEdit(this, kPasswordRect);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    ApplyEditColours();
    // Typed changes; changes made here run the handlers themselves.
    connect(m_accountEdit, &QLineEdit::textEdited, this, [this] { OnAccountChange(); });
    connect(m_passwordEdit, &QLineEdit::textEdited, this, [this] { OnPasswordChange(); });
    // Lets eventFilter see a key before the edit handles it, so m_suppressCompletion is already
    // right when textEdited arrives.
    m_accountEdit->installEventFilter(this);
    m_findLink = TipTextItem{};
    m_findLink.text = "找回密码";
    m_findLink.font = GetFont(kLinkFont);
    m_findLink.colour = m_textColour;
    m_findLink.format = 0;
    m_findLink.rect = kFindLinkRect;
    m_findLink.link = IniReadString("login", "findlink", ProgramConfig());
    m_checkGroup = std::make_unique<CCheckGroup>();
    m_checkGroup->Init(this, this, skinFolder + "check.png", m_textColour, GetFont(kCheckFont));
    m_checkGroup->AddItem(kRememberCheck, "记住密码", kRememberRect, false, true);
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    m_userNameDlg = new CUserNameDlg(this, this);
    m_userNameDlg->BuildControls(skinFolder);
    m_accounts = std::make_unique<CAccountStore>(GetExeDir() + "set.lock");
    m_accounts->Load();
    // Unused slots have an empty account and get no line in the drop list.
    for (const RememberedAccount& slot : m_accounts->Accounts()) {
        if (!slot.account.empty()) m_userNameDlg->AddName(slot.account);
    }
    const RememberedAccount first = m_accounts->Slot(0);
    if (!first.account.empty()) SetAccountText(first.account);
    // Setting the mask clears m_storedDigest through OnPasswordChange. The digest is therefore
    // assigned last, two lines down; the other way round the window would show a mask with no
    // digest behind it.
    if (!first.passwordDigest.empty()) SetPasswordEditText(kMaskedPassword);
    m_currentAccount = first.account;
    m_storedDigest = first.passwordDigest;
}

// Parts that were not built are skipped by the null checks. Texts, the remembered accounts and a
// login under way are left as they are.
void CLoginDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // A picture is loaded only in place of an earlier one; if none was loaded at first, the plain
    // window colour stays.
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // the size stays
    ReadColours();
    ApplyEditColours();
    m_findLink.colour = m_textColour;
    if (m_checkGroup) m_checkGroup->SetSkin(skinFolder + "check.png", m_textColour);
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_userNameDlg) m_userNameDlg->ReloadSkin(skinFolder);
    // The link's key contains the skin's name, so a new skin can mean another page.
    if (m_advertView) m_advertView->Navigate(AdvertLink());
    update();
}

// Reads from m_skinFolder, so that must be set before the call. The new colours reach the edits
// only through ApplyEditColours, and the link and the check when the caller passes m_textColour
// on.
void CLoginDlg::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_textColour = IniReadColor("config", "textcolor", config);
    m_editTextColour = IniReadColor("config", "edittextcolor", config);
    m_editBackgroundColour = IniReadColor("config", "editbkgcolor", config);
}

void CLoginDlg::ApplyEditColours() {
    for (QLineEdit* edit : {m_accountEdit, m_passwordEdit}) {
        // Allows a call before the edits exist, as ReloadSkin may make.
        if (edit == nullptr) continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_editTextColour));
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

// Each skin has its own key in section "login": a skin named "blue" reads "advertlink_blue".
// Without an account owner the name is empty and the key is just "advertlink_".
std::string CLoginDlg::AdvertLink() const {
    const std::string skinName = m_account != nullptr ? m_account->SkinName() : std::string();
    return IniReadString("login", "advertlink_" + skinName, ProgramConfig());
}

void CLoginDlg::ShowAdvertView() {
    if (m_advertView) m_advertView->show();
}

// ---- the login ----

void CLoginDlg::SetState(LoginState state) {
    m_state = state;
    if (m_btnGroup) {
        // Both buttons stand at (340,233), so exactly one of them may be visible. The table in
        // kButtons starts with the login button shown, which matches the initial Idle state.
        m_btnGroup->ShowButton(kLoginBtn, state == LoginState::Idle);
        m_btnGroup->ShowButton(kLoggingInBtn, state == LoginState::LoggingIn);
    }
    update();
}

void CLoginDlg::ResetLoginButton() { SetState(LoginState::Idle); }

void CLoginDlg::Tell(const std::string& text) {
    if (m_account != nullptr) m_account->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, text);
}

void CLoginDlg::DoLogin() {
    // A login under way is not sent again, however it was asked for (button or Enter).
    if (m_btnGroup && m_btnGroup->GetButtonState(kLoginBtn) == BTN_DISABLED) return;
    // The state is the guard that counts for Enter, which reaches this method without a click on
    // the visible button.
    if (m_state == LoginState::LoggingIn) return;
    // Set before the checks below, so each early return has to go back to Idle; otherwise the
    // login button would stay hidden and later attempts would be ignored.
    SetState(LoginState::LoggingIn);
    const std::string account = m_accountEdit != nullptr ? TextOf(m_accountEdit) : std::string();
    if (account.empty()) {
        Tell("请输入帐号");
        SetState(LoginState::Idle);
        return;
    }
    m_currentAccount = account;
    // A digest kept from a remembered account or an earlier attempt is sent as it is.
    if (m_storedDigest.empty()) {
        const std::string password = TextOf(m_passwordEdit);
        if (password.empty()) {
            Tell("请输入密码");
            SetState(LoginState::Idle);
            return;
        }
        // Kept after the send, so another attempt with unchanged edits reuses it without hashing
        // again. Any change of either edit clears it.
        m_storedDigest = SaltedPasswordDigest(password);
    }
    const LoginCmdInfo info{m_currentAccount, m_storedDigest};
    // The state is not reset here: the owner ends LoggingIn by calling ResetLoginButton.
    SendToOwner(m_owner, WM_LOBBY_LOGIN, kLoginBtn, reinterpret_cast<LPARAM>(&info));
}

void CLoginDlg::SaveAccounts(const std::string& account, const std::string& passwordDigest) {
    if (!m_accounts) return;
    // A missing check group counts as "do not remember", so an empty digest is saved.
    const bool remember = m_checkGroup && m_checkGroup->IsChecked(kRememberCheck);
    m_accounts->Save(account, remember ? passwordDigest : std::string());
}

// ---- the edits ----

void CLoginDlg::SetAccountEditText(const std::string& text) {
    m_accountEdit->setText(QString::fromStdString(text));
    // setText() does not emit textEdited, so the handler is called by hand. Connecting textChanged
    // instead would run it twice for text set here.
    OnAccountChange();
}

// Has a side effect callers must allow for: m_storedDigest is empty afterwards, even if the text
// is the same as before.
void CLoginDlg::SetPasswordEditText(const std::string& text) {
    m_passwordEdit->setText(QString::fromStdString(text));
    OnPasswordChange();
}

void CLoginDlg::SetAccountText(const std::string& account) {
    if (m_accountEdit == nullptr) return;
    // Stays set after this call, until the next key press in the account edit decides again.
    m_suppressCompletion = true;
    SetAccountEditText(account);
}

void CLoginDlg::FillRemembered(const std::string& digest) {
    SetPasswordEditText(kMaskedPassword);
    m_storedDigest = digest;
}

// The digest stands for the text that was in the edit. If it outlived a change, DoLogin would send
// it instead of the newly typed password.
void CLoginDlg::OnPasswordChange() { m_storedDigest.clear(); }

// Starts from nothing, so a password never stays beside another account's name, and then refills
// from the remembered accounts. With m_suppressCompletion set it only looks for the exact name;
// without it, it may also lengthen the text in the edit. A slot below zero means no match, and the
// password then stays empty.
void CLoginDlg::OnAccountChange() {
    SetPasswordEditText("");
    m_storedDigest.clear();
    const std::string text = TextOf(m_accountEdit);
    // An emptied edit leaves the remember check as it was.
    if (text.empty()) return;
    if (m_suppressCompletion) {
        // Set or deleted text: an exact remembered match only.
        const int slot = m_accounts->FindWithDigest(text);
        if (slot >= 0) FillRemembered(m_accounts->Slot(slot).passwordDigest);
    } else {
        // Typed text: the first remembered account it begins.
        const int slot = m_accounts->FindPrefix(text);
        if (slot >= 0) {
            const RememberedAccount entry = m_accounts->Slot(slot);
            const int typedLength = static_cast<int>(m_accountEdit->text().size());
            // Taken before the text is replaced, because setText() moves the caret. With a
            // selection, its end counts as the typing position.
            const int caret = m_accountEdit->hasSelectedText() ? m_accountEdit->selectionEnd()
                                                               : m_accountEdit->cursorPosition();
            // The next call runs OnAccountChange again from within itself. The flag sends that
            // inner run down the exact-match branch, which ends the recursion after one level.
            m_suppressCompletion = true;
            SetAccountEditText(entry.account);
            if (!entry.passwordDigest.empty()) FillRemembered(entry.passwordDigest);
            const int length = static_cast<int>(m_accountEdit->text().size());
            if (caret >= typedLength) {
                // Selects the added part so that the next typed character replaces it. Typing "pl"
                // with "player1" remembered gives caret 2 and length 7: the five characters
                // "ayer1" are selected.
                m_accountEdit->setSelection(caret, length - caret);
            } else {
                // The caret was inside the typed text, so it goes back there and nothing is
                // selected; a selection would let the next key overwrite the rest of the name.
                m_accountEdit->deselect();
                m_accountEdit->setCursorPosition(caret);
            }
        }
    }
    UpdateRememberCheck();
}

// The setting is kept per account, in a file found from the name in the edit. Only the value 1
// turns the check on; an empty path or another value turns it off.
void CLoginDlg::UpdateRememberCheck() {
    if (!m_checkGroup) return;
    const std::string path = UserSetPath(GetExeDir(), TextOf(m_accountEdit));
    const bool remember = !path.empty() && IniReadInt("login", "remember", path) == 1;
    m_checkGroup->SetCheck(kRememberCheck, remember);
}

bool CLoginDlg::eventFilter(QObject* watched, QEvent* event) {
    // Typing completes, deleting does not.
    if (watched == m_accountEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without this, deleting the end of a completed name would complete it again at once. Any
        // other key, arrows included, allows completion again. A change that comes without a key
        // press, such as a paste from a mouse menu, uses the value left by the last one.
        m_suppressCompletion = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return CSkinWindow<QDialog>::eventFilter(watched, event);
}

void CLoginDlg::CaretToEndAndFocus() {
    m_accountEdit->deselect();
    m_accountEdit->setCursorPosition(static_cast<int>(m_accountEdit->text().size()));
    m_accountEdit->setFocus(Qt::OtherFocusReason);
}

// ---- the drop list ----

LRESULT CLoginDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_ACCOUNTLIST_NOTIFY || lParam == 0) return 0;
    // Copied before the handlers run, so they work on their own text and not on the sender's
    // buffer. The zero check above keeps a null pointer out of the string constructor.
    const std::string account = reinterpret_cast<const char*>(lParam);
    if (wParam == CUserNameDlg::kChosen) OnAccountChosen(account);
    if (wParam == CUserNameDlg::kDeleted) OnAccountDeleted(account);
    return 0;
}

// Setting the text already empties the password and clears the digest; the loop then restores both
// for the chosen account. One remembered without a digest leaves the password empty, so DoLogin
// asks for it.
void CLoginDlg::OnAccountChosen(const std::string& account) {
    m_suppressCompletion = true;
    SetAccountEditText(account);
    CaretToEndAndFocus();
    m_currentAccount = account;
    m_storedDigest.clear();
    for (const RememberedAccount& slot : m_accounts->Accounts()) {
        if (slot.account == account && !slot.passwordDigest.empty()) {
            FillRemembered(slot.passwordDigest);
        }
    }
}

void CLoginDlg::OnAccountDeleted(const std::string& account) {
    // Only an edit that shows the deleted account is emptied; this is what remains on screen when
    // no other account is left.
    if (TextOf(m_accountEdit) == account) {
        SetAccountText("");
        SetPasswordEditText("");
    }
    m_accounts->Remove(account);
    // Read after the removal, so it is the account now in first place. It replaces whatever the
    // edit holds.
    const RememberedAccount first = m_accounts->Slot(0);
    if (first.account.empty()) return;
    m_currentAccount = first.account;
    SetAccountText(first.account);
    CaretToEndAndFocus();
    if (!first.passwordDigest.empty()) {
        FillRemembered(first.passwordDigest);
    } else {
        m_storedDigest.clear();
    }
}

void CLoginDlg::OnDropListButton() {
    if (m_userNameDlg == nullptr) return;
    // The list hid itself because this very click took its focus: leave it closed.
    const int64_t sinceHidden = m_userNameDlg->NowMs() - m_userNameDlg->HideTimeMs();
    if (sinceHidden <= kDropListReopenMs) return;
    if (m_userNameDlg->isVisible()) {
        m_userNameDlg->hide();
        return;
    }
    // In screen coordinates: with the window at (100,100) the list opens at (243,324).
    m_userNameDlg->move(pos() + kDropListOffset);
    m_userNameDlg->show();
    m_userNameDlg->raise();
    m_userNameDlg->activateWindow();
}

// ---- buttons, mouse, paint ----

void CLoginDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
        case kRegisterBtn:
            SendToOwner(m_owner, WM_LOBBY_LOGIN, static_cast<WPARAM>(id), 0);
            break;
        case kLoginBtn:
            DoLogin();
            break;
        case kDropListBtn:
            OnDropListButton();
            break;
        default:  // 1003 does nothing
            break;
    }
}

// An empty link has no active area: no hand cursor and no reaction to a click, though its text is
// still drawn.
bool CLoginDlg::InFindLink(int x, int y) const {
    return !m_findLink.link.empty() && PtInRect(m_findLink.rect, x, y);
}

void CLoginDlg::HideTip() {
    if (g_TextTipDlg != nullptr && g_TextTipDlg->isVisible()) g_TextTipDlg->hide();
}

void CLoginDlg::OnMouseMove(int x, int y) {
    // The buttons, the leave request and the hover request.
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    if (!m_btnGroup || m_btnGroup->HitTest(x, y) == 0) HideTip();
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
    const Qt::CursorShape shape = InFindLink(x, y) ? Qt::PointingHandCursor : Qt::ArrowCursor;
    // Compared first, so the cursor is set only when its shape changes and not on every mouse
    // move.
    if (cursor().shape() != shape) setCursor(shape);
}

void CLoginDlg::OnMouseHover(int x, int y) {
    const int id = m_btnGroup ? m_btnGroup->HitTest(x, y) : 0;
    const bool tipShown = g_TextTipDlg != nullptr && g_TextTipDlg->isVisible();
    // While a tip is up, resting off the buttons or on the same button again changes nothing. With
    // no tip up, the same button may show its tip again.
    if ((id == 0 || id == m_lastHoverId) && tipShown) return;
    m_lastHoverId = id;
    if (id == kCloseBtn) ShowTextTip("关闭", this, x, y);
}

void CLoginDlg::OnMouseLeave() {
    CSkinWindow<QDialog>::OnMouseLeave();
    HideTip();
}

void CLoginDlg::OnLButtonDown(int x, int y) {
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
    // A press at y 30 still drags, one at y 31 does not. The check and the link lie far below the
    // band, so pressing them starts no drag.
    if (!onButton && y <= kDragBand) StartDrag();
}

void CLoginDlg::OnLButtonUp(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
    if (InFindLink(x, y)) OpenFindLink();
}

void CLoginDlg::OpenFindLink() {
    // The link comes from the downloaded configuration: it must never name a program or a file.
    if (!Platform::IsWebUrl(m_findLink.link)) {
        Log("CLoginDlg: a find-password link that is not a web address was not opened", LOG_WARN);
        return;
    }
    if (!m_urlOpener(m_findLink.link)) ShowLinkNotOpened(this, m_findLink.link);
}

void CLoginDlg::closeEvent(QCloseEvent* event) {
    // Keeps Qt from closing the window by itself; whether it goes is left to the owner, as with
    // the close button.
    event->ignore();
    OnBtnClick(kCloseBtn);
}

void CLoginDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    // A spontaneous hide, such as minimising, comes from the window system and keeps the page
    // loaded.
    if (!event->spontaneous() && m_advertView != nullptr) m_advertView->Release();
}

void CLoginDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());  // the window is one pixel wider than its picture
    // Drawn before the text, buttons and check, which would otherwise be covered. Without a
    // picture the fill above is the whole background.
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    DrawTextPlain(painter, m_findLink.font, m_findLink.rect, TextFlagsFromDt(m_findLink.format),
                  QString::fromStdString(m_findLink.text), m_findLink.colour);
    if (m_btnGroup) m_btnGroup->Draw(painter);
    if (m_checkGroup) m_checkGroup->Draw(painter);
}
