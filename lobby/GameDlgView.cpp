/*
 * Passes the calls of a game view on to the CGameDlg it owns, and through it to the game module's
 * window and to the player list, chat view and match panel of the chat pane. Module, pane and
 * controls are asked for anew when a call needs them and may be null; that share of the call is
 * then skipped. A factory builds the dialog, loads the game and hands the finished dialog to a new
 * view.
 */
#include "lobby/GameDlgView.h"

#include "room/GameChatDlg.h"
#include "room/GameChatRules.h"
#include "room/GameDlg.h"
#include "service/MatchWnd.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "util/ResourceCache.h"
#include "util/SoundPlayer.h"

namespace {

// Puts the area in the upper 32 bits and the user number in the lower: area 2 with number 5 gives
// 2 * 2^32 + 5 = 8589934597. The casts to uint32_t keep a negative number from spreading its sign
// bits over the area.
int64_t IdOf(const RoomPlayerInfo& p) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.areaId)) << 32) |
                                static_cast<uint32_t>(p.userNumber));
}

}  // namespace

CGameDlgView::CGameDlgView(std::unique_ptr<CGameDlg> dlg, int roomtype, std::string skinFolder)
    : m_dlg(std::move(dlg)), m_roomtype(roomtype), m_skinFolder(std::move(skinFolder)) {}

CGameDlgView::~CGameDlgView() = default;

IGameWnd* CGameDlgView::GameWnd() const { return m_dlg->GameWnd(); }

// Tells the module only; the player's row is added through AddPlayerRow. Leaving, in contrast,
// also removes the row.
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
        pane->PlayerList()->UpdateItemTexts(IdOf(player), true,
                                            PlayerRowColumns(player, m_roomtype));
    }
    if (IGameWnd* module = GameWnd()) module->UpdatePlayer(player);
}

void CGameDlgView::AddPlayerRow(const RoomPlayerInfo& player) {
    CGameChatDlg* pane = m_dlg->ChatPane();
    if (pane == nullptr || pane->PlayerList() == nullptr) return;
    // The chat pane's row of a player: its item number and texts, by the room's type.
    pane->PlayerList()->SetItem(IdOf(player), PlayerRowItem(player, m_roomtype), true,
                                PlayerRowColumns(player, m_roomtype));
}

// Rows are stored under IdOf's value, so userId must be put together the same way to find its row.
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

// The qualified call runs the base class's version; an unqualified one would call this method
// again without end.
void CGameDlgView::UserLeftTable(int64_t userId) {
    // Hidden: the user's leaving was told already.
    if (m_dlg->isVisible()) IGameView::UserLeftTable(userId);
}

// The leading :: picks the free function, which this method's own name would otherwise hide.
void CGameDlgView::StopMusicGroup() { ::StopMusicGroup(m_dlg->RoomId()); }

void CGameDlgView::ShowBank(bool show) { m_dlg->ShowBank(show); }

void CGameDlgView::PlaySound(const std::string& file) { m_dlg->PlaySound(file); }

std::unique_ptr<IGameView> CGameDlgFactory::CreateGameView(const RoomInfo& room,
                                                           const std::string& skinFolder,
                                                           const std::string& title) {
    // The local pointer owns the dialog until the move, so an exception in one of these steps
    // still destroys it.
    auto dlg = std::make_unique<CGameDlg>(m_owner);
    dlg->BuildControls(skinFolder, room.roomid);
    dlg->LoadGame(room);
    dlg->SetTitle(title);
    return std::make_unique<CGameDlgView>(std::move(dlg), room.roomtype, skinFolder);
}
