// The task rows' and the task dialog's rules without windows: texts, the row button, the
// countdown's one notice per report, the tabs and the badges.
#include <gtest/gtest.h>

#include <optional>

#include "service/TaskBoard.h"
#include "service/TaskListItem.h"

namespace {

// Builds a row the way a report does: the task's description first, then its state. Progress is
// always reported as 3 against a total of 10, so a test can tell which of the two a row shows.
TaskListItem Row(int status, int lefttime, bool showlefttime = true) {
    TaskInfo info;
    info.id = 5;
    info.name = "任务";
    info.total = 10;
    info.showlefttime = showlefttime;
    TaskListItem row = TaskListItem::FromInfo(info);
    row.SetState(status, 3, lefttime);
    return row;
}

// Hours are minutes / 60 and minutes the remainder, and a part that is zero is left out: 125 gives
// 2 hours 5 minutes, 60 just 1 hour. From zero down only the heading remains; -65 checks that no
// negative hours or minutes are printed.
TEST(TaskListItemTest, RemainingTimeText) {
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{61, "剩余时间：1小时1分钟"},
                 {60, "剩余时间：1小时"},
                 {59, "剩余时间：59分钟"},
                 {125, "剩余时间：2小时5分钟"},
                 {0, "剩余时间："},
                 {-5, "剩余时间："},
                 {-65, "剩余时间："}};
    for (const auto& c : cases) EXPECT_EQ(Row(1, c.minutes).LeftTimeText(), c.text) << c.minutes;
}

// Status 2 replaces the reported 3 by the total of 10. Status 4 keeps the reported number.
TEST(TaskListItemTest, FinishedRowShowsItsTotal) {
    EXPECT_EQ(Row(2, 0).progress, 10);
    EXPECT_EQ(Row(1, 0).progress, 3);
    EXPECT_EQ(Row(4, 0).progress, 3);
}

TEST(TaskListItemTest, ButtonUnderTheMouse) {
    TaskListItem row = Row(0, 0);
    // Row 1 starts at 1 x 110 and ends at 220. The button keeps 15 pixels from the right and
    // bottom edges: 500 - 15 = 485 and 220 - 15 = 205, less its size of 80 x 30 gives 405 and 175.
    row.Place(1, 500, 110, 80, 30);
    EXPECT_EQ(row.rowRect, (Rect{0, 110, 500, 220}));
    EXPECT_EQ(row.buttonRect, (Rect{405, 175, 485, 205}));
    const int inX = 410, inY = 180, outX = 10, outY = 10;
    std::optional<TaskAction> notify;
    // The results asserted here are true where the button's state changed and false where it did
    // not: 0 is normal, 1 under the mouse, 2 pressed.
    EXPECT_TRUE(row.MouseMove(inX, inY));
    EXPECT_EQ(row.buttonState, 1);
    EXPECT_TRUE(row.MouseDown(inX, inY));
    EXPECT_EQ(row.buttonState, 2);
    // Released outside: stays pressed until the next move.
    EXPECT_FALSE(row.MouseUp(outX, outY, &notify));
    EXPECT_EQ(row.buttonState, 2);
    EXPECT_FALSE(notify);
    EXPECT_TRUE(row.MouseMove(outX, outY));
    EXPECT_EQ(row.buttonState, 0);
    // Pressed and released inside: the accept notice.
    row.MouseDown(inX, inY);
    row.MouseUp(inX, inY, &notify);
    EXPECT_EQ(row.buttonState, 1);
    EXPECT_EQ(notify, kTaskAccept);
}

// Only statuses 0 and 4 give a notice on release; for the others the optional stays empty. In row
// 0 the button spans 405 to 485 and 65 to 95, so (410, 70) is inside it.
TEST(TaskListItemTest, ReleaseNoticeByStatus) {
    const struct {
        int status;
        std::optional<TaskAction> notice;
    } cases[] = {
        {0, kTaskAccept}, {1, std::nullopt}, {2, std::nullopt}, {4, kTaskClaim}, {3, std::nullopt}};
    for (const auto& c : cases) {
        TaskListItem row = Row(c.status, 10);
        row.Place(0, 500, 110, 80, 30);
        std::optional<TaskAction> notify;
        row.MouseDown(410, 70);
        row.MouseUp(410, 70, &notify);
        EXPECT_EQ(notify, c.notice) << c.status;
    }
}

