// The room state's table-field rules on the real table field.
#include <gtest/gtest.h>

#include "lobby/TableFieldView.h"
#include "lobby/tests/RoomStateFixture.h"
#include "room/RoomWnd2D.h"

namespace {

using RoomTest::IdOf;
using RoomTest::kTableRoom;
using RoomTest::Player;
using RoomTest::RoomStateTest;

// Sends room messages to the state and reads the outcome from the widget's own table data, so the
// state, the view and the field are tested together.
class TableFieldViewTest : public RoomStateTest {
  protected:
    // The widget gets its four tables of three seats before the state is given the view, so the
    // messages find tables to fill.
    void SetUp() override {
        RoomStateTest::SetUp();
        widget.resize(600, 400);
        widget.Init(4, 2, kTableRoom, 3);
        state.SetViews(RoomViews{&factory, &view, &panel, &pages, &lobby});
    }
    // Refers to the widget's live data, so each call sees the latest message's effect. The index
    // is unchecked: only 0 to 3 are valid here.
    const RoomTable& Table(int t) const { return widget.Field().Tables()[static_cast<size_t>(t)]; }
    // Declared before the view, which is constructed from it.
    CRoomWnd2D widget;
    CTableFieldView view{widget};
};

TEST_F(TableFieldViewTest, ListsAndSeatChangesFillTheField) {
    EXPECT_EQ(view.TableCount(), 4);
    EXPECT_EQ(view.SeatCount(2), 3);
    // Tables count from 0, so 4 is one past the last and has no seats.
    EXPECT_EQ(view.SeatCount(4), 0);

    TableList tables{};
    tables.count = 2;
    tables.tables[0] = TableInfo{0, 0, 1, "一号桌", 0, 0, 200, 0};
    // Table 9 lies outside the field's 0 to 3; table 0 must still be filled from the same list.
    tables.tables[1] = TableInfo{9, 0, 1, "界外", 0, 0, 1, 0};
    state.OnMSGTABLELIST(tables);
    EXPECT_TRUE(Table(0).locked);
    EXPECT_EQ(Table(0).name, "一号桌");
    EXPECT_EQ(Table(0).stake, "200底");
    EXPECT_TRUE(widget.Field().TablesLoaded());

    RoomPlayerList list{};
    list.value2 = list.value3 = 1;
    list.count = 3;
    list.players[0] = Player(30, 0, 1, 4);
    list.players[1] = Player(31, 0, 2, 5);  // watching: not drawn
    list.players[2] = Player(32, 1, 3);     // seat out of range
    state.OnMSGPLAYERLIST(kTableRoom, list);
    EXPECT_TRUE(Table(0).seats[1].occupied);
    EXPECT_EQ(Table(0).seats[1].userId, IdOf(30));
    EXPECT_EQ(Table(0).seats[1].nickname, "p30");
    EXPECT_FALSE(Table(0).seats[2].occupied);
    EXPECT_EQ(Table(0).status, 2);
    for (const RoomSeat& seat : Table(1).seats) EXPECT_FALSE(seat.occupied);

    // He moves to table 2; his old seat is cleared, the last seat of table 0 with it its lock.
    state.OnMSGPLAYERCHANGESEAT(kTableRoom, RoomTest::Change(30, 0, 1, 2, 0));
    EXPECT_FALSE(Table(0).seats[1].occupied);
    EXPECT_FALSE(Table(0).locked);
    EXPECT_EQ(Table(2).seats[0].userId, IdOf(30));
    // He stands up.
    state.OnMSGPLAYERCHANGESEAT(kTableRoom, RoomTest::Change(30, 2, 0, -1, -1));
    EXPECT_FALSE(Table(2).seats[0].occupied);

    // No player sat at table 3, so its status comes from this message alone.
    state.OnMSGTABLESTATUS(kTableRoom, TableStatusInfo{kTableRoom, 3, 2});
    EXPECT_EQ(Table(3).status, 2);
}

}  // namespace
