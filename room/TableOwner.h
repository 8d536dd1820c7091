// ITableOwner: what the table view asks of the main window beside the room page's services:
// the room's stored players, the seat requests and the table password prompt, quick join, the
// game window's leave question and leaving the room. The main window implements it; a view
// without an owner sends nothing. User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/GameBodies.h"
#include "room/RoomOwner.h"

class ITableOwner : public IRoomOwner {
  public:
    ~ITableOwner() override = default;

    // The player's stored record in the room; a default record (both id halves 0, table and
    // seat -1) when the room or the player is not stored.
    virtual RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) = 0;
    // The logged-in user's id (area id high, user number low).
    virtual int64_t SelfId() = 0;
    // MSGPLAYERCHANGESEAT on the room's game client.
    virtual void RequestChangeSeat(int roomId, int table, int seat, bool watch, bool psdFlag,
                                   const std::string& password) = 0;
    // The main window's table password prompt, given the pending seat and shown.
    virtual void ShowSeatPassword(int roomId, int table, int seat, bool watch) = 0;
    // MSGGSQUICKJOIN, when the room's game client exists.
    virtual void RequestQuickJoin(int roomId) = 0;
    // The room's game window's leave question (may be empty); nullopt without a game window.
    virtual std::optional<std::string> LeaveConfirmText(int roomId) = 0;
    // WM_LOBBY_LEAVEROOM to the main window, posted.
    virtual void PostLeaveRoom(int roomId, int flags) = 0;
};
