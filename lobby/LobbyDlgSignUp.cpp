// CLobbyDlg: the login window's commands, the sign-up window and the skin chooser (their
// creators, what the main window does for them, the answer to the chooser's download question).
#include "account/LoginCmdInfo.h"
#include "account/LoginDlg.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "lobby/LobbyDlg.h"
#include "skin/Msgbox.h"
#include "skin/PopupOwner.h"

// Handles what the login window asks for and what the sign-up window and skin chooser hand back.
// Both windows are built from their own folder of the current skin, with the main window as owner.
// A login command either queues the quit, starts the authentication or opens the sign-up window,
// whose finished account name then goes back into the login window.
void CLobbyDlg::CreateRegisterDlg() {
    m_registerDlg = std::make_unique<CRegisterDlg>(this);
    m_registerDlg->SetOwner(this);
    m_registerDlg->SetAccountOwner(this);
    m_registerDlg->BuildControls(m_skinFolder + "register\\");
}

void CLobbyDlg::CreateSwitchDlg() {
    m_switchDlg = std::make_unique<CSwitchDlg>(this);
    m_switchDlg->SetOwner(this);
    m_switchDlg->SetAccountOwner(this);
    m_switchDlg->BuildControls(m_skinFolder + "switch\\");
    m_switchDlg->SelectSkinByName(m_skinName);
}

LRESULT CLobbyDlg::OnLoginCmd(WPARAM command, LPARAM lParam) {
    switch (command) {
        case CLoginDlg::kCloseBtn:
            // Posted, so this handler returns before the quit is handled.
            Platform::PostMsg(this, WM_LOBBY_QUIT, 0, static_cast<LPARAM>(0));
            break;
        case CLoginDlg::kLoginBtn:
            // For this command lParam carries a LoginCmdInfo pointer; zero means there is nothing
            // to log in with.
            if (lParam != 0) {
                const auto* info = reinterpret_cast<const LoginCmdInfo*>(lParam);
                // LoadUserSet later finds the user's settings file by this account.
                m_self.account = info->account;
                m_self.digest = info->passwordDigest;
                RequestAuthLogin(info->account, info->passwordDigest);
            }
            break;
        case CLoginDlg::kRegisterBtn:
            if (m_registerDlg) {
                CenterWindow(m_registerDlg.get(), m_loginDlg.get());
                m_registerDlg->show();
                m_registerDlg->raise();
                m_registerDlg->activateWindow();
            }
            break;
        default:
            break;
    }
    return 0;
}

void CLobbyDlg::OnRegisterDone() {
    if (!m_registerDlg || !m_loginDlg || m_loginDlg->AccountEdit() == nullptr) return;
    m_registerDlg->ResetAndHide();
    // Read after the reset, so ResetAndHide has to keep the registered account.
    m_loginDlg->SetAccountText(m_registerDlg->RegisteredAccount());
}

void CLobbyDlg::OnSkinDownloadAnswer(int button, const std::string& name) {
    if (button == CMsgbox::kOk) {
        // Sent rather than posted, because the pointer is good only as long as name lives.
        Platform::SendMsg(this, WM_LOBBY_UPDATEPACKAGE, reinterpret_cast<WPARAM>(name.c_str()), 0);
        return;
    }
    // Any other answer puts the chooser's mark back on the skin in use.
    if (m_switchDlg) m_switchDlg->SelectSkinByName(m_skinName);
}
