// The boundary between the lobby and a game module, the one header a module includes.
//
// A module is a shared object games/<gamekey>/<gamekey>.so with two plain-C exports:
// CreateGameWnd makes the module's window inside the host (the game window) and DestroyGameWnd
// frees it. The lobby drives the window through IGameWnd; the module calls back through
// IGameWndCallback, which lives exactly as long as the game window. Records cross by value
// (strings, containers and RoomInfo included), so a module is built by this project with the
// same compiler, C++ library and Qt as the lobby; texts are UTF-8.
//
// Threads: every call either way runs on the user-interface thread; a callback runs inside the
// module's call that made it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/SignUpBodies.h"
#include "util/Color.h"
#include "util/Rect.h"

class QWidget;

// The module's window. The slot order is part of the boundary: add nothing in between.
class IGameWnd {
  public:
    // Once, right after CreateGameWnd: the user's 64-bit id, a copy of the room, 0.
    virtual void Init(int64_t userId, RoomInfo room, int32_t zero) = 0;
    // The user sat down or took a watcher's place; (0, 0, false) when a match window opens.
    virtual void EnterTable(int32_t table, int32_t seat, bool watching) = 0;
    // The second to fourth values of MSGTABLEMULTIPLE, then 0.
    virtual void SetTableMultiple(IntQuad multiple) = 0;
    // Before the user's own seat changes.
    virtual void ResetTable() = 0;
    // Once, right after Init: the module's area (left, top, right, bottom) in the game
    // window's client coordinates.
    virtual void SetRect(Rect rect) = 0;
    // MSGGSNOTIFYCLIENT with code 0.
    virtual void OnServerNotify() = 0;
    // The game data block of a MSGGAMEMSG; valid during the call.
    virtual void OnGameMsg(int32_t length, const char* data) = 0;
    virtual void PlayerJoinGame(RoomPlayerInfo player) = 0;
    virtual void PlayerLeaveGame(int64_t userId) = 0;
    // true for status 3, false for statuses 1 and 2.
    virtual void SetPlayerReady(int64_t userId, bool ready) = 0;
    // Keeps its place in the order; the lobby never calls it.
    virtual void Unused11() {}
    virtual void UpdatePlayer(RoomPlayerInfo player) = 0;
    // Each result value as its decimal text under its index, and the raw result bytes.
    virtual void OnGameResult(std::map<int32_t, std::string> values, int32_t length,
                              const uint8_t* data) = 0;
    virtual void OnMatchStart(int32_t value1, int32_t value2) = 0;
    virtual void UpdateRoomInfo(RoomInfo room) = 0;
    // A chat line of kind 12 for the room.
    virtual void OnChatMsg(int32_t kind, std::string text) = 0;
    virtual void OnMatchData(MatchDataInfo data) = 0;
    virtual void OnMatchStep(MatchStepInfo step) = 0;
    virtual void OnMatchAward(MatchAwardInfo award) = 0;
    // A prop was used from one player on another.
    virtual void OnPropUsed(int64_t fromUserId, int64_t toUserId, int32_t prop) = 0;
    // The question asked before the user leaves; "" asks nothing.
    virtual std::string GetLeaveConfirmText() = 0;
    // After a system loot line was shown in the chat pane.
    virtual void OnSystemLoot() = 0;

  protected:
    // Only DestroyGameWnd frees a module window.
    virtual ~IGameWnd() = default;
};

// The lobby's side, implemented by the game window.
class IGameWndCallback {
  public:
    virtual ~IGameWndCallback() = default;
    virtual void SendGameReady() = 0;
    // force: as the close button, questions included; otherwise leave by the room's type.
    virtual void LeaveGame(bool force) = 0;
    virtual void SendPlayerReady() = 0;
    // At most kMaxGameData bytes; a longer block is refused.
    virtual void SendGameData(int32_t length, const void* data) = 0;
    virtual void PlaySound(const std::string& file) = 0;
    // The files become the room's music group.
    virtual void PlayMusic(const std::vector<std::string>& files) = 0;
    virtual void FlashWindow() = 0;
    virtual void ShowButtonStrip(bool show) = 0;
    // tab 0-4: chat, players, match, rank, info; another value selects nothing.
    virtual void ShowChatPane(bool show, int32_t tab) = 0;
    virtual void AddChatText(std::string text, COLORREF colour) = 0;
    virtual void ShowPropMenu(int64_t targetUserId, int32_t unused) = 0;
    virtual void ShowBank(bool show) = 0;
};

// The largest game data block one MSGGAMEMSG carries.
inline constexpr int32_t kMaxGameData = GameMsgInfo::kMaxData;

// The exports, looked up by these names.
extern "C" {
using CreateGameWndFn = IGameWnd* (*)(QWidget* host, IGameWndCallback* callback);
using DestroyGameWndFn = void (*)(IGameWnd* window);
}
inline constexpr const char kCreateGameWndName[] = "CreateGameWnd";
inline constexpr const char kDestroyGameWndName[] = "DestroyGameWnd";
