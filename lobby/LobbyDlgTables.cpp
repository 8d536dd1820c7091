// The main window's side of the table view: the table password prompt, the quick-join request,
// and the leave question of a room's game window.
#include "lobby/GameDlgView.h"
#include "lobby/LobbyDlg.h"
#include "lobby/RoomState.h"
#include "net/LobbyNet.h"
#include "net/MsgSenders.h"
#include "net/Pool.h"
#include "room/GameDlg.h"
#include "room/PsdDlg.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"

namespace {

std::shared_ptr<CGameClient> GameClientOf(CLobbyNet* net, int roomId) {
    CPool* registry = net != nullptr ? net->Registry() : nullptr;
    return registry != nullptr ? registry->GetGameClient(roomId) : nullptr;
}

}  // namespace

void CLobbyDlg::CreatePsdDlg() {
    // Its request comes back here as WM_LOBBY_SEATPSD.
    m_psdDlg = new CPsdDlg(this, this);
    m_psdDlg->hide();
    m_psdDlg->BuildControls(m_skinFolder + "psd\\");
}

void CLobbyDlg::ReloadPsdSkin(const std::string& skinFolder) {
    if (m_psdDlg != nullptr) m_psdDlg->ReloadSkin(skinFolder + "psd\\");
}

CTableWnd* CLobbyDlg::TableView() const {
    return m_roomWnd != nullptr ? m_roomWnd->TablePage() : nullptr;
}

void CLobbyDlg::RequestQuickJoin(int roomId) {
    std::shared_ptr<CGameClient> game = GameClientOf(m_net.get(), roomId);
    if (!game) return;
    SendGsQuickJoin(game.get(), RoomIdReq{roomId});
}

void CLobbyDlg::OnSeatPsd(const SeatRequest& request) {
    RequestChangeSeat(request.room, request.table, request.seat, request.watch, true,
                      request.password);
}

void CLobbyDlg::OnLeaveTableAnswer(int button, int roomId) {
    if (button != kOkButton) return;
    // The view's back button is not pressed again after this: the room still has its game
    // window until the posted leave is handled, so a second press would ask again, or leave
    // twice.
    Platform::PostMsg(this, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId), LPARAM{3});
}

void CLobbyDlg::ShowSeatPassword(int roomId, int table, int seat, bool watch) {
    if (m_psdDlg == nullptr) return;
    m_psdDlg->SetPendingSeat(roomId, table, seat, watch);
    // Placed now: the prompt was built while this window had no size.
    PlacePopup(m_psdDlg, this);
    m_psdDlg->show();
    m_psdDlg->raise();
}

void CLobbyDlg::HideSeatPassword() {
    if (m_psdDlg != nullptr) m_psdDlg->hide();
}

std::optional<std::string> CLobbyDlg::LeaveConfirmText(int roomId) {
    IGameView* view = Rooms().GetGameDlg(roomId);
    if (view == nullptr) return std::nullopt;
    // The main window's own game windows ask their module; another view has no question.
    if (const auto* dlg = dynamic_cast<const CGameDlgView*>(view)) {
        return dlg->Dlg().GetLeaveConfirmText();
    }
    return std::string();
}

bool CLobbyDlg::IsInRoom() const {
    return m_roomWnd != nullptr && m_roomWnd->CurrentPage() == CRoomWnd::kTablePage;
}

int CLobbyDlg::GetCurRoomId() const {
    const CTableWnd* view = IsInRoom() ? TableView() : nullptr;
    return view != nullptr && view->Field() != nullptr ? view->Field()->RoomId() : 0;
}
