// IGameDlgOwner: what a game window asks of the main window: its stores, its message box, the
// room's requests and its sound player. The main window implements it; each game window keeps
// a reference for its whole life. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "data/RoomInfo.h"
#include "protocol/GameBodies.h"
#include "skin/MsgBoxService.h"

class IAccountOwner;
class IBankOwner;
class QObject;
class QWidget;
namespace Utility {
class CSoundPlayer;
}

class IGameDlgOwner : public virtual IMsgBoxService {
  public:
    ~IGameDlgOwner() override = default;

    // The main window: game windows centre over it and post WM_LOBBY_LEAVEROOM to it. May be
    // null (no main window yet).
    virtual QWidget* MainWindow() const = 0;
    // The user's 64-bit id.
    virtual int64_t UserId() const = 0;
    // The lobby's current skin folder (ending in a separator).
    virtual std::string LobbySkinFolder() const = 0;
    // The user's screenshot folder ([set] "cutpath" of his settings); "" when none.
    virtual std::string ScreenshotFolder() const = 0;
    // The stores: copies, or default records (a player with both id halves 0 is not stored).
    virtual RoomInfo GetRoomInfo(int roomId) const = 0;
    virtual RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const = 0;

    // The room's requests on its game client; each does nothing when the room has none.
    virtual void RequestChangeSeat(int roomId, int table, int seat, bool watch,
                                   const std::string& password) = 0;
    // MSGGSPLAYERSTATE for the user: from his current status to newStatus.
    virtual void RequestPlayerState(int roomId, int newStatus) = 0;
    // MSGGAMEMSG with at most kMaxGameData bytes.
    virtual void RequestGameMsg(int roomId, int length, const void* data) = 0;
    // MSGGSGAMEREADY.
    virtual void SendGameReady(int roomId) = 0;

    // MSGGSCHAT on the room's game client: the kind as channel, the sender's name and id, a
    // second id, the line's further value and the text.
    virtual void RequestChatMsg(int roomId, int kind, const std::string& sender, int64_t senderId,
                                int64_t secondId, int number, const std::string& text) = 0;
    // The downloaded configuration's chat interval in seconds ("chatspace").
    virtual int ChatInterval() const = 0;

    // The user's VIP level, 0 when it has expired.
    virtual int UserVipLevel() const = 0;
    // MSGGSPLAYERACT: a player action (2 kicks from the table) on a target in the room.
    virtual void RequestPlayerAct(int roomId, int action, int64_t targetUserId) = 0;

    // MSGPLAYERITEMACT: an item used in the room on a target (0: on nobody).
    virtual void RequestRoomUseProp(int roomId, int itemId, int64_t targetUserId) = 0;
    // How many of an item the user's bag holds; 0 without a bag.
    virtual int PropCount(int itemId) const = 0;

    // The settings page's bubble option ([set] "bubble"); off while there is no such page.
    virtual bool BubbleOption() const { return false; }

    // The process's sound player; null when audio did not open.
    virtual Utility::CSoundPlayer* SoundPlayer() const = 0;

    // What the game window's bank and settings dialogs ask of the main window; null: the
    // dialogs check, load and send as without a lobby.
    virtual IBankOwner* BankOwner() const { return nullptr; }
    virtual IAccountOwner* AccountOwner() const { return nullptr; }
};
