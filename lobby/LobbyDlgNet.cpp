// The main window's side of the network: CLobbyNet made at start-up, its window messages, what
// it asks of the windows (INetOwner), and the restart of the lobby.
#include <QTimer>

#include "account/LoginDlg.h"
#include "base/LogThread.h"
#include "data/MailBox.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "net/LobbyNet.h"
#include "net/NetMsgDispatcher.h"
#include "platform/Process.h"
#include "skin/MsgBoxCodes.h"
#include "skin/PopupOwner.h"
#include "skin/WaitDlg.h"
#include "util/Path.h"

namespace {

constexpr int kWaitSeconds = 5;

// The program with no argument and no shell, in a session of its own, with none of this
// process's descriptors and the environment the lobby was started with.
bool StartProgram(const std::string& program) {
    Platform::CProcess lobby;
    if (!lobby.Start(program, {})) return false;
    LogFormat(LOG_INFO, "CLobbyDlg::RestartLobby started %s, process %d", program.c_str(),
              lobby.Pid());
    return true;
}

}  // namespace

void CLobbyDlg::SetNetOptions(const NetOptions& options) {
    m_netOptions = std::make_unique<NetOptions>(options);
}

void CLobbyDlg::InitNet() {
    if (m_net) return;
    NetOptions options = m_netOptions ? *m_netOptions : NetOptions{};
    options.resolve = HostResolverInUse();
    m_net = std::make_unique<CLobbyNet>(*this, this, std::move(options));
    m_dispatcher = std::make_unique<CNetMsgDispatcher>(*this);
    CLobbyNet* net = m_net.get();
    m_dispatcher->SetSourceCheck(
        [net](const NetMsgHeader& header) { return net->IsCurrentSource(header); });
    m_net->InitNet(GetExeDir() + "config.ini");
}

void CLobbyDlg::ConnectAuthSvr() {
    if (m_net) m_net->ConnectAuthSvr(GetExeDir() + "svr.ini");
}

void CLobbyDlg::ConnectLobbySvr() {
    if (m_net) m_net->ConnectLobbySvr(GetExeDir() + "svr.ini");
}

void CLobbyDlg::ConnectSignUpSvr() {
    // The main screen: the skin's background size plus one, at (0, 0), then centred. The login
    // window and the mail store follow with their windows.
    const QSize size = m_background ? m_background.size() + QSize(1, 1) : QSize(1024, 738);
    setGeometry(0, 0, size.width(), size.height());
    CenterWindow(this, nullptr);
    if (m_loginDlg) m_loginDlg->hide();
    if (MailBox() != nullptr) MailBox()->LoadMailStore(m_self.account);
    FillGameClassPage();
    if (m_net) m_net->ConnectSignUpSvr(GetExeDir() + "svr.ini");
    m_timers.SetTimer(IDT_LOBBY_PLAYERDATA, 120000);
    m_timers.SetTimer(IDT_LOBBY_PLAYERDATA2, 1200000);
    StartOnlineTime();
}

void CLobbyDlg::ConnectGameSvr(int roomId, bool again) {
    // The catalogue has resolved the room server's address.
    const RoomInfo room = GetRoomInfo(roomId);
    if (!m_net) return;
    if (!again) {
        // An entry whose answer never comes is told, not left to the wait window's end.
        const int attempt = Rooms().BeginEntry(roomId);
        QTimer::singleShot(AnswerTimeoutMs(), this,
                           [this, roomId, attempt] { Rooms().EntryTimedOut(roomId, attempt); });
    }
    m_net->ConnectGameSvr(roomId, room.roomsvrip, room.roomsvrport, again);
}

LRESULT CLobbyDlg::OnMsg(WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NetMsgHeader*>(wParam);
    if (header == nullptr || !m_dispatcher) return 0;
    return m_dispatcher->OnMsg(*header, reinterpret_cast<const void*>(lParam));
}

LRESULT CLobbyDlg::OnLinkState(WPARAM wParam, LPARAM lParam) {
    const auto* info = reinterpret_cast<const LinkStateInfo*>(lParam);
    // No sign-up answer comes over a lost link.
    if (info != nullptr && static_cast<int>(wParam) == kSignUpClient && info->state == 0) {
        EndAllMatchIO();
    }
    if (info != nullptr && m_net) m_net->OnLinkState(static_cast<int>(wParam), *info);
    return 0;
}

void CLobbyDlg::RestartLobby() {
    CLobbyApp& app = CLobbyApp::Instance();
    const bool held = app.HoldsInstanceLock();
    app.CloseInstanceLock();
    // The program's own file: the program directory (LOBBY_HOME) need not hold it. A file
    // replaced while the lobby ran (an upgrade, a new build) is started as it is now.
    const std::string program =
        m_restartProgram.empty() ? Platform::RunningProgramFile() : m_restartProgram;
    const bool started = m_programStarter ? m_programStarter(program) : StartProgram(program);
    if (started) {
        Platform::PostMsg(this, WM_LOBBY_QUIT, 0, static_cast<LPARAM>(0));
        return;
    }
    // No other lobby comes: this one stays, as it was, and says so.
    LogFormat(LOG_ERROR, "CLobbyDlg::RestartLobby cannot start %s", program.c_str());
    if (held) app.ReacquireInstanceLock();
    ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "切换帐号失败，请重新启动大厅");
}

void CLobbyDlg::ShowNetNotice(int face, const std::string& text) {
    ShowMsgBox(MsgBoxCode::Notice, face, MsgBoxButtons::Ok, text);
}

void CLobbyDlg::ShowWait(const std::string& text) {
    if (theWaitDlg == nullptr || theWaitDlg->isVisible()) return;
    CenterWindow(theWaitDlg, this);
    theWaitDlg->ShowWaitDlg(text, kWaitSeconds);
}

void CLobbyDlg::HideWait() {
    if (theWaitDlg != nullptr) theWaitDlg->Hide();
}

void CLobbyDlg::ResetLoginButton() {
    // The login is over: answered or told.
    m_timers.KillTimer(IDT_LOBBY_LOGINWAIT);
    if (m_loginDlg) m_loginDlg->ResetLoginButton();
}

void CLobbyDlg::OnServerLinkUp(int kind, int roomId) {
    if (kind == kLobbyClient) RequestLobbyLogin();
    if (kind == kSignUpClient) RequestSignUpLogin();
    if (kind == kGameClient) RequestLoginGS(roomId);
}

void CLobbyDlg::OnGameConnectFailed(int roomId) { Rooms().EndEntry(roomId); }

bool CLobbyDlg::IsMatchRoom(int roomId) { return GetRoomInfo(roomId).roomtype == 0; }

void CLobbyDlg::LeaveRoom(int roomId) {
    Platform::PostMsg(this, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId),
                      static_cast<LPARAM>(1));
}
