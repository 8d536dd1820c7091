// The records of the game list: one game class, and one room or match. RoomInfo is handed to
// the game modules by value, so its field order is part of the module boundary: add nothing in
// between, and keep the types. Texts are UTF-8 in memory, as everywhere in the lobby.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

// Room types.
enum : int32_t {
    ROOMTYPE_MATCH = 0,    // its game window opens at once on entering
    ROOMTYPE_NOTABLE = 1,  // no table to choose from
    ROOMTYPE_TABLE = 2,    // the table field
};

// One game: a class of rooms.
struct GameClassInfo {
    int32_t id = 0;
    int32_t type = 0;  // 1: still in development, the room page will not open it
    std::string classname;
    std::string pic;  // file name in the skin's gamepics folder
    // The class picture of the current skin; null when it could not be loaded. Shared by every
    // copy, so a copy handed to a page stays drawable after a skin switch replaced the store's.
    std::shared_ptr<const QImage> image;
    std::string rulelink;
};

// One room, or one match (room type 0, filed under its item id).
struct RoomInfo {
    int32_t itemid = 0;
    int32_t roomid = 0;
    std::string roomname;
    int32_t gameid = 0;
    std::string gamekey;  // the module's folder games/<gamekey>/
    std::string gamename;
    int32_t roomtype = 0;
    int32_t matchtype = 0;
    int32_t tally = 0;
    std::string ratio;
    std::string needgold;
    int32_t tablenum = 0;
    int32_t playernum = 0;
    int32_t signups = 0;  // the match state: from the sign-up server, never from the file
    int32_t online = 0;
    int32_t total = 0;
    int32_t status = 0;  // 0 not yet open, 1 sign-up open, 2 started, 3 ended
    int32_t lefttime = 0;
    int32_t starttime = 0;  // seconds since 1970; 0: starts when total players signed up
    bool bsignup = false;
    std::string expterm;
    std::string expreward;
    std::string matchdetailedlink;
    std::string roomsvrip;  // dotted IPv4 address: host names are looked up when read
    int32_t roomsvrport = 0;
    std::string welcome;
};
