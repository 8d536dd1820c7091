// CLoginDlg: the first window the player sees. It takes an account and a password, completes
// account names from the five remembered accounts (CAccountStore over set.lock) while they are
// typed, offers them in a drop list (CUserNameDlg), and hands the account and the salted digest
// of the password to its owner, the main window, with WM_LOBBY_LOGIN. It talks to no server: the
// main window runs the login and calls back (ResetLoginButton, SaveAccounts, SetAccountText).
//
// WM_LOBBY_LOGIN is a direct call to the owner: 1001 quit (close button, Esc), 1002 log in with
// lParam a LoginCmdInfo* valid during the call, 1004 show the sign-up window. Notices go through
// the main window's message box (IAccountOwner), when there is one. User-interface thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/AccountStore.h"
#include "account/LoginCmdInfo.h"
#include "platform/WindowMessage.h"
#include "skin/ICheckGroup.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"

class CUserNameDlg;
class IAccountOwner;
class HtmlViewNoScroll;
class QLineEdit;

class CLoginDlg : public CSkinWindow<QDialog>,
                  public ICheckGroupCallback,
                  public Platform::IMsgReceiver {
  public:
    // Button ids.
    enum : int {
        kCloseBtn = 1001,
        kLoginBtn = 1002,
        kLoggingInBtn = 1003,  // shown in place of 1002 while a login is under way
        kRegisterBtn = 1004,
        kDropListBtn = 1005,
    };
    static constexpr int kRememberCheck = 500;
    static constexpr int kAdvertId = 1001;
    // A press above this line that hits no button drags the window.
    static constexpr int kDragBand = 30;
    // A drop-list button click this soon after the list hid itself leaves it closed.
    static constexpr int64_t kDropListReopenMs = 150;
    // The rest over a button after which its tip shows.
    static constexpr int kTipHoverMs = 200;
    static constexpr char kMaskedPassword[] = "******";

    enum class LoginState { Idle, LoggingIn };
    // Opens a web address in the browser; true when it was opened.
    using UrlOpener = std::function<bool(const std::string& url)>;

    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // The window that receives WM_LOBBY_LOGIN; set by the creator before BuildControls.
    void SetOwner(Platform::IMsgReceiver* owner) { m_owner = owner; }
    // The main window's services; null: the dialog tells and sends nothing through it.
    void SetAccountOwner(IAccountOwner* owner) { m_account = owner; }
    // Once, with "<skin root>login\": window, colours, advert view, edits, link, check, buttons,
    // drop list, and the remembered accounts of set.lock.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: images, colours, the drop list and the advert page again.
    void ReloadSkin(const std::string& skinFolder) override;

    // Puts account into the account edit without completing it (exact matches only).
    void SetAccountText(const std::string& account);
    // Files account first among the remembered accounts, with digest when the remember check is
    // on and without one otherwise; the drop list is not changed.
    void SaveAccounts(const std::string& account, const std::string& passwordDigest);
    // Back to idle: the login button shown, the logging-in button hidden.
    void ResetLoginButton();
    // The advert view, created hidden; the main window shows it 200 ms after start-up.
    void ShowAdvertView();

    // The button ids' actions.
    void OnBtnClick(int id) override;
    // The remember check is read when it is needed.
    void OnCheck(int /*id*/, bool /*checked*/) override {}
    // WM_ACCOUNTLIST_NOTIFY from the drop list.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    LoginState State() const { return m_state; }
    ICheckGroup* CheckGroup() const { return m_checkGroup.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    CUserNameDlg* UserNameDlg() const { return m_userNameDlg; }
    HtmlViewNoScroll* AdvertView() const { return m_advertView; }
    QLineEdit* AccountEdit() const { return m_accountEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    const CAccountStore& Accounts() const { return *m_accounts; }
    const std::string& CurrentAccount() const { return m_currentAccount; }
    bool HasStoredDigest() const { return !m_storedDigest.empty(); }
    const TipTextItem& FindLink() const { return m_findLink; }
    COLORREF TextColour() const { return m_textColour; }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

    // The browser for the find-password link (Platform::OpenWebUrl by default); it is given http
    // and https addresses only.
    void SetUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    void OnMouseHover(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The system's close is the dialog's cancel: the lobby quits (1001).
    void closeEvent(QCloseEvent* event) override;
    // Hidden by the lobby (the login accepted), the advert's page goes with its renderer; it
    // loads again when the window shows again.
    void hideEvent(QHideEvent* event) override;

  private:
    void DoLogin();
    void SetState(LoginState state);
    void Tell(const std::string& text);
    // Edit changes. Every change of an edit's text runs its handler once, whether typed or set
    // here, as the edits' change notices do.
    void OnAccountChange();
    void OnPasswordChange();
    void SetAccountEditText(const std::string& text);
    void SetPasswordEditText(const std::string& text);
    // "******" in the password edit, then the digest to send (in this order: the password edit's
    // change clears the stored digest).
    void FillRemembered(const std::string& digest);
    void CaretToEndAndFocus();
    void UpdateRememberCheck();
    void OnAccountChosen(const std::string& account);
    void OnAccountDeleted(const std::string& account);
    void OnDropListButton();
    void ReadColours();
    void ApplyEditColours();
    std::string AdvertLink() const;
    bool InFindLink(int x, int y) const;
    void OpenFindLink();
    void HideTip();

    Platform::IMsgReceiver* m_owner = nullptr;
    IAccountOwner* m_account = nullptr;
    UrlOpener m_urlOpener;
    COLORREF m_textColour = 0;
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
    // Children of this window (Qt deletes them with it).
    HtmlViewNoScroll* m_advertView = nullptr;
    QLineEdit* m_accountEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    CUserNameDlg* m_userNameDlg = nullptr;
    TipTextItem m_findLink;
    std::unique_ptr<CAccountStore> m_accounts;
    std::string m_currentAccount;
    std::string m_storedDigest;
    LoginState m_state = LoginState::Idle;
    bool m_suppressCompletion = false;
    int m_lastHoverId = 0;
};
