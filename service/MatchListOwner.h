// IMatchListOwner: what the match list page asks of the main window: the room store, the
// banner downloads, the link opener and the two messages it posts (WM_LOBBY_LEAVEROOM,
// WM_LOBBY_ROOMINFO). The main window implements it; a page without an owner posts nothing and
// lists nothing. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/RoomInfo.h"

struct DownFileTask;

class IMatchListOwner {
  public:
    virtual ~IMatchListOwner() = default;

    // A copy of the stored record; an empty one for an unknown id.
    virtual RoomInfo GetRoomInfo(int roomId) = 0;
    // The matches filed under an item, ascending.
    virtual std::vector<int32_t> GetMatchList(int itemId) = 0;
    // The URL prefix of the banner pictures ([config] "matchdsplink").
    virtual std::string MatchBannerLink() = 0;
    // Queues a banner download on the picture download thread.
    virtual void AddDownTask(const DownFileTask& task) = 0;
    // Opens a link in the browser: http and https only; false when refused.
    virtual bool OpenWebLink(const std::string& url) = 0;
    // Posted: WM_LOBBY_LEAVEROOM (room id, flags) and WM_LOBBY_ROOMINFO (0, 0).
    virtual void PostLeaveRoom(int roomId, int flags) = 0;
    virtual void PostRoomInfo() = 0;
};
