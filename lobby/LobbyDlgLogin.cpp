// The receiving half of a login: the authentication answer and the session it opens, the lobby
// and sign-up login results, and the failure count they share with the logins that could not be
// sent.
#include <cstring>

#include "account/LoginDlg.h"
#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "lobby/ResultTexts.h"
#include "lobby/ToolButtons.h"
#include "net/LobbyNet.h"
#include "net/MsgSenders.h"
#include "net/Pool.h"
#include "room/RoomRightWnd.h"
#include "skin/BtnGoup.h"
#include "skin/MsgBoxCodes.h"

namespace {

constexpr int kFullDataMask = 0x1043B;
// The box a login's failure is told in: one on the screen, whatever the number of failures.
constexpr int kLoginFailureSlot = 1;

}  // namespace

void CLobbyDlg::ShowLoginFailure(MsgBoxCode code, int face, const std::string& text) {
    m_msgBoxTarget->ShowSlotMsgBox(kLoginFailureSlot, code, face, MsgBoxButtons::Ok, text);
}

void CLobbyDlg::TellLoginFailure(const std::string& text, int noticeFace) {
    if (m_authFailures >= 3) {
        ShowLoginFailure(MsgBoxCode::Quit, 1, "登录失败，请稍后再试");
    } else {
        ShowLoginFailure(MsgBoxCode::Notice, noticeFace, text);
    }
}

void CLobbyDlg::OnMSGAUTHLOGINRE(const AuthLoginResult& r) {
    if (r.result == 0) {
        // An earlier failure's box would quit the session it is left to answer.
        m_msgBoxTarget->CloseSlotMsgBox(kLoginFailureSlot);
        CPool* registry = m_net ? m_net->Registry() : nullptr;
        if (registry != nullptr) m_self.areaId = registry->AreaId();
        m_self.userNumber = r.userNumber;
        std::memcpy(m_self.token.data(), r.token, m_self.token.size());
        // The room side panel's player list pins the own row; the table field takes the own
        // id with the rooms.
        if (m_roomRightWnd) m_roomRightWnd->SetOwnId(m_self.UserId());
        // The lobby server's answer is awaited afresh.
        AwaitLoginAnswer();
        ConnectLobbySvr();
        if (m_loginDlg) m_loginDlg->SaveAccounts(m_self.account, m_self.digest);
        LogFormat(LOG_INFO, "登录成功 username = %s, uid = %d", m_self.account.c_str(),
                  m_self.userNumber);
        return;
    }
    ResetLoginButton();
    ++m_authFailures;
    const std::string text = CResultTexts::AuthFailureText(r.result, r.text.Str());
    TellLoginFailure(text, 0);
    LogFormat(LOG_DEBUG, "%s reason = %d", text.c_str(), r.result);
}

void CLobbyDlg::OnLobbyLoginResult(const ResultInfo& r) {
    if (r.result == 0) {
        m_timers.KillTimer(IDT_LOBBY_LOGINWAIT);
        ConnectSignUpSvr();
        RequestPlayerData(kFullDataMask, 0);
        if (m_btnGroup) m_btnGroup->SetButtonState(kBtnRefresh, BTN_DISABLED);
        m_timers.SetTimer(IDT_LOBBY_REFRESHCOOLDOWN, m_refreshCooldownMs);
        return;
    }
    HideWait();
    ResetLoginButton();
    ++m_authFailures;
    const std::string text = CResultTexts::LobbyFailureText(r.result, r.text.Str());
    TellLoginFailure(text, 1);
    LogFormat(LOG_DEBUG, "%s reason = %d", text.c_str(), r.result);
}

void CLobbyDlg::OnSignUpLoginResult(const ResultInfo& r) {
    HideWait();
    if (r.result == 0) {
        Log("报名服务认证成功", LOG_INFO);
        return;
    }
    Log("报名服务认证失败", LOG_INFO);
    const std::string text = CResultTexts::LobbyFailureText(r.result, r.text.Str());
    ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
    LogFormat(LOG_DEBUG, "%s reason = %d", text.c_str(), r.result);
}

void CLobbyDlg::OnMSGREQNETTYPE() {
    CPool* registry = m_net ? m_net->Registry() : nullptr;
    std::shared_ptr<CSignUpClient> signUp = registry ? registry->GetSignUpClient() : nullptr;
    if (!signUp) return;
    SendResNetType(signUp.get(), NetTypeInfo{});
    // The sign-up server asks this before it takes the login; the login goes again.
    RequestSignUpLogin();
}

void CLobbyDlg::OnMSGSYSSYNC(int32_t /*serverTime*/) {}

int CLobbyDlg::AnswerTimeoutMs() const {
    return m_netOptions ? m_netOptions->answerTimeoutMs : NetOptions{}.answerTimeoutMs;
}

void CLobbyDlg::AwaitLoginAnswer() { m_timers.SetTimer(IDT_LOBBY_LOGINWAIT, AnswerTimeoutMs()); }

void CLobbyDlg::OnLoginTimeout() {
    m_timers.KillTimer(IDT_LOBBY_LOGINWAIT);
    Log("CLobbyDlg::OnLoginTimeout no answer to the login", LOG_WARN);
    // A late answer must not log in behind the player's back.
    if (m_net) m_net->AbandonLogin();
    HideWait();
    LoginUnreachable();
}
