// The windows of an entered room as the room state (CRoomState) reaches them: the room's game
// window, the table field, the room side panel, the room page with its match list, and the
// lobby's own panels beside them (web panels, chat line, notice line, bag). Each window class
// implements its interface (or an adapter owned with it does); tests record. A view that does
// not exist is a null pointer, and every step that needs it is skipped.
//
// User-interface thread only. Texts are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "data/RoomInfo.h"
#include "protocol/GameBodies.h"
#include "util/Color.h"

class IGameWnd;

// One room's game window (CGameDlg).
class IGameView {
  public:
    virtual ~IGameView() = default;

    // The module's window; null while no module is loaded.
    virtual IGameWnd* GameWnd() const = 0;

    // The player operations of the game window.
    // The module hears of the player (when it is loaded).
    virtual void PlayerJoinGame(const RoomPlayerInfo& player) = 0;
    // The module hears of it, then the player's row leaves the chat pane's list.
    virtual void PlayerLeaveGame(int64_t userId) = 0;
    // The row's texts replaced, then the module's UpdatePlayer.
    virtual void UpdatePlayer(const RoomPlayerInfo& player) = 0;
    // Adds or replaces the player's row in the chat pane's list.
    virtual void AddPlayerRow(const RoomPlayerInfo& player) = 0;
    // Only the row goes; the module is not told.
    virtual void RemovePlayerRow(int64_t userId) = 0;
    virtual void ClearPlayerRows() = 0;
    // Empties the chat pane's chat view.
    virtual void ClearChatText() = 0;

    // A chat line: the window decides what it shows of which kind.
    virtual void OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                           int64_t senderId, int64_t secondId) = 0;
    // Appends a line in the chat channel's colour to the chat pane's view.
    virtual void AddColoredLine(int channel, const std::string& text) = 0;
    // The match panel's title and three lines; nothing without the chat pane or the panel.
    virtual void SetMatchPanel(const std::string& title,
                               const std::array<std::string, 3>& lines) = 0;

    virtual void ShowGameWindow() = 0;
    virtual void HideGameWindow() = 0;
    // The user left his table (his stand-up answered, or the server's seat change): the room's
    // music stops, the module hears it and the window hides. The game window does it only
    // while it shows, so that the module hears it once, from whichever comes first.
    virtual void UserLeftTable(int64_t userId) {
        StopMusicGroup();
        PlayerLeaveGame(userId);
        HideGameWindow();
    }
    // Stops the room's music group.
    virtual void StopMusicGroup() = 0;
    // The game window's bank dialog (IGameWndCallback::ShowBank).
    virtual void ShowBank(bool show) = 0;
    // Plays a sound file (IGameWndCallback::PlaySound).
    virtual void PlaySound(const std::string& file) = 0;
    // The game's skin folder games\<gamekey>\dlg\ under the program directory.
    virtual std::string SkinFolder() const = 0;
};

// Makes the game window of a room: a top-level window with its own task-bar entry, built from
// skinFolder for the room (BuildControls), the module loaded (LoadGame with a copy of room) and
// titled (SetTitle), hidden. Null when it cannot be made. The caller owns the window.
class IGameViewFactory {
  public:
    virtual ~IGameViewFactory() = default;
    virtual std::unique_ptr<IGameView> CreateGameView(const RoomInfo& room,
                                                      const std::string& skinFolder,
                                                      const std::string& title) = 0;
};

// The table field of a table room (CRoomWnd2D). Indexes out of range are ignored by every
// operation; the room state checks them too.
class ITableField {
  public:
    virtual ~ITableField() = default;
    virtual int TableCount() const = 0;
    // 0 for a table out of range.
    virtual int SeatCount(int table) const = 0;
    // Clears the seat the player held before, then fills this one.
    virtual void SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip,
                            int status, bool redraw, int table, int seat) = 0;
    // Clears the seat the player holds, if any.
    virtual void RemovePlayer(int64_t userId) = 0;
    virtual void SetTableLocked(int table, bool locked, bool redraw) = 0;
    // False out of range.
    virtual bool IsTableLocked(int table) const = 0;
    virtual void SetTableName(int table, const std::string& name, bool redraw) = 0;
    virtual void SetTableStake(int table, const std::string& label, bool redraw) = 0;
    // The status of a table (the frame of its picture); redrawn with DrawTable.
    virtual void SetTableStatus(int table, int status) = 0;
    virtual void DrawTable(int table) = 0;
    // Marks the whole field for a rebuild and repaints it.
    virtual void RebuildField() = 0;
    // From now on the field takes clicks and hovering.
    virtual void SetTablesLoaded() = 0;
};

// The room side panel (CRoomRightWnd): the room's player list and chat view.
class IRoomSidePanel {
  public:
    virtual ~IRoomSidePanel() = default;
    virtual void SetRoomId(int roomId) = 0;
    virtual int RoomId() const = 0;
    virtual void ShowPanel() = 0;
    virtual void HidePanel() = 0;
    // The player list: a row's texts, keyed by the user id, replaced or added.
    virtual void SetPlayerRow(int64_t userId, const std::vector<std::string>& texts) = 0;
    virtual void RemovePlayerRow(int64_t userId) = 0;
    virtual void ClearPlayers() = 0;
    virtual void RepaintPlayers() = 0;
    // The chat view; false from HasChatView when the panel has none.
    virtual bool HasChatView() const = 0;
    virtual void AppendChat(const std::string& text, COLORREF colour) = 0;
    virtual void ClearChat() = 0;
};

// The room page (CRoomWnd) with its match list page (CMatchListWnd).
class IRoomPages {
  public:
    virtual ~IRoomPages() = default;
    // CRoomWnd::ShowPage: 1 the room list, 2 the match list, 3 the table view of room.
    virtual void ShowPage(int page, const GameClassInfo& cls, const RoomInfo& room) = 0;
    virtual int CurrentPage() const = 0;
    // The match list page exists.
    virtual bool HasMatchList() const = 0;
    // Rebuilds the match rows from the room store and repaints the page.
    virtual void LoadMatches() = 0;
    // Re-reads the state of the rows listed.
    virtual void RefreshStatus() = 0;
};

// The lobby's own windows that a room changes.
class ILobbyPanels {
  public:
    virtual ~ILobbyPanels() = default;
    // The two web panels of the lobby's right side.
    virtual bool HasWebPanels() const = 0;
    virtual void ShowWebPanels(bool show) = 0;
    // The lobby's chat input line: emptied and hidden.
    virtual void ResetChatLine() = 0;
    // The notice line: the text runs once, then the default notice returns. false from
    // HasNoticeLine when there is none.
    virtual bool HasNoticeLine() const = 0;
    virtual void SetNoticeOnce(const std::string& text) = 0;
    // The bag window; false from HasBag when there is none.
    virtual bool HasBag() const = 0;
    virtual void AddProp(int itemId, int count) = 0;
    virtual void SubProp(int itemId, int count) = 0;
};

// The views a room state reaches; each may be null.
struct RoomViews {
    IGameViewFactory* gameViews = nullptr;
    ITableField* tableField = nullptr;
    IRoomSidePanel* sidePanel = nullptr;
    IRoomPages* roomPages = nullptr;
    ILobbyPanels* lobby = nullptr;
};
