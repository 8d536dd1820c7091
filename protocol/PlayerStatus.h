// Player states read from a room player's game record.
#pragma once

#include "protocol/GameBodies.h"

// Busy: playing (4 or 6) or under trusteeship (11); a busy player may not change seats.
inline bool IsPlayerBusy(RoomPlayerInfo player) {
    const int32_t status = player.game.status;
    return status == 4 || status == 6 || status == 11;
}
