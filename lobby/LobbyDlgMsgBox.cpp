// CLobbyDlg: the answers of the message boxes, the quit, and the skin packages through the
// updater. A box is modeless, so its answer may come long after the question: every action
// looks up the room and the windows again and does nothing when they are gone.
#include <cctype>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "data/IniWriter.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/ToolButtons.h"
#include "protocol/PlayerStatus.h"
#include "room/InputDlg.h"
#include "room/PsdDlg.h"
#include "service/RechargeRules.h"
#include "skin/MsgBoxCodes.h"
#include "skin/Msgbox.h"
#include "update/IRefreshkitProxy.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

constexpr char kBuiltInSkin[] = "resource";
constexpr char kSkinPackageName[] = "皮肤包";

bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CLobbyDlg::PostLeaveRoom(int roomId) {
    Platform::PostMsg(this, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId), LPARAM{3});
}

void CLobbyDlg::AnswerLowGold(int button) {
    switch (button) {
        case CMsgbox::kRecharge:
            OnBtnClick(kBtnRecharge);
            break;
        case CMsgbox::kGetLow:
            OnBtnClick(kBtnGetLow);
            break;
        case CMsgbox::kOk:
            if (m_bankWnd) m_bankWnd->OnBtnClick(CBankWnd::kTakeOutBtn);
            OnBtnClick(kBtnBank);
            break;
        default:
            break;
    }
}

void CLobbyDlg::AnswerInvite(int table) {
    const IRoomSidePanel* panel = Rooms().Views().sidePanel;
    const int roomId = panel != nullptr ? panel->RoomId() : 0;
    const RoomPlayerInfo self = GetRoomPlayer(roomId, m_self.UserId());
    if (self.game.tableIndex == table) return;
    if (IsPlayerBusy(self)) {
        ShowMsgBox(MsgBoxCode::Notice, 2, MsgBoxButtons::Ok, "您正在游戏中，不能接受邀请");
        return;
    }
    RequestAcceptInvite(roomId, table);
}

void CLobbyDlg::StandUpAnswer(int roomId) {
    if (GetRoomInfo(roomId).roomtype != 2) {
        PostLeaveRoom(roomId);
        return;
    }
    RequestChangeSeat(roomId, -1, -1, false, false, std::string());
    // Told now, whether or not the server's seat change ever comes; the window hides with it,
    // so that the seat change does not tell it again.
    if (IGameView* view = GetGameDlg(roomId)) view->UserLeftTable(m_self.UserId());
}

void CLobbyDlg::OnMsgBoxResult(int button, const MsgboxContext& context) {
    const int room = context.param;
    const bool ok = button == CMsgbox::kOk;
    switch (context.code) {
        case MsgBoxCode::Quit:
            if (ok || button == CMsgbox::kQuitLobby) {
                Platform::PostMsg(this, WM_LOBBY_QUIT, 0, LPARAM{0});
            } else if (button == CMsgbox::kChangeAcct) {
                RestartLobby();
            }
            break;
        case MsgBoxCode::StandUp:
            if (ok) StandUpAnswer(room);
            break;
        case MsgBoxCode::LeaveRoom:
            if (ok) PostLeaveRoom(room);
            break;
        case MsgBoxCode::LockMachine:
        case MsgBoxCode::UnlockMachine:
            if (ok) RequestLockMachine(context.code == MsgBoxCode::LockMachine);
            break;
        case MsgBoxCode::LeaveToHall:
        case MsgBoxCode::LeaveToMatches:
            if (!ok) break;
            PostLeaveRoom(room);
            PressRoomListBack();
            if (context.code == MsgBoxCode::LeaveToMatches) ShowMatchRoomList();
            break;
        case MsgBoxCode::LeaveTable:
            OnLeaveTableAnswer(button, room);
            break;
        case MsgBoxCode::Invite:
            if (ok) AnswerInvite(room);
            break;
        case MsgBoxCode::LowGold:
            AnswerLowGold(button);
            break;
        case MsgBoxCode::RoomLowGold:
            PostLeaveRoom(room);
            AnswerLowGold(button);
            break;
        case MsgBoxCode::SetSafePassword:
            // The set-password page alone: the bank page would ask this question again.
            if (m_bankWnd) m_bankWnd->OnBtnClick(CBankWnd::kSetPsdBtn);
            break;
        case MsgBoxCode::GoldOverLimit:
            if (m_bankWnd) m_bankWnd->OnBtnClick(CBankWnd::kStorageBtn);
            OnBtnClick(kBtnBank);
            break;
        case MsgBoxCode::Buy:
            if (button != CMsgbox::kBuy) break;
            OnBtnClick(kBtnShop);
            setFocus(Qt::OtherFocusReason);
            break;
        case MsgBoxCode::SafetyReminder:
            if (ok) {
                const std::string base =
                    IniReadString("playerdata", "usersafe", GetExeDir() + "config.ini");
                OpenLink(base + "?username=" + RechargeRules::PercentEncode(m_self.account));
            }
            break;
        case MsgBoxCode::SkinDownload:
            OnSkinDownloadAnswer(button, context.extra);
            break;
        default:  // MsgBoxCode::Notice and unknown codes
            break;
    }
}

