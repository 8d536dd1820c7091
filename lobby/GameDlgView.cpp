#include "lobby/GameDlgView.h"

#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "service/MatchWnd.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "util/PlayerTitle.h"
#include "util/ResourceCache.h"
#include "util/SoundPlayer.h"

namespace {

int64_t IdOf(const RoomPlayerInfo& p) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.areaId)) << 32) |
                                static_cast<uint32_t>(p.userNumber));
}

}  // namespace

CGameDlgView::CGameDlgView(std::unique_ptr<CGameDlg> dlg, int roomtype, std::string skinFolder)
    : m_dlg(std::move(dlg)), m_roomtype(roomtype), m_skinFolder(std::move(skinFolder)) {}

CGameDlgView::~CGameDlgView() = default;

IGameWnd* CGameDlgView::GameWnd() const { return m_dlg->GameWnd(); }

std::vector<std::string> CGameDlgView::RowTexts(const RoomPlayerInfo& p, int roomtype) {
    if (roomtype == ROOMTYPE_MATCH) {
        return {std::to_string(p.value3), std::to_string(p.alt.value[1]),
                std::to_string(p.alt.value[0]), std::to_string(p.alt.value[2]), p.nickname.Str()};
    }
    const PlayerGameInfo& g = p.game;
    const int64_t games = static_cast<int64_t>(g.wins) + g.results2 + g.results3;
    const int64_t rate = games < 1 ? 100 : static_cast<int64_t>(g.wins) * 100 / games;
    const bool seated = g.tableIndex >= 0;
    return {std::to_string(p.value3),
            std::to_string(g.status),
            p.nickname.Str(),
            std::to_string(p.value4),
            std::to_string(g.score),
            std::to_string(rate) + "%",
            ScoreTitle(g.score),
            seated ? std::to_string(g.tableIndex + 1) : "-",
            seated ? std::to_string(g.seatIndex + 1) : "-",
            std::to_string(g.wins),
            std::to_string(g.results2),
            std::to_string(g.results3),
            std::to_string(games)};
}

int CGameDlgView::RowItem(const RoomPlayerInfo& p, int roomtype) {
    return roomtype == ROOMTYPE_MATCH ? p.alt.value[4] : p.game.tableIndex;
}

void CGameDlgView::PlayerJoinGame(const RoomPlayerInfo& player) {
    if (IGameWnd* module = GameWnd()) module->PlayerJoinGame(player);
}

void CGameDlgView::PlayerLeaveGame(int64_t userId) {
    if (IGameWnd* module = GameWnd()) module->PlayerLeaveGame(userId);
    RemovePlayerRow(userId);
}

void CGameDlgView::UpdatePlayer(const RoomPlayerInfo& player) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane != nullptr && pane->PlayerList() != nullptr) {
        pane->PlayerList()->UpdateItemTexts(IdOf(player), true, RowTexts(player, m_roomtype));
    }
    if (IGameWnd* module = GameWnd()) module->UpdatePlayer(player);
}

void CGameDlgView::AddPlayerRow(const RoomPlayerInfo& player) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane == nullptr || pane->PlayerList() == nullptr) return;
    pane->PlayerList()->SetItem(IdOf(player), RowItem(player, m_roomtype), true,
                                RowTexts(player, m_roomtype));
}

void CGameDlgView::RemovePlayerRow(int64_t userId) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane != nullptr && pane->PlayerList() != nullptr) pane->PlayerList()->RemoveItem(userId);
}

void CGameDlgView::ClearPlayerRows() {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane != nullptr && pane->PlayerList() != nullptr) pane->PlayerList()->Clear();
}

void CGameDlgView::ClearChatText() {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane != nullptr && pane->ChatView() != nullptr) pane->ChatView()->Clear();
}

void CGameDlgView::OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                             int64_t senderId, int64_t secondId) {
    m_dlg->OnChatMsg(kind, name, number, text, senderId, secondId);
}

void CGameDlgView::AddColoredLine(int channel, const std::string& text) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane != nullptr && pane->ChatView() != nullptr) {
        pane->ChatView()->AppendText(text, GetChannelColor(channel));
    }
}

void CGameDlgView::SetMatchPanel(const std::string& title,
                                 const std::array<std::string, 3>& lines) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    CMatchWnd* panel = pane != nullptr ? pane->MatchPanel() : nullptr;
    if (panel == nullptr) return;
    panel->SetTitle(title);
    panel->SetLine1(lines[0]);
    panel->SetLine2(lines[1]);
    panel->SetLine3(lines[2]);
}

void CGameDlgView::ShowGameWindow() { m_dlg->show(); }

void CGameDlgView::HideGameWindow() { m_dlg->hide(); }

void CGameDlgView::StopMusicGroup() { ::StopMusicGroup(m_dlg->RoomId()); }

void CGameDlgView::ShowBank(bool show) { m_dlg->ShowBank(show); }

void CGameDlgView::PlaySound(const std::string& file) { m_dlg->PlaySound(file); }

std::unique_ptr<IGameView> CGameDlgFactory::CreateGameView(const RoomInfo& room,
                                                           const std::string& skinFolder,
                                                           const std::string& title) {
    auto dlg = std::make_unique<CGameDlg>(m_owner);
    dlg->BuildControls(skinFolder, room.roomid);
    dlg->LoadGame(room);
    dlg->SetTitle(title);
    return std::make_unique<CGameDlgView>(std::move(dlg), room.roomtype, skinFolder);
}
