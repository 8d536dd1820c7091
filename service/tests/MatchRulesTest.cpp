/*
 * Checks the match page's rules as plain functions, with no page built: where rows, details and
 * banner go, which buttons a status gives, which match stays selected, the start texts and whether
 * a banner file is usable. LayoutRows writes the rectangles of the rows into the vector it is
 * given and returns the rest as a MatchLayout, so a test reads both after one call. OffsetShowing
 * then takes that layout and a row already placed by it. Expected places are written out or worked
 * from the page constants below.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "service/MatchRules.h"
#include "testing/TempDir.h"

namespace {

// The room skin's page: background 571 x 530, row height 30, a row-button frame of 16 x 20.
constexpr int W = 571, H = 530, FW = 16, FH = 20, R = 30;

// Room ids run from 100 in list order, so selecting 100 + i picks the row at index i, and 0 picks
// none.
std::vector<MatchListItem> Rows(int count, int32_t status = 1, bool signedUp = false) {
    std::vector<MatchListItem> rows;
    for (int i = 0; i < count; ++i) {
        RoomInfo room;
        room.roomid = 100 + i;
        room.status = status;
        room.bsignup = signedUp;
        rows.push_back(MakeMatchListItem(room));
    }
    return rows;
}

// Rows 0 and 1 run down from 48. Row 2 follows the selected one, so it is placed from the foot:
// 530 - 4 - 30 = 496. The details take what lies between, 108 to 496.
TEST(MatchLayoutTest, RowsAfterTheSelectedOneSitAtTheBottom) {
    auto rows = Rows(3);
    const MatchLayout layout = LayoutRows(rows, 101, W, H, FW, FH, R);
    EXPECT_EQ(rows[0].row, (Rect{15, 48, 556, 78}));
    // The 20-high button is centred in the 30-high row, (30 - 20) / 2 = 5 below its top, and ends
    // 15 short of the row's right edge: 556 - 15 = 541.
    EXPECT_EQ(rows[0].button, (Rect{525, 53, 541, 73}));
    EXPECT_EQ(rows[1].row, (Rect{15, 78, 556, 108}));
    ASSERT_TRUE(layout.selected);
    EXPECT_EQ(layout.detailBox, (Rect{0, 108, 556, 496}));
    EXPECT_EQ(rows[2].row, (Rect{15, 496, 556, 526}));
    EXPECT_EQ(H - rows[2].row.bottom, 4);
    // The frame is the detail box drawn in: 70 from its top (108 + 70 = 178), 10 from its foot
    // (496 - 10 = 486) and 12 from its right edge (556 - 12 = 544).
    EXPECT_EQ(layout.bannerFrame, (Rect{35, 178, 544, 486}));
    EXPECT_TRUE(layout.bannerShown);
    EXPECT_EQ(layout.bigButton, MATCHBTN_SIGN);
}

// An id that matches no row must act like no selection at all, with the second row directly under
// the first at 48 + 30 = 78.
TEST(MatchLayoutTest, NoSelectionOrNoRoomShowsNoDetails) {
    struct Case {
        const char* name;
        int rows;
        int32_t selected;
        bool selectedShown;
        int nextRowTop;  // the second row's top, when there is one
    };
    const Case cases[] = {
        {"empty list", 0, 100, false, 0},
        {"nothing selected", 3, 0, false, 78},
        {"selection not listed", 3, 999, false, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = Rows(c.rows);
        const MatchLayout layout = LayoutRows(rows, c.selected, W, H, FW, FH, R);
        EXPECT_EQ(layout.selected, c.selectedShown);
        EXPECT_FALSE(layout.bannerShown);
        EXPECT_EQ(layout.bigButton, 0);
        // The empty list has no second row to read.
        if (c.rows > 1) {
            EXPECT_EQ(rows[1].row.top, c.nextRowTop);
        }
    }
}

// Everything fits between y = 48 and 4 above the bottom (478 pixels here): the rows stand where
// they always did, whatever offset is asked for, and nothing scrolls.
TEST(MatchLayoutTest, AListThatFitsKeepsItsRowsAndDoesNotScroll) {
    struct Case {
        int rows;
        int selectedIndex;  // -1: none
    };
    // Nine rows with details and fifteen without are the most that fit. The details need 526 - 346
    // = 180, so nine rows take 270 + 180 = 450 of the 478 and ten would take 480; without details
    // fifteen take 450 and sixteen 480.
    const Case cases[] = {{1, 0}, {3, 0}, {3, 2}, {9, 0}, {9, 4}, {9, 8}, {15, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, selected " << c.selectedIndex);
        for (int offset : {0, 90}) {
            auto rows = Rows(c.rows);
            const int32_t selected = c.selectedIndex < 0 ? 0 : 100 + c.selectedIndex;
            const MatchLayout layout = LayoutRows(rows, selected, W, H, FW, FH, R, offset);
            EXPECT_FALSE(layout.Scrolls());
            EXPECT_EQ(layout.offset, 0);
            EXPECT_EQ(layout.rowBand, (Rect{15, 48, W - 15, H - 4}));
            const int sel = c.selectedIndex;
            for (int i = 0; i < c.rows; ++i) {
                // From 48 down to the selected row, then the followers end 4 above the bottom.
                const int top = sel < 0 || i <= sel ? 48 + R * i : H - 4 - R * (c.rows - i);
                EXPECT_EQ(rows[i].row, (Rect{15, top, W - 15, top + R})) << i;
            }
            if (sel >= 0) {
                ASSERT_TRUE(layout.selected);
                // With the last row selected nothing follows it, so the details run down to 4
                // above the bottom.
                const int bottom = sel + 1 < c.rows ? rows[sel + 1].row.top : H - 4;
                EXPECT_EQ(layout.detailBox, (Rect{0, rows[sel].row.bottom, W - 15, bottom}));
                // The tightest case is nine rows, which leaves 478 - 270 = 208 for the 180 needed.
                EXPECT_GE(layout.detailBox.Height(), kMatchDetailHeight);
            } else {
                EXPECT_FALSE(layout.selected);
            }
        }
    }
}

// Too many rows: the details keep the bottom at their least height, the rows scroll above them
// in their order, and the offset stays within the rows.
TEST(MatchLayoutTest, RowsThatDoNotFitScrollInTheirBandAboveTheDetails) {
    struct Case {
        const char* name;
        int rows;
        int32_t selected;
        int offset;
        int bandBottom;
        int expectedOffset;
    };
    const int detailTop = H - 4 - kMatchDetailHeight;  // 346
    // The largest offset is the content height less the band height. With details the band is 346
    // - 48 = 298 high, so forty rows stop at 1200 - 298 = 902; without them it is 478 and they
    // stop at 722. Ten rows with details and sixteen without overflow by just 2, so the 60 asked
    // for is cut to 2.
    const Case cases[] = {
        {"forty, the first selected", 40, 100, 0, detailTop, 0},
        {"forty, scrolled", 40, 120, 330, detailTop, 330},
        {"forty, past the end", 40, 100, 5000, detailTop, 40 * R - (detailTop - 48)},
        {"forty, before the start", 40, 100, -30, detailTop, 0},
        {"forty, nothing selected", 40, 0, 5000, H - 4, 40 * R - (H - 4 - 48)},
        {"ten do not fit with details", 10, 109, 60, detailTop, 10 * R - (detailTop - 48)},
        {"sixteen do not fit at all", 16, 0, 60, H - 4, 16 * R - (H - 4 - 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = Rows(c.rows, 1, true);
        const MatchLayout layout = LayoutRows(rows, c.selected, W, H, FW, FH, R, c.offset);
        EXPECT_TRUE(layout.Scrolls());
        EXPECT_EQ(layout.rowBand, (Rect{15, 48, W - 15, c.bandBottom}));
        EXPECT_EQ(layout.contentHeight, c.rows * R);
        EXPECT_EQ(layout.offset, c.expectedOffset);
        for (int i = 0; i < c.rows; ++i) {
            // Rows outside the band keep their shifted places instead of being clamped: at offset
            // 330 the first row's top is 48 - 330 = -282. A row's rectangle alone does not tell
            // whether it is in sight; rowBand does.
            const int top = 48 + R * i - c.expectedOffset;
            EXPECT_EQ(rows[i].row, (Rect{15, top, W - 15, top + R})) << i;
            EXPECT_EQ(rows[i].button, (Rect{525, top + 5, 541, top + 25})) << i;
        }
        if (c.selected != 0) {
            ASSERT_TRUE(layout.selected);
            EXPECT_EQ(layout.detailBox, (Rect{0, detailTop, W - 15, H - 4}));
            EXPECT_EQ(layout.bannerFrame, (Rect{35, detailTop + 70, W - 27, H - 14}));
            EXPECT_TRUE(layout.bannerShown);
            EXPECT_EQ(layout.bigButton, MATCHBTN_OUT);
        } else {
            EXPECT_FALSE(layout.selected);
            EXPECT_EQ(layout.bigButton, 0);
        }
    }
}

// The rows are passed as the layout placed them, already shifted by 300: row 12 stands at 48 + 360
// - 300 = 108. The layout's own offset is needed to get back to content positions, which is what
// the numbers beside the cases are.
TEST(MatchLayoutTest, ARowIsBroughtIntoTheBandWithTheLeastScroll) {
    auto rows = Rows(40);
    const MatchLayout layout = LayoutRows(rows, 100, W, H, FW, FH, R, 300);
    ASSERT_EQ(layout.offset, 300);
    const int band = layout.rowBand.Height();  // 298: rows 300 to 598 of the content show
    struct Case {
        int index;
        int offset;
    };
    // Row 19 spans 570 to 600 of the content, so 600 - 298 = 302 is enough to show its foot, 2
    // further than now. Row 30 needs 930 - 298 = 632.
    const Case cases[] = {
        {12, 300},         // 360 to 390: in sight already
        {5, 150},          // above: its top comes to the band's top
        {19, 600 - band},  // cut at the foot: its bottom comes to the band's foot
        {30, 930 - band},  // below
        {10, 300},         // its top on the band's top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OffsetShowing(layout, rows[c.index].row), c.offset) << c.index;
    }
    // A band lower than a row shows the row's top.
    auto few = Rows(3);
    // A page 72 high leaves a band from 48 to 68. Row 1 covers 30 to 60 of the content; showing
    // its foot would take an offset of 60 - 20 = 40 and cut off its top, so the top wins with 30.
    const MatchLayout tiny = LayoutRows(few, 0, W, 48 + 4 + 20, FW, FH, R, 0);
    ASSERT_EQ(tiny.rowBand.Height(), 20);
    EXPECT_EQ(OffsetShowing(tiny, few[1].row), R);
}

TEST(MatchRulesTest, ButtonsAndFlagsByStatus) {
    struct Case {
        int32_t status;
        bool signedUp;
        int bigButton;
        bool rowButtonActs;
        int leaveFlags;
    };
    // The flags hold 1 in every case, with 2 added at status 2 whether signed up or not, and 4
    // added for a signed-up player at status 1 (1 + 4 = 5) but not at status 3. A status without a
    // button of its own, such as 7, gives 0.
    const Case cases[] = {
        {0, false, MATCHBTN_READY, false, 1},
        {1, true, MATCHBTN_OUT, true, 5},
        {1, false, MATCHBTN_SIGN, true, 1},
        {2, false, MATCHBTN_START, false, 3},
        {2, true, MATCHBTN_START, false, 3},
        {3, true, MATCHBTN_END, false, 1},
        {7, false, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " signed up " << c.signedUp);
        EXPECT_EQ(BigButtonFor(c.status, c.signedUp), c.bigButton);
        EXPECT_EQ(RowButtonActs(c.status), c.rowButtonActs);
        EXPECT_EQ(LeaveMatchFlags(c.status, c.signedUp), c.leaveFlags);
    }
}

// A selection survives a load while its match is still listed; otherwise the first match takes
// over, or 0 when the list is empty. For a row click the current selection comes first and the
// clicked row second, and the same id twice clears it.
TEST(MatchRulesTest, SelectionRepairAndToggle) {
    EXPECT_EQ(SelectionAfterLoad(102, {101, 102}), 102);
    EXPECT_EQ(SelectionAfterLoad(103, {101, 102}), 101);
    EXPECT_EQ(SelectionAfterLoad(103, {}), 0);
    EXPECT_EQ(SelectionAfterRowClick(102, 102), 0);
    EXPECT_EQ(SelectionAfterRowClick(102, 101), 101);
}

TEST(MatchRulesTest, StartTextsFollowTheStartTime) {
    const std::time_t now = 1767240000;  // 2026-01-01 12:00 in UTC+8
    RoomInfo room;
    room.total = 6;
    room.needgold = "200金币";
    MatchListItem full = MakeMatchListItem(room);
    EXPECT_EQ(full.feeText, "200金币");
    // No start time has been set yet, so the text goes by the player count in total.
    EXPECT_EQ(MatchStartText(full, now), "满6人开赛");
    EXPECT_EQ(MatchConditionText(full), "开赛条件: 满6人开赛");
    room.starttime = static_cast<int32_t>(now + 3600);
    MatchListItem timed = MakeMatchListItem(room);
    // An hour after noon is still the same day. Searching from position 0 can match only at the
    // very start, so this checks the prefix and leaves the text after it open.
    EXPECT_EQ(MatchStartText(timed, now).rfind("今天 ", 0), 0u);
    EXPECT_EQ(MatchConditionText(timed), "开赛条件: 准点开赛");
}

TEST(MatchRulesTest, ABannerThatIsNoPictureIsMissing) {
    testdir::TempDir dir;
    // File names are appended directly, so the folder needs its closing slash.
    const std::string folder = dir.path() + "/";
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "7.png"), "PNG"));
    ASSERT_TRUE(testdir::WriteFile(folder + "8.png", "<html><body>404 Not Found</body></html>"));
    ASSERT_TRUE(testdir::WriteFile(folder + "9.png", ""));
    EXPECT_EQ(BannerFileName(7), "7.png");
    EXPECT_FALSE(BannerMissing(folder, 7));
    // This file exists and is not empty, so neither presence nor size is enough: the content has
    // to read as a picture. 10.png below was never written.
    EXPECT_TRUE(BannerMissing(folder, 8));
    EXPECT_TRUE(BannerMissing(folder, 9));
    EXPECT_TRUE(BannerMissing(folder, 10));
}

}  // namespace
