/*
 * Checks IsPlayerBusy on default records with only game.status set: 4, 6 and 11 count as busy,
 * while 0, 3, 5 and 7 do not.
 */
#include <gtest/gtest.h>

#include "protocol/PlayerStatus.h"

namespace {

TEST(PlayerStatus, BusyWhenPlayingOrUnderTrusteeship) {
    const struct {
        int32_t status;
        bool busy;
    } cases[] = {{0, false}, {3, false}, {4, true}, {5, false}, {6, true}, {7, false}, {11, true}};
    for (const auto& c : cases) {
        RoomPlayerInfo player{};
        player.game.status = c.status;
        EXPECT_EQ(IsPlayerBusy(player), c.busy) << c.status;
    }
}

}  // namespace
