// CLobbyDlg: the tool buttons. CreateButtons builds the group once; OnBtnClick turns a click
// (or a message-box answer pressing a button by id) into a question, a page, a window, a web
// page or a request. Every window it reaches is checked first; a missing one does nothing.
#include "account/SwitchDlg.h"
#include "lobby/LobbyDlg.h"
#include "lobby/ToolButtons.h"
#include "protocol/PlayerStatus.h"
#include "room/RoomWnd.h"
#include "room/RoomWndEx.h"
#include "skin/BtnGoup.h"
#include "skin/MsgBoxCodes.h"
#include "skin/Msgbox.h"
#include "skin/PopupOwner.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

constexpr int kMatchClassId = 2000;
constexpr int kRefreshMask = 0x1043B;
// Shown when LeaveConfirmText gives an empty text while IsPlayerBusy holds; a text from
// LeaveConfirmText takes its place.
constexpr char kBusyLeaveText[] = "您正在游戏，确定离开？\n离开游戏可能承担较多损失";

}  // namespace

// The group is filled as a local and moved into m_btnGroup last, so the member stays null until
// every button of the table is in. ReloadButtonImages and Refresh test for that null. Folder and
// file name are joined as they stand, so the folder has to bring its own closing separator.
void CLobbyDlg::CreateButtons() {
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    for (const ToolButtonDef& button : kToolButtons) {
        const std::string strip = m_skinFolder + button.strip;
        if (button.badge != nullptr) {
            group->AddBadgeButton(button.id, strip, m_skinFolder + button.badge, button.x, button.y,
                                  button.badgeDx, button.badgeDy, true, BTN_NORMAL, 0);
        } else {
            group->AddButton(button.id, strip, button.x, button.y, true, BTN_NORMAL);
        }
    }
    m_btnGroup = std::move(group);
}

// Swaps images by button id and passes no positions or states. The badge test has to match the one
// in CreateButtons, since a button made with a badge needs both of its images replaced. The folder
// comes from the argument, not from m_skinFolder.
void CLobbyDlg::ReloadButtonImages(const std::string& skinFolder) {
    if (!m_btnGroup) return;
    for (const ToolButtonDef& button : kToolButtons) {
        if (button.badge != nullptr) {
            m_btnGroup->SetButtonImages(button.id, skinFolder + button.strip,
                                        skinFolder + button.badge);
        } else {
            m_btnGroup->SetButtonImage(button.id, skinFolder + button.strip);
        }
    }
}

void CLobbyDlg::OpenMainLink(const char* key) {
    OpenLink(IniReadString("main", key, GetExeDir() + "config.ini"));
}

void CLobbyDlg::ShowCentrePage(int which) {
    if (QWidget* page = CentrePage(which)) ShowPage(page);
}

// Goes through the room list page's own click handler, so leaving from here takes the same path as
// its back button.
void CLobbyDlg::PressRoomListBack() {
    if (m_roomWnd != nullptr && m_roomWnd->RoomListPage() != nullptr) {
        m_roomWnd->RoomListPage()->OnBtnClick(CRoomWndEx::kBack);
    }
}

void CLobbyDlg::ShowMatchRoomList() {
    if (m_roomWnd != nullptr) {
        Platform::PostMsg(m_roomWnd, WM_SHOWROOMLIST, static_cast<WPARAM>(kMatchClassId),
                          LPARAM{0});
    }
}

// askCode does two jobs: it picks the destination and it is the code of the question box, so the
// answer still tells hall from matches. The room page is shown first, even when the leave then
// waits for an answer or does not happen.
void CLobbyDlg::LeaveToHall(MsgBoxCode askCode) {
    if (m_roomWnd != nullptr) ShowPage(m_roomWnd);
    const bool toMatches = askCode == MsgBoxCode::LeaveToMatches;
    const int roomId = GetCurRoomId();
    // With no room to leave, nothing is asked and no leave is posted; only the list changes.
    if (roomId == 0 || !IsInRoom()) {
        if (toMatches) {
            ShowMatchRoomList();
        } else {
            PressRoomListBack();
        }
        return;
    }
    const RoomPlayerInfo self = GetRoomPlayer(roomId, m_self.UserId());
    // Three outcomes: no value means no leave is started, though the match list still opens if it
    // was wanted; a non-empty text is put as the question; an empty text goes on to the busy
    // check. For example, an empty text and an idle player reach the posted leave without any
    // question.
    const std::optional<std::string> leaveText = LeaveConfirmText(roomId);
    if (!leaveText) {
        if (toMatches) ShowMatchRoomList();
        return;
    }
    // Both questions return without leaving and carry roomId, which ties the answer to the room it
    // was asked about.
    if (!leaveText->empty()) {
        ShowMsgBox(askCode, 0, MsgBoxButtons::OkCancel, *leaveText, roomId);
        return;
    }
    if (IsPlayerBusy(self)) {
        ShowMsgBox(askCode, 0, MsgBoxButtons::OkCancel, kBusyLeaveText, roomId);
        return;
    }
    Platform::PostMsg(this, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId), LPARAM{2});
    // Back comes before the match list, so the list asked for last is the matches and not the one
    // that back leads to.
    PressRoomListBack();
    if (toMatches) ShowMatchRoomList();
}

