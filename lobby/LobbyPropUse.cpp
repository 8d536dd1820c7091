/*
 * Sorts an item by its id range once its type has passed: in the table view id 22 gives
 * kSmallSpeaker, and ids below 1 or above 50 give kLobbyUse.
 */
#include "lobby/LobbyPropUse.h"

LobbyPropUse LobbyPropUseOf(int itemId, int type, bool inTableView) {
    if (type != 0 && type != 2) return LobbyPropUse::kNone;
    if (itemId >= 21 && itemId <= 50) {
        if (!inTableView) return LobbyPropUse::kNeedRoom;
        if (itemId == 21) return LobbyPropUse::kBigSpeaker;
        if (itemId == 22) return LobbyPropUse::kSmallSpeaker;
        return LobbyPropUse::kRoomUse;
    }
    if (itemId >= 1 && itemId <= 20) return LobbyPropUse::kNeedTable;
    return LobbyPropUse::kLobbyUse;
}
