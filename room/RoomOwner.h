// IRoomOwner: what the room page, its pages and the room settings dialog ask of the main window:
// the room store's look-ups, the message box, the update proxy, the requests that start entering
// a room, the browser, and the per-user settings with the membership state. The main window
// implements it; a page without an owner skips every such step. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "skin/MsgBoxService.h"

namespace Refreshkit {
class IRefreshkitProxy;
}
class ITableOwner;
class IMatchListOwner;

class IRoomOwner : public virtual IMsgBoxService {
  public:
    ~IRoomOwner() override = default;

    // ---- the room store: copies, or a default record for an unknown key ----
    virtual RoomInfo GetRoomInfo(int key) = 0;
    virtual GameClassInfo GetGameClassInfo(int classId) = 0;
    // The keys of a class's rooms in file order.
    virtual std::vector<int32_t> GetRoomList(int classId) = 0;

    // The updater proxy; null when the lobby has none.
    virtual Refreshkit::IRefreshkitProxy* UpdateProxy() = 0;
    // Queues the connection to the game server of a room of type 1 or 2.
    virtual void ConnectGameSvr(int roomId) = 0;
    // Asks the sign-up server for the match data of a match room (its item id).
    virtual void RequestMatchPlayerData(int key) = 0;
    // Opens a link in the browser: http and https only; false when refused.
    virtual bool OpenWebLink(const std::string& url) = 0;
    // The table password prompt goes with the room page when the page is hidden.
    virtual void HideSeatPassword() = 0;
    // What the table view asks of the main window; null: the view sends nothing.
    virtual ITableOwner* TableOwner() { return nullptr; }
    // What the match list asks of the main window; null: the list shows and sends nothing.
    virtual IMatchListOwner* MatchListOwner() { return nullptr; }

    // ---- the room settings ----
    // The per-user settings file of the logged-in account; "" when no one is logged in.
    virtual std::string UserSetFile() = 0;
    // The player is a member whose membership has not run out.
    virtual bool IsVipActive() = 0;
    // Takes the saved preferences and sends them to the game servers when they changed.
    virtual void ApplyRoomSet() = 0;
    // Reloads the saved settings into every window that shows them.
    virtual void BroadcastUserSet() = 0;
};