void CLobbyDlg::OnQuit() {
    if (m_loginDlg) m_loginDlg->hide();
    for (int i = 0; i < m_msgboxPool->Count(); ++i) m_msgboxPool->Box(i)->hide();
    if (m_registerDlg) m_registerDlg->hide();
    if (m_psdDlg != nullptr) m_psdDlg->hide();
    if (m_inputDlg != nullptr) m_inputDlg->hide();
    hide();
    CLobbyApp::ExitProcess(0);
}

void CLobbyDlg::RestorePreviousRespath() {
    WriteIniEntries(GetExeDir() + "set.lock", {{"lobby", "respath", m_previousRespath}});
}

void CLobbyDlg::EndPendingPackage() {
    if (!m_packagePending) return;
    m_packagePending = false;
    if (m_loginDlg) m_loginDlg->show();
}

void CLobbyDlg::ApplyPackage(const std::string& name) {
    WriteIniEntries(GetExeDir() + "set.lock", {{"lobby", "respath", name + "\\"}});
    ApplySkin();
}

void CLobbyDlg::OnUpdatePackage(const std::string& name) {
    // The new respath waits for the package: written before it exists, a package that never
    // came (an updater that ends, a lobby that is closed meanwhile) would leave the next start
    // on a folder with no skin in it.
    const std::string setLock = GetExeDir() + "set.lock";
    m_previousRespath = IniReadString("lobby", "respath", setLock);
    WriteIniEntries(setLock, {{"lobby", "temppath", ""}});
    if (!m_proxy || name == kBuiltInSkin) {
        m_requestedPackage.clear();
        ApplyPackage(name);
        EndPendingPackage();
        return;
    }
    m_requestedPackage = name;
    const int result = m_proxy->RequestModuleUpdate(kSkinPackageName, name, 0);
    const char* failure = nullptr;
    switch (result) {
        case 0:
            return;
        case 2:
            m_requestedPackage.clear();
            ApplyPackage(name);
            EndPendingPackage();
            return;
        case 1:
            failure = "无法连接更新服务器";
            break;
        case 4:
            failure = "同时更新任务数满";
            break;
        case 5:
            failure = "无法开启自动更新进程";
            break;
        default:
            return;
    }
    m_requestedPackage.clear();
    ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, failure);
    RestorePreviousRespath();
    if (m_switchDlg) m_switchDlg->SelectSkinByName(m_skinName);
    EndPendingPackage();
}

void CLobbyDlg::OnModulesUpdated(const std::vector<UpdateModuleResult>& results) {
    CompleteStartup();  // the updater's answers reach the room pages and the skin chooser
    if (m_proxy && m_proxy->GetPendingModuleCount() == 0) m_proxy->CancelAll();
    if (results.empty()) return;
    const UpdateModuleResult& first = results.front();
    // Only the package this window asked for is a skin; a game module may share its name.
    if (!m_requestedPackage.empty() && SameKey(first.key, m_requestedPackage)) {
        const std::string package = std::move(m_requestedPackage);
        m_requestedPackage.clear();
        if (first.result == 0) {
            ApplyPackage(package);
        } else {
            RestorePreviousRespath();
            ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "皮肤包更新失败，请重新再试");
        }
        EndPendingPackage();
        return;
    }
    if (first.result == 0) {
        ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok,
                   first.name + "更新完成\n请重新进入房间");
    } else {
        ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, first.name + "更新失败\n请重新再试");
    }
}