// The button is disabled as soon as the request is made, and the timer runs for the cooldown that
// DownloadConfig stored.
void CLobbyDlg::Refresh() {
    RequestPlayerData(kRefreshMask, 1);
    if (m_btnGroup) m_btnGroup->SetButtonState(kBtnRefresh, BTN_DISABLED);
    m_timers.SetTimer(IDT_LOBBY_REFRESHCOOLDOWN, m_refreshCooldownMs);
}

// CompleteStartup runs ahead of the switch for every id, including those that match no case.
void CLobbyDlg::OnBtnClick(int id) {
    CompleteStartup();
    switch (id) {
        case kBtnClose:
            ShowMsgBox(MsgBoxCode::Quit, 0, MsgBoxButtons::QuitChangeCancel,
                       "再玩会，会有更多惊喜哦^_^");
            break;
        case kBtnMinimize:
            showMinimized();
            break;
        case kBtnLock:
            ShowMsgBox(MsgBoxCode::LockMachine, 0, MsgBoxButtons::OkCancel,
                       "确定帐号与本机锁定？\n(锁定后帐号只能在本机登陆)");
            break;
        case kBtnUnlock:
            ShowMsgBox(MsgBoxCode::UnlockMachine, 0, MsgBoxButtons::OkCancel,
                       "确定帐号与本机解锁？\n(解锁后帐号可在任何机器上登陆)");
            break;
        case kBtnSwitchSkin:
            // Placed before it is shown, so it does not appear at its old spot first; raise brings
            // it forward when it was already open.
            if (m_switchDlg) {
                PlacePopup(m_switchDlg.get(), this);
                m_switchDlg->show();
                m_switchDlg->raise();
            }
            break;
        case kBtnSettings:
            ShowCentrePage(kSetPage);
            break;
        case kBtnFeedback:
            OpenMainLink("feedbacklink");
            break;
        case kBtnMainWeb:
            OpenMainLink("mainlink");
            break;
        case kBtnService:
            OpenMainLink("servicelink");
            break;
        case kBtnHall:
            LeaveToHall(MsgBoxCode::LeaveToHall);
            break;
        case kBtnMatches:
            LeaveToHall(MsgBoxCode::LeaveToMatches);
            break;
        case kBtnBank:
            ShowCentrePage(kBankPage);
            break;
        case kBtnShop:
            ShowShopDlg();
            break;
        // One handler serves the three ids, and the id is passed on so that it can tell them
        // apart.
        case kBtnRecharge:
        case kBtnGetLow:
        case kBtnQuickRecharge:
            OnRechargeBtn(id);
            break;
        case kBtnMail:
            ShowCentrePage(kMailPage);
            break;
        case kBtnBag:
            ShowBagDlg();
            break;
        case kBtnPlayerData:
            ShowCentrePage(kPlayerDataPage);
            break;
        case kBtnRefresh:
            Refresh();
            break;
        case kBtnHelp:
            OpenMainLink("helplink");
            break;
        case kBtnGameDes:
            OpenMainLink("gamedeslink");
            break;
        case kBtnTask:
            ShowTaskDlg();
            break;
        case kBtnActivity:
            // Both the configured switch and the window are needed. With m_openBigWheel at 1 but
            // no window, the click still opens the activity page.
            if (m_openBigWheel != 0 && m_bigWheelDlg != nullptr) {
                ShowBigWheelDlg();
            } else {
                OpenMainLink("activitylink");
            }
            break;
        default:
            break;
    }
}
