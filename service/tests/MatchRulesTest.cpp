#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "service/MatchRules.h"
#include "testing/TempDir.h"

namespace {

// The room skin's page: background 571 x 530, row height 30, a row-button frame of 16 x 20.
constexpr int W = 571, H = 530, FW = 16, FH = 20, R = 30;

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

TEST(MatchLayoutTest, RowsAfterTheSelectedOneSitAtTheBottom) {
    auto rows = Rows(3);
    const MatchLayout layout = LayoutRows(rows, 101, W, H, FW, FH, R);
    EXPECT_EQ(rows[0].row, (Rect{15, 48, 556, 78}));
    EXPECT_EQ(rows[0].button, (Rect{525, 53, 541, 73}));
    EXPECT_EQ(rows[1].row, (Rect{15, 78, 556, 108}));
    ASSERT_TRUE(layout.selected);
    EXPECT_EQ(layout.detailBox, (Rect{0, 108, 556, 496}));
    EXPECT_EQ(rows[2].row, (Rect{15, 496, 556, 526}));
    EXPECT_EQ(H - rows[2].row.bottom, 4);
    EXPECT_EQ(layout.bannerFrame, (Rect{35, 178, 544, 486}));
    EXPECT_TRUE(layout.bannerShown);
    EXPECT_EQ(layout.bigButton, MATCHBTN_SIGN);
}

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
        // 20 rows leave the detail box below the first row a negative height: it is empty.
        {"more rows than fit", 20, 100, true, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = Rows(c.rows);
        const MatchLayout layout = LayoutRows(rows, c.selected, W, H, FW, FH, R);
        EXPECT_EQ(layout.selected, c.selectedShown);
        EXPECT_FALSE(layout.bannerShown);
        if (c.selectedShown) {
            EXPECT_EQ(layout.detailBox.Height(), 0);
            EXPECT_EQ(layout.detailBox.top, 78);
        } else {
            EXPECT_EQ(layout.bigButton, 0);
        }
        if (c.rows > 1) {
            EXPECT_EQ(rows[1].row.top, c.nextRowTop);
        }
    }
}

TEST(MatchRulesTest, ButtonsAndFlagsByStatus) {
    struct Case {
        int32_t status;
        bool signedUp;
        int bigButton;
        bool rowButtonActs;
        int leaveFlags;
    };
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
    EXPECT_EQ(MatchStartText(full, now), "满6人开赛");
    EXPECT_EQ(MatchConditionText(full), "开赛条件: 满6人开赛");
    room.starttime = static_cast<int32_t>(now + 3600);
    MatchListItem timed = MakeMatchListItem(room);
    EXPECT_EQ(MatchStartText(timed, now).rfind("今天 ", 0), 0u);
    EXPECT_EQ(MatchConditionText(timed), "开赛条件: 准点开赛");
}

TEST(MatchRulesTest, ABannerThatIsNoPictureIsMissing) {
    testdir::TempDir dir;
    const std::string folder = dir.path() + "/";
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "7.png"), "PNG"));
    ASSERT_TRUE(testdir::WriteFile(folder + "8.png", "<html><body>404 Not Found</body></html>"));
    ASSERT_TRUE(testdir::WriteFile(folder + "9.png", ""));
    EXPECT_EQ(BannerFileName(7), "7.png");
    EXPECT_FALSE(BannerMissing(folder, 7));
    EXPECT_TRUE(BannerMissing(folder, 8));
    EXPECT_TRUE(BannerMissing(folder, 9));
    EXPECT_TRUE(BannerMissing(folder, 10));
}

}  // namespace
