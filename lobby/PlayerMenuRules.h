// What the lobby's player menu does with a command on a player of the room shown in the side
// panel: a message for the user, or a player action for the game server. No window.
#pragma once

#include <string>

#include "protocol/GameBodies.h"

struct PlayerMenuAnswer {
    std::string text;  // the message box's text; "" when nothing is said
    int act = 0;       // the player action to send (2 kick, 3 invite); 0 none
    friend bool operator==(const PlayerMenuAnswer&, const PlayerMenuAnswer&) = default;
};

// command 1 add friend, 3 blacklist, 5 kick, 6 invite; own and target are the room's records
// (table -1: at no table); self says that the target is the user.
PlayerMenuAnswer LobbyPlayerMenuAnswer(int command, bool self, const RoomPlayerInfo& own,
                                       const RoomPlayerInfo& target);
