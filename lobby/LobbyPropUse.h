// What double-clicking an item in the lobby's bag does, by the item's id and catalogue type and
// by whether the centre page shows a room's table view. No window; any thread.
#pragma once

enum class LobbyPropUse {
    kNone,          // types other than 0 and 2
    kNeedRoom,      // "该道具只能在房间中使用"
    kNeedTable,     // "该道具只能在游戏桌面使用"
    kBigSpeaker,    // the speaker dialog for chat kind 3
    kSmallSpeaker,  // the speaker dialog for chat kind 4
    kRoomUse,       // used on the room's game server
    kLobbyUse,      // used on the lobby server
};

LobbyPropUse LobbyPropUseOf(int itemId, int type, bool inTableView);
