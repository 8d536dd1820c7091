// The main window's side of the table view: the table password prompt, the seat and quick-join
// requests, and the players and leave questions the view asks for.
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyNet.h"
#include "lobby/MsgSenders.h"
#include "lobby/Pool.h"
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
    m_psdDlg =
        new CPsdDlg([this](int code, int face, int buttons,
                           const std::string& text) { ShowMsgBox(code, face, buttons, text); },
                    this);
    m_psdDlg->hide();
    m_psdDlg->BuildControls(m_skinFolder + "psd\\");
}

void CLobbyDlg::ReloadPsdSkin(const std::string& skinFolder) {
    if (m_psdDlg != nullptr) m_psdDlg->ReloadSkin(skinFolder + "psd\\");
}

CTableWnd* CLobbyDlg::TableView() const {
    return m_roomWnd != nullptr ? m_roomWnd->TablePage() : nullptr;
}

void CLobbyDlg::RequestChangeSeat(int roomId, int table, int seat, bool watch, bool psdFlag,
                                  const std::string& password) {
    std::shared_ptr<CGameClient> game = GameClientOf(m_net.get(), roomId);
    if (!game) return;
    const std::optional<PlayerGameInfo> own = m_roomSelf ? m_roomSelf(roomId) : std::nullopt;
    SeatChangeInfo info{};
    info.roomId = roomId;
    info.areaId = m_self.areaId;
    info.userNumber = m_self.userNumber;
    info.fromTable = own ? own->tableIndex : -1;
    info.fromSeat = own ? own->seatIndex : -1;
    const CTableWnd* view = TableView();
    info.flag1 =
        view != nullptr && view->Field() != nullptr && view->Field()->IsTableLocked(info.fromTable);
    info.toTable = table;
    info.toSeat = seat;
    info.flag2 = psdFlag ? 1 : 0;
    info.password.Set(password);
    info.flag3 = watch ? 1 : 0;
    SendPlayerChangeSeat(game.get(), info);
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

void CLobbyDlg::ShowSeatPassword(int roomId, int table, int seat, bool watch) {
    if (m_psdDlg == nullptr) return;
    m_psdDlg->SetPendingSeat(roomId, table, seat, watch);
    m_psdDlg->show();
    m_psdDlg->raise();
}

void CLobbyDlg::HideSeatPassword() {
    if (m_psdDlg != nullptr) m_psdDlg->hide();
}

RoomPlayerInfo CLobbyDlg::TableViewPlayer(int roomId, int64_t userId) const {
    if (m_roomPlayers) {
        if (std::optional<RoomPlayerInfo> player = m_roomPlayers(roomId, userId)) return *player;
    }
    RoomPlayerInfo none{};
    none.game.tableIndex = -1;
    none.game.seatIndex = -1;
    return none;
}

std::optional<std::string> CLobbyDlg::LeaveConfirmText(int roomId) const {
    return m_leaveTexts ? m_leaveTexts(roomId) : std::nullopt;
}
