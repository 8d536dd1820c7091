// The table field's rules without a window: field size and layout, the click actions, the seat
// changes and the game's offset lists.
#include <gtest/gtest.h>

#include "room/RoomField.h"

namespace {

constexpr int64_t kMe = (int64_t{7} << 32) | 1001;
constexpr int64_t kBob = (int64_t{7} << 32) | 1002;
constexpr int64_t kAnn = (int64_t{7} << 32) | 1003;

// Three seats a table with chairs of 30 x 30 around a 120 x 90 table.
CRoomField MakeField(int tables, int seats = 3, int mode = 2) {
    CRoomField field;
    field.Init(tables, mode, 55, seats);
    field.SetUnitSize(180, 150);
    std::vector<QPoint> chairs(static_cast<size_t>(seats));
    std::vector<QPoint> marks(static_cast<size_t>(seats));
    for (int k = 0; k < seats; ++k) {
        chairs[static_cast<size_t>(k)] = QPoint(-80 + 40 * (k % 5), k < 5 ? -60 : 30);
        marks[static_cast<size_t>(k)] = QPoint(-80 + 40 * (k % 5), k < 5 ? -75 : 60);
    }
    field.SetOffsets(chairs, marks, {0, 1});
    field.SetPictureSizes(120, 90, 30, 30, 10, 10);
    field.SetSelfId(kMe);
    return field;
}

TEST(RoomField, FieldSizeAndGrid) {
    const struct {
        const char* name;
        int tables, seats, mode, unitWidth;
        int builtTables, builtSeats, cellWidth, fieldWidth, fieldHeight, visibleWidth;
    } cases[] = {
        {"ten tables, four rows", 10, 3, 2, 180, 10, 3, 180, 541, 600, 527},
        {"150 tables are clamped to 100", 150, 3, 2, 180, 100, 3, 180, 541, 34 * 150, 527},
        {"12 seats are clipped to 10", 4, 12, 2, 180, 4, 10, 180, 541, 477, 541},
        {"a field lower than the window", 2, 3, 2, 180, 2, 3, 180, 541, 477, 541},
        {"no tables drawn outside mode 2", 10, 3, 1, 180, 10, 3, 180, 541, 477, 541},
        {"two columns stretch the cells", 5, 3, 2, 250, 5, 3, 270, 541, 477, 541},
        {"unit size 0", 10, 3, 2, 0, 10, 3, 0, 0, 0, 541},
        {"a unit wider than the window", 10, 3, 2, 600, 10, 3, 0, 0, 0, 541},
        {"a unit beyond any table's size", 10, 3, 2, -5, 10, 3, 0, 0, 0, 541},
    };
    for (const auto& c : cases) {
        CRoomField field = MakeField(c.tables, c.seats, c.mode);
        // -5 stands for a height no table has: 180 wide, a million high.
        field.SetUnitSize(c.unitWidth < 0 ? 180 : c.unitWidth, c.unitWidth < 0 ? 1000000 : 150);
        field.Layout(541, 477);
        EXPECT_EQ(field.TableCount(), c.builtTables) << c.name;
        EXPECT_EQ(field.SeatsPerTable(), c.builtSeats) << c.name;
        EXPECT_EQ(field.CellWidth(), c.cellWidth) << c.name;
        EXPECT_EQ(field.FieldWidth(), c.fieldWidth) << c.name;
        EXPECT_EQ(field.FieldHeight(), c.fieldHeight) << c.name;
        EXPECT_EQ(field.VisibleWidth(541, 477), c.visibleWidth) << c.name;
        // Never a negative scroll position, never past the end.
        EXPECT_EQ(field.ClampScroll(-20, 477), 0) << c.name;
        EXPECT_EQ(field.ClampScroll(100000, 477), std::max(0, c.fieldHeight - 477)) << c.name;
    }
}

TEST(RoomField, TablesAndChairsAreLaidOutFromTheCellCentre) {
    CRoomField field = MakeField(10);
    field.Layout(541, 477);
    // Table 4: column 1, row 1; centre (270, 215).
    const RoomTable& t = *field.Table(4);
    EXPECT_EQ(t.cellRect, (Rect{180, 150, 360, 300}));
    EXPECT_EQ(t.tableRect, (Rect{210, 170, 330, 260}));
    EXPECT_EQ(t.seats[1].chairRect, (Rect{230, 155, 260, 185}));
    EXPECT_EQ(t.seats[1].statusRect, (Rect{230, 140, 240, 150}));
    // The name goes below the chair unless its position says above; a missing one is below.
    EXPECT_EQ(field.NameRect(0, t.seats[0].chairRect), (Rect{180, 187, 230, 211}));
    EXPECT_EQ(field.NameRect(1, t.seats[1].chairRect), (Rect{220, 140, 270, 164}));
    EXPECT_EQ(field.NameRect(2, t.seats[2].chairRect).top, t.seats[2].chairRect.bottom + 2);

    // Offsets that do not match the seat count leave the chairs empty: not clickable.
    CRoomField odd = MakeField(3);
    odd.SetOffsets({QPoint(0, 0)}, {QPoint(0, 0)}, {});
    odd.Layout(541, 477);
    odd.SetTablesLoaded(true);
    EXPECT_TRUE(odd.Table(0)->seats[0].chairRect.IsEmpty());
    EXPECT_FALSE(odd.HitTest(90, 65).has_value());
}

TEST(RoomField, HitTestNeedsTheTableListAndMode2) {
    CRoomField field = MakeField(10);
    field.Layout(541, 477);
    const Rect chair = field.Table(4)->seats[2].chairRect;
    EXPECT_FALSE(field.HitTest(chair.left, chair.top).has_value());  // before the table list
    field.SetTablesLoaded(true);
    EXPECT_EQ(field.HitTest(chair.left, chair.top), (SeatHit{4, 2}));
    EXPECT_EQ(field.HitTest(chair.right - 1, chair.bottom - 1), (SeatHit{4, 2}));
    EXPECT_FALSE(field.HitTest(chair.right, chair.top).has_value());

    CRoomField zero = MakeField(10);
    zero.SetUnitSize(0, 150);
    zero.Layout(541, 477);
    zero.SetTablesLoaded(true);
    EXPECT_FALSE(zero.HitTest(0, 0).has_value());
}

TEST(RoomField, ClickActions) {
    CRoomField field = MakeField(4);
    field.SeatPlayer(kMe, "me", 0, false, 0, 1, 0);
    field.SeatPlayer(kBob, "bob", 0, false, 0, 1, 1);
    field.SeatPlayer(kAnn, "ann", 0, false, 0, 2, 0);
    field.SetTableLocked(1, true);
    field.SetTableLocked(2, true);
    const struct {
        const char* name;
        SeatHit hit;
        int action;
    } cases[] = {
        {"free chair, locked table where I sit", {1, 2}, kSeatSit},
        {"free chair, locked table elsewhere", {2, 1}, kSeatSitLocked},
        {"free chair, open table", {3, 0}, kSeatSit},
        {"taken chair, locked table", {2, 0}, kSeatWatchLocked},
        {"my own chair", {1, 0}, kSeatOwn},
        {"taken chair at my locked table", {1, 1}, kSeatWatchLocked},
    };
    for (const auto& c : cases) EXPECT_EQ(field.ClickAction(c.hit), c.action) << c.name;
    field.SetTableLocked(2, false);
    EXPECT_EQ(field.ClickAction({2, 0}), kSeatWatch);
    // Sitting nowhere, every locked free chair asks for the password.
    field.RemovePlayer(kMe);
    EXPECT_EQ(field.ClickAction({1, 2}), kSeatSitLocked);
}

TEST(RoomField, SeatChanges) {
    CRoomField field = MakeField(4, 12);
    // A player who moves leaves his old chair; the emptied table loses its lock.
    ASSERT_TRUE(field.SeatPlayer(kBob, "bob", 2, true, 3, 0, 1));
    field.SetTableLocked(0, true);
    int oldTable = -2;
    ASSERT_TRUE(field.SeatPlayer(kBob, "bob", 2, true, 3, 3, 9, &oldTable));
    EXPECT_EQ(oldTable, 0);
    EXPECT_FALSE(field.Seat(0, 1)->occupied);
    EXPECT_FALSE(field.IsTableLocked(0));
    const RoomSeat& s = *field.Seat(3, 9);
    EXPECT_TRUE(s.occupied);
    EXPECT_EQ(s.userId, kBob);
    EXPECT_EQ(s.head, 2);
    EXPECT_TRUE(s.vip);
    EXPECT_EQ(s.status, 3);

    // A table keeps its lock while someone still sits there.
    field.SeatPlayer(kAnn, "ann", 0, false, 0, 3, 0);
    field.SetTableLocked(3, true);
    field.ClearSeat(3, 9);
    EXPECT_TRUE(field.IsTableLocked(3));
    EXPECT_EQ(field.RemovePlayer(kAnn), 3);
    EXPECT_FALSE(field.IsTableLocked(3));
    EXPECT_EQ(field.RemovePlayer(kAnn), -1);

    // Indexes out of range change nothing: seat 10 and up do not exist with 12 seats clipped.
    const struct { int table, seat; } outside[] = {{0, 10}, {0, 11}, {-1, 0}, {4, 0}, {0, -1}};
    for (const auto& o : outside) {
        EXPECT_FALSE(field.SeatPlayer(kMe, "me", 0, false, 0, o.table, o.seat));
        EXPECT_FALSE(field.SetSeatStatus(6, o.table, o.seat));
        EXPECT_FALSE(field.ClearSeat(o.table, o.seat));
    }
    int table = 0, seat = 0;
    EXPECT_FALSE(field.FindUserSeat(kMe, &table, &seat));
    EXPECT_FALSE(field.SetTableLocked(4, true));
    EXPECT_FALSE(field.IsTableLocked(4));
    EXPECT_FALSE(field.SetTableName(-1, "x"));

    // Nicknames are cut to 23 GBK bytes without splitting a character.
    field.SeatPlayer(kMe, "一二三四五六七八九十一二三", 0, false, 0, 1, 1);
    EXPECT_EQ(field.Seat(1, 1)->nickname, "一二三四五六七八九十一");
}

TEST(RoomField, OffsetLists) {
    EXPECT_EQ(ParseOffsetList("10,20'-5,3'7'1,2,3'4,5"),
              (std::vector<QPoint>{{10, 20}, {-5, 3}, {4, 5}}));
    EXPECT_TRUE(ParseOffsetList("").empty());
    // Offsets from outside stay within a range that no layout overflows.
    EXPECT_EQ(ParseOffsetList("99999999999,-99999999999"), (std::vector<QPoint>{{1024, -1024}}));
    EXPECT_EQ(ParseNumberList("0'1''2"), (std::vector<int>{0, 1, 0, 2}));
}

}  // namespace
