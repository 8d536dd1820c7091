// SelfPlayerInfo: the logged-in player as the main window keeps him, from the authentication
// answer and the lobby server's player messages. The main window's user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"

struct SelfPlayerInfo {
    int32_t areaId = 0;
    int32_t userNumber = 0;
    std::string account;
    std::string digest;  // the password digest; never logged
    std::array<uint8_t, 16> token{};
    PlayerBaseInfo base{};
    PlayerValueInfo value{};
    std::map<int32_t, PlayerGameInfo> games;  // by game id

    // The 64-bit user id: the area id above, the user number below.
    int64_t UserId() const {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(areaId)) << 32) |
                                    static_cast<uint32_t>(userNumber));
    }
};
