// The bag's counts and display order, its grid read from a skin file, its slots and highlight
// areas, and the item tip's lines, without a window.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "service/BagItems.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "util/CodePage.h"

namespace {

// Calls CBagItems, CBagGrid and BagTipItems directly and compares what they return with literal
// values. The bag tests check counts together with Order(), because an item leaves the order when
// its count reaches zero. Refused changes are seen through the log, which a LogCapture on a
// temporary directory reads back. The grid gets its cells from a file or from SetCells, and the
// tables use SCOPED_TRACE so that a failure tells its row.
TEST(BagItems, KeepsCountsAndTheOrderItemsCameIn) {
    CBagItems bag;
    bag.AddProp(5, 1);
    bag.AddProp(7, 4);
    bag.AddProp(9, 2);
    bag.SubProp(7, 4);  // all of it
    EXPECT_EQ(bag.Order(), (std::vector<int>{5, 9}));
    EXPECT_EQ(bag.GetPropCount(7), 0);
    // Item 9 moved up from index 2 when 7 left, so an index is a place in the present order and
    // does not stay with an item.
    EXPECT_EQ(bag.ItemAt(1), 9);
    bag.AddProp(7, 3);  // back, at the end, with the added amount
    EXPECT_EQ(bag.Order(), (std::vector<int>{5, 9, 7}));
    EXPECT_EQ(bag.GetPropCount(7), 3);
    // Changing an item already held keeps its place: 5 goes 1 + 2 - 1 = 2, and SetProp replaces
    // the 2 of item 9 with 10 instead of adding to it.
    bag.AddProp(5, 2);
    bag.SetProp(9, 10);
    bag.SubProp(5, 1);
    EXPECT_EQ(bag.GetPropCount(5), 2);
    EXPECT_EQ(bag.GetPropCount(9), 10);
    EXPECT_EQ(bag.GetPropCount(42), 0);
    EXPECT_EQ(bag.Order(), (std::vector<int>{5, 9, 7}));
    // Three items fill indexes 0 to 2, so 3 is one past the end: ItemAt answers 0 there.
    EXPECT_EQ(bag.ItemAt(3), 0);
    EXPECT_FALSE(bag.IsItemSlot(3));
    EXPECT_FALSE(bag.IsItemSlot(-1));
}

TEST(BagItems, RefusedSubtractionsLogAndChangeNothing) {
    testdir::TempDir dir;
    LobbyTest::LogCapture log(dir.path());
    CBagItems bag;
    bag.SetProp(3, 2);
    const struct {
        int id, count;
        const char* line;
    } cases[] = {
        {3, 3, "CBagDlg::SubProp 对应的道具数量不够 id = 3, number = 2, num = 3"},
        {8, 1, "CBagDlg::SubProp 没有找到对应的道具 id = 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        bag.SubProp(c.id, c.count);
        EXPECT_EQ(bag.GetPropCount(3), 2);
        EXPECT_EQ(bag.Order(), (std::vector<int>{3}));
        // The log is shared by both rows, but their lines differ, so each is still found exactly
        // once.
        EXPECT_EQ(log.Count(c.line), 1);
    }
}

// Counts from the game server are added in 64 bits and held at the largest int32, so that two
// large counts never wrap into a lack; a negative count is refused wherever it comes.
TEST(BagItems, CountsNeverWrapAndANegativeCountIsRefused) {
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    const struct {
        const char* what;
        int first;   // SetProp
        int added;   // AddProp
        int result;  // GetPropCount afterwards
    } sums[] = {
        {"INT32_MAX + 1", kMax, 1, kMax},
        {"2^30 + 2^30", 1 << 30, 1 << 30, kMax},
        {"INT32_MAX + INT32_MAX", kMax, kMax, kMax},
        {"an ordinary sum", 5, 7, 12},
    };
    for (const auto& c : sums) {
        SCOPED_TRACE(c.what);
        CBagItems bag;
        bag.SetProp(3, c.first);
        // 2^30 + 2^30 is 2147483648, one more than int32 holds, so the expected result is the
        // limit 2147483647.
        bag.AddProp(3, c.added);
        EXPECT_EQ(bag.GetPropCount(3), c.result);
    }

    testdir::TempDir dir;
    LobbyTest::LogCapture log(dir.path());
    using Change = void (CBagItems::*)(int, int);
    const struct {
        const char* what;
        Change change;
        const char* line;
    } negatives[] = {
        {"SetProp", &CBagItems::SetProp, "CBagDlg::SetProp 道具数量不合法 id = 3, num = -5"},
        {"AddProp", &CBagItems::AddProp, "CBagDlg::AddProp 道具数量不合法 id = 3, num = -5"},
        {"SubProp", &CBagItems::SubProp, "CBagDlg::SubProp 道具数量不合法 id = 3, num = -5"},
    };
    // Member pointers put the three methods through the same checks. For SubProp the sign matters
    // most: 2 - (-5) would raise the count to 7.
    for (const auto& c : negatives) {
        SCOPED_TRACE(c.what);
        CBagItems bag;
        bag.SetProp(3, 2);
        (bag.*c.change)(3, -5);
        EXPECT_EQ(bag.GetPropCount(3), 2);
        EXPECT_EQ(bag.Order(), (std::vector<int>{3}));
        EXPECT_EQ(log.Count(c.line), 1);
        // A new item with a negative count is not shown either.
        (bag.*c.change)(4, INT_MIN);
        // INT_MIN has no positive counterpart in int, so a refusal must not depend on negating the
        // count.
        EXPECT_EQ(bag.GetPropCount(4), 0);
        EXPECT_EQ(bag.Order(), (std::vector<int>{3}));
    }
}

TEST(BagItems, ReadsTheGridFromTheSkin) {
    testdir::TempDir dir;
    const std::string ini = dir / "config.ini";
    const struct {
        const char* name;
        std::string config;
        std::vector<Rect> cells;
    } cases[] = {
        {"three cells, one malformed",
         "[config]\r\ngridsize=40,30\r\ngridnum=3\r\ngridpt00=10,20\r\ngridpt01=60,20\r\n"
         "gridpt02=1,2,3\r\n",
         {{10, 20, 50, 50}, {60, 20, 100, 50}, {0, 0, 40, 30}}},
        {"gridnum 0", "[config]\r\ngridsize=40,30\r\ngridnum=0\r\ngridpt00=10,20\r\n", {}},
        {"gridnum below 0", "[config]\r\ngridsize=40,30\r\ngridnum=-2\r\ngridpt00=10,20\r\n", {}},
        {"no keys", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testdir::WriteFile(ini, c.config));
        CBagGrid grid;
        grid.Read(ini);
        // A cell is its point plus the grid size: 10,20 with 40,30 gives 10,20 to 50,50. The
        // malformed point counts as 0,0 and keeps its cell, so later slots would not shift. With
        // gridnum 0 or below, gridpt00 is ignored.
        EXPECT_EQ(grid.Cells(), c.cells);
    }
}

TEST(BagItems, SlotsAndHighlightAreas) {
    CBagGrid grid;
    grid.SetCells({{10, 10, 70, 70}, {80, 10, 140, 70}, {10, 10, 30, 30}});
    EXPECT_EQ(grid.SlotAt(10, 10), 0);  // the first that holds it
    EXPECT_EQ(grid.SlotAt(69, 69), 0);
    // Left and top edges belong to a cell, right and bottom do not: 69 is inside the first cell,
    // 70 already in the gap before the second.
    EXPECT_EQ(grid.SlotAt(70, 10), -1);
    EXPECT_EQ(grid.SlotAt(80, 69), 1);
    // (60 - 55) / 2 = 2 truncated; a larger picture gives a negative offset, truncated to 0
    EXPECT_EQ(grid.HighlightArea(0, QSize(55, 56)), (Rect{12, 12, 67, 68}));
    EXPECT_EQ(grid.HighlightArea(1, QSize(61, 60)), (Rect{80, 10, 141, 70}));
    // SlotAt answers -1 for a miss, and HighlightArea takes that, or an index past the last cell,
    // as an empty area.
    EXPECT_TRUE(grid.HighlightArea(-1, QSize(10, 10)).IsEmpty());
    EXPECT_TRUE(grid.HighlightArea(3, QSize(10, 10)).IsEmpty());
}

TEST(BagItems, TipShowsTheValidityLineForTimedItemsThatHaveOne) {
    PropInfo prop;
    prop.name = "VIP卡";
    prop.use = "双击使用";
    prop.dsp = "尊贵身份";
    const BagTipColours colours{1, 2, 3, 4};
    const struct {
        int type;
        const char* validity;
        bool line;
    } cases[] = {{0, "2026-01-01 00:00:00", false},
                 {1, "2026-01-01 00:00:00", true},
                 {2, "2026-01-01 00:00:00", true},
                 {1, "", false}};
    // The validity line needs both a type other than 0 and a text: type 0 drops it despite the
    // date, and type 1 drops it when the text is empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        prop.type = c.type;
        const std::vector<TipTextItem> items = BagTipItems(prop, c.validity, colours);
        std::vector<std::string> texts;
        for (const TipTextItem& i : items) texts.push_back(i.text);
        std::vector<std::string> expected{"VIP卡", "使用： ", "双击使用"};
        if (c.line) {
            expected.insert(expected.end(), {"有效期： ", c.validity});
            // The validity label and its text follow the first three texts, hence indexes 3 and 4.
            EXPECT_EQ(items[3].rect, (Rect{10, 47, 58, 59}));
            EXPECT_EQ(items[4].rect, (Rect{57, 47, 201, 59}));
            EXPECT_EQ(items[4].colour, 3u);
        }
        expected.insert(expected.end(), {"描叙： ", "尊贵身份"});
        EXPECT_EQ(texts, expected);
        // The last text starts at 47 without the validity line; with it, that line takes 47 and
        // pushes the text down 17 to 64.
        EXPECT_EQ(items.back().rect.top, c.line ? 64 : 47);
    }
}

}  // namespace