// The notice comes when the count reaches zero, 2 to 1 to 0. After that the row goes on counting
// below zero without another notice until SetState arms it again; the next count, from -3 to -4,
// then gives one at once.
TEST(TaskListItemTest, TimeUpIsNoticedOncePerReport) {
    TaskListItem row = Row(1, 2);
    bool timeUp = false;
    EXPECT_TRUE(row.CountDown(&timeUp));
    EXPECT_EQ(row.lefttime, 1);
    EXPECT_FALSE(timeUp);
    EXPECT_TRUE(row.CountDown(&timeUp));
    EXPECT_TRUE(timeUp);
    for (int minute = 0; minute < 3; ++minute) {
        EXPECT_TRUE(row.CountDown(&timeUp));
        EXPECT_FALSE(timeUp);
    }
    EXPECT_EQ(row.lefttime, -3);
    row.SetState(1, 3, -3);  // the server reported the task again
    row.CountDown(&timeUp);
    EXPECT_TRUE(timeUp);
    // Rows that are not counted.
    for (TaskListItem other : {Row(1, 0, false), Row(0, 0), Row(2, 0)}) {
        EXPECT_FALSE(other.CountDown(&timeUp));
        EXPECT_FALSE(timeUp);
        EXPECT_EQ(other.lefttime, 0);
    }
}

// The answer depends on the open tab and on both statuses: kSet if the new status belongs on the
// tab, kRemove if only the old one did, kNone if neither. The finish tab takes 2 and 4, so going
// from 4 to 2 keeps the task there. Tab 0 lists nothing, yet the board must still store the new
// status.
TEST(TaskBoardTest, OpenTabFollowsAStatusChange) {
    const struct {
        int tab;
        int from, to;
        CTaskBoard::ListChange change;
    } cases[] = {
        {CTaskBoard::kTabGot, 1, 2, CTaskBoard::ListChange::kRemove},
        {CTaskBoard::kTabFinish, 1, 2, CTaskBoard::ListChange::kSet},
        {CTaskBoard::kTabAll, 1, 2, CTaskBoard::ListChange::kSet},
        {CTaskBoard::kTabFinish, 1, 4, CTaskBoard::ListChange::kSet},
        {CTaskBoard::kTabFinish, 4, 2, CTaskBoard::ListChange::kSet},
        {CTaskBoard::kTabWait, 1, 2, CTaskBoard::ListChange::kNone},
        {CTaskBoard::kTabWait, 0, 1, CTaskBoard::ListChange::kRemove},
        {0, 0, 1, CTaskBoard::ListChange::kNone},
    };
    for (const auto& c : cases) {
        CTaskBoard board;
        // Gives the board an old status to compare with; its own answer is not of interest.
        board.Update({9, c.from, 1, 30}, c.tab);
        EXPECT_EQ(board.Update({9, c.to, 2, 30}, c.tab), c.change)
            << c.tab << ": " << c.from << " to " << c.to;
        EXPECT_EQ(board.States().at(9).status, c.to);
    }
    CTaskBoard fresh;  // a first report of another status changes nothing on a status tab
    EXPECT_EQ(fresh.Update({9, 2, 0, 0}, CTaskBoard::kTabGot), CTaskBoard::ListChange::kNone);
}

// The reports come out of order and the tabs list them by id. Status 7 belongs to no status tab,
// so task 5 is counted in all alone: 6 against 2 + 1 + 2.
TEST(TaskBoardTest, TabsAndBadges) {
    CTaskBoard board;
    for (const TaskProgress& p : std::initializer_list<TaskProgress>{
             {30, 0, 0, 0}, {10, 1, 2, 5}, {20, 4, 3, 0}, {15, 2, 1, 0}, {999, 0, 0, 0}, {5, 7}})
        board.Update(p, CTaskBoard::kTabAll);
    const CTaskBoard::Badges b = board.Count();
    EXPECT_EQ(b.all, 6);
    EXPECT_EQ(b.wait, 2);
    EXPECT_EQ(b.got, 1);
    EXPECT_EQ(b.finish, 2);  // statuses 2 and 4
    auto ids = [&](int tab) {
        std::vector<int> out;
        for (const TaskProgress& p : board.ForTab(tab)) out.push_back(p.taskId);
        return out;
    };
    EXPECT_EQ(ids(CTaskBoard::kTabAll), (std::vector<int>{5, 10, 15, 20, 30, 999}));
    EXPECT_EQ(ids(CTaskBoard::kTabWait), (std::vector<int>{30, 999}));
    EXPECT_EQ(ids(CTaskBoard::kTabGot), (std::vector<int>{10}));
    EXPECT_EQ(ids(CTaskBoard::kTabFinish), (std::vector<int>{15, 20}));
}

// The first call for a task answers true and marks it, so further calls answer false. A new report
// clears the mark even when the status is unchanged. Task 8 was not reported at all and still gets
// its one notice.
TEST(TaskBoardTest, OneTimeUpPerReport) {
    CTaskBoard board;
    board.Update({4, 1, 0, 0}, CTaskBoard::kTabAll);
    EXPECT_TRUE(board.TakeTimeUp(4));
    EXPECT_FALSE(board.TakeTimeUp(4));
    EXPECT_TRUE(board.TakeTimeUp(8));  // each task on its own
    board.Update({4, 1, 0, -1}, CTaskBoard::kTabAll);
    EXPECT_TRUE(board.TakeTimeUp(4));
}

}  // namespace
