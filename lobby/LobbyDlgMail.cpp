// The main window's part of the mail page: its creator, its skin switch, its badge, and the
// seam through which the received mails reach it.
#include "data/MailBox.h"
#include "lobby/LobbyDlg.h"
#include "lobby/ToolButtons.h"
#include "service/MailWnd.h"
#include "skin/IBtnGroup.h"

namespace {}

void CLobbyDlg::CreateMailWnd() {
    m_mailWnd = new CMailWnd(this);
    m_mailWnd->setObjectName("mailwnd");
    m_mailWnd->SetOwner(static_cast<IServiceOwner*>(this));
    m_mailWnd->SetBadgeSink([this](int unread) { SetMailBadge(unread); });
    m_mailWnd->hide();
    m_mailWnd->BuildControls(m_skinFolder + "mail\\");
    m_mailWnd->move(226, 187);
    SetCentrePage(kMailPage, m_mailWnd);
}

void CLobbyDlg::ReloadMailSkin(const std::string& skinRoot) {
    if (m_mailWnd != nullptr) m_mailWnd->ReloadSkin(skinRoot + "mail\\");
}

IMailBox* CLobbyDlg::MailBox() const { return m_mailWnd; }

void CLobbyDlg::SetMailBadge(int unread) {
    if (m_btnGroup) m_btnGroup->SetButtonNumber(kBtnMail, unread);
}
