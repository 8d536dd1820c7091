// The room-state tests' fixture: a room store with a table room (7), a room without tables (8)
// and a match room (20), the recorders of every view and of the host, and the room state.
#pragma once

#include <gtest/gtest.h>

#include "lobby/RoomState.h"
#include "lobby/tests/RoomRecorders.h"
#include "util/Path.h"

namespace RoomTest {

constexpr int kArea = 3;
constexpr int kUser = 1001;
constexpr int kTableRoom = 7;
constexpr int kNoTableRoom = 8;
constexpr int kMatchRoom = 20;

// The area fills the high 32 bits and the number the low 32, so IdOf(5) is 3 * 2^32 + 5. The
// number must not be negative, or its sign bits would overwrite the area.
inline int64_t IdOf(int number) { return (int64_t{kArea} << 32) | number; }
// The journal's spelling of a player, such as 3:30. The 3 is written out, so it has to change
// together with kArea.
inline std::string Name(int number) { return "3:" + std::to_string(number); }

// The values follow from the number: 1001 gives value1 1, value3 1 and value4 100100. Room, table
// and seat go into both game and alt; a match room's player needs kMatchRoom passed, as the
// default is room 7.
inline RoomPlayerInfo Player(int number, int table, int seat, int status = 1,
                             int room = kTableRoom) {
    RoomPlayerInfo p{};
    p.areaId = kArea;
    p.userNumber = number;
    p.nickname = "p" + std::to_string(number);
    p.value1 = number % 10;
    p.value3 = number % 2;
    p.value4 = 100 * number;
    p.game.status = status;
    p.game.tableIndex = table;
    p.game.seatIndex = seat;
    p.game.value9 = room;
    p.alt.value[3] = room;
    p.alt.value[4] = table;
    p.alt.value[5] = seat;
    return p;
}

inline RoomInfo Room(int id, int type, int matchtype = 0) {
    RoomInfo room;
    room.roomid = id;
    room.itemid = id;
    room.roomtype = type;
    room.matchtype = matchtype;
    room.roomname = "房间" + std::to_string(id);
    room.gamename = "斗地主";
    room.gamekey = "ddz";
    room.welcome = "欢迎";
    return room;
}

// The room is fixed to 7, so a test of another room overwrites roomId afterwards.
inline SeatChangeInfo Change(int number, int fromTable, int fromSeat, int toTable, int toSeat,
                             bool watch = false) {
    SeatChangeInfo c{};
    c.roomId = kTableRoom;
    c.areaId = kArea;
    c.userNumber = number;
    c.fromTable = fromTable;
    c.fromSeat = fromSeat;
    c.toTable = toTable;
    c.toSeat = toSeat;
    c.flag3 = watch ? 1 : 0;
    return c;
}

class RoomStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rooms.AddRoomInfo(kTableRoom, Room(kTableRoom, ROOMTYPE_TABLE)));
        ASSERT_TRUE(rooms.AddRoomInfo(kNoTableRoom, Room(kNoTableRoom, ROOMTYPE_NOTABLE)));
        ASSERT_TRUE(rooms.AddRoomInfo(kMatchRoom, Room(kMatchRoom, ROOMTYPE_MATCH)));
        state.SetViews(RoomViews{&factory, &field, &panel, &pages, &lobby});
    }
    // The room entered with its game window; the journal starts empty.
    void Open(int roomId) {
        state.OpenGameDlg(roomId);
        host.clients[roomId] = true;
        // Opening writes lines of its own; clearing last keeps them out of a test's comparison.
        j.clear();
    }
    void Store(int roomId, const RoomPlayerInfo& p) {
        // This is the real setter, so it may leave journal lines; tests that compare the journal
        // clear it after storing.
        state.SetRoomPlayer(roomId, IdOf(p.userNumber), p);
    }
    std::string Game(int roomId, const std::string& call) {
        return "game " + std::to_string(roomId) + " " + call;
    }
    std::string Module(int roomId, const std::string& call) {
        return "module " + std::to_string(roomId) + " " + call;
    }

    // The order of the members matters: the recorders are built from j, and state from rooms and
    // host. Destruction runs the other way, so all of them outlive state.
    Journal j;
    CRoomStore rooms;
    RoomTest::HostRecorder host{j};
    RoomTest::GameViewFactoryRecorder factory{j};
    RoomTest::TableFieldRecorder field{j};
    RoomTest::SidePanelRecorder panel{j};
    RoomTest::RoomPagesRecorder pages{j};
    RoomTest::LobbyPanelsRecorder lobby{j};
    CRoomState state{rooms, host};
};

}  // namespace RoomTest
