#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/PaintCount.h"
#include "testing/WindowSystem.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/QDScrollBar.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

// What the panel does for the list: it receives the tasks' events and hands each to the row.
// The tasks are the test's, as they are the controller's in the program: the list only shows
// them.
class Panel : public QWidget, public Platform::IMsgReceiver {
  public:
    Panel() {
        resize(460, 187);
        list.Create(this);
        list.setGeometry(5, 38, 450, 96);
        list.SetTaskManager(&manager);
        manager.SetTargetWindow(this);
        for (const auto& [width, title] : {std::pair{105, "任务名"}, std::pair{60, "大小"},
                                           std::pair{210, "进度"}, std::pair{70, "速度"}}) {
            list.AddColumn(width, title);
        }
    }
    ~Panel() override { manager.SetTargetWindow(nullptr); }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM) override {
        if (id != WM_UPDATE_TASK_EVENT) return 0;
        // As the panel takes them: every event until none is left.
        for (UpdateTask* task; (task = manager.GetTask(static_cast<int>(wParam))) != nullptr;) {
            if (!list.OnTaskEvent(task->ListRow(), task)) break;
            taken.fetch_add(1);
        }
        return 0;
    }

    // A task of the manager with its row, as the panel adds one (not started).
    UpdateTask* AddTask(const std::string& name) {
        const int id = manager.AddTask("key", name, 0, "net/key.xml.zip", "net/", "games\\key\\",
                                       "Update\\key\\", 3);
        const int row = list.AddTaskRow();
        UpdateTask* task = manager.GetTask(id);
        task->SetListRow(row);
        list.OnTaskEvent(row, task);
        return task;
    }

    UpdateTaskManager manager;  // destroyed after the list, which holds it
    QDListCtrl list;
    std::atomic<int> taken{0};  // the events the rows took
};

class Finished : public EventSubscriber {
  public:
    void OnFinished(TaskFinished record) {
        results.push_back(record.result);
        texts.push_back(record.text);
        names.push_back(record.task != nullptr ? record.task->DisplayName() : "");
        tasks.push_back(record.task.get());
    }
    std::vector<int> results;
    std::vector<std::string> texts;
    std::vector<std::string> names;
    std::vector<const UpdateTask*> tasks;
};

struct Event {
    int code;
    std::string text;
    int speed;
    int64_t current, currentTotal, done, total;
};

class ListCtrl : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        panel.list.taskFinished.Connect(&finished, &Finished::OnFinished);
        panel.list.SetConfirmer(
            [this](QWidget* owner, const std::string& text, const std::string& caption) {
                questions.push_back(caption + ": " + text);
                EXPECT_EQ(owner, &panel.list);
                return answer;
            });
    }

    // Posts the events from a worker thread of the test, then lets the user-interface thread
    // take them and what the rows post in turn.
    void Feed(UpdateTask* task, const std::vector<Event>& events) {
        std::thread worker([&] {
            for (const Event& e : events) {
                task->PostEvent(e.code, e.text, e.speed, e.current, e.currentTotal, e.done,
                                e.total);
            }
        });
        worker.join();
        Deliver();
    }
    static void Deliver() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    DownloadTaskRow* Row(UpdateTask* task) { return panel.list.FindRow(task->ListRow()); }

    UiTest::ProgramHome m_home;
    Panel panel;
    Finished finished;
    std::vector<std::string> questions;
    bool answer = false;
};

TEST_F(ListCtrl, TheFirstRowIsSelectedAndCancelAsksAboutIt) {
    UpdateTask* first = panel.AddTask("斗地主");
    panel.AddTask("象棋");
    ASSERT_NE(Row(first), nullptr);
    EXPECT_EQ(panel.list.SelectedRow(), Row(first));
    EXPECT_TRUE(Row(first)->selected);
    EXPECT_EQ(Row(first)->taskName, "斗地主");  // shown before the first event
    EXPECT_EQ(Row(first)->stateText, "正在连接");
    EXPECT_EQ(Row(first)->taskId, first->Id());

    // No: the task and its row stay as they were.
    EXPECT_EQ(panel.list.CancelSelected(), 0);
    EXPECT_EQ(questions, (std::vector<std::string>{"提示: 确定关闭末完成的更新任务吗?"}));
    EXPECT_EQ(panel.list.RowCount(), 2);
    EXPECT_NE(panel.manager.GetTask(first->Id()), nullptr);
    EXPECT_TRUE(finished.results.empty());

    // Yes: reported as cancelled and its row removed; the task is its owner's to release.
    answer = true;
    const int id = first->Id();
    panel.list.CancelSelected();
    EXPECT_EQ(finished.results, std::vector<int>{2});
    EXPECT_EQ(finished.texts, std::vector<std::string>{"任务被用户取消"});
    EXPECT_EQ(finished.names, std::vector<std::string>{"斗地主"});
    EXPECT_EQ(finished.tasks, std::vector<const UpdateTask*>{first});
    EXPECT_EQ(panel.manager.GetTask(id), first);
    EXPECT_EQ(panel.list.RowCount(), 1);
    EXPECT_EQ(panel.list.SelectedRow()->taskName, "象棋");
}

TEST_F(ListCtrl, DownloadProgressCountsFinishedFiles) {
    UpdateTask* task = panel.AddTask("麻将");
    Feed(task, {{TASKEVT_DOWNLOAD_PROGRESS, "a.zip", 0, 500, 500, 0, 1000},
                {TASKEVT_FILE_PROGRESS, "a.zip", 0, 500, 500, 0, 0}});
    DownloadTaskRow* row = Row(task);
    EXPECT_EQ(row->totalSize, 1000);
    EXPECT_EQ(row->percent, 50);
    EXPECT_EQ(row->phase, DownloadTaskRow::kDownloading);
    EXPECT_EQ(row->stateText, "正在下载");
    Feed(task, {{TASKEVT_FILE_PROGRESS, "b.zip", 0, 250, 500, 0, 0},
                {TASKEVT_SPEED, "b.zip", 2048, 250, 500, 0, 0}});
    EXPECT_EQ(row->percent, 75);
    EXPECT_EQ(row->finishedBytes, 500);
    EXPECT_EQ(row->speed, 2048);
    EXPECT_EQ(row->stateText, "正在下载");  // a speed event changes nothing else
    // Totals that disagree never push the bar past 100 %.
    Feed(task, {{TASKEVT_FILE_PROGRESS, "c.zip", 0, 4000, 4000, 0, 0}});
    EXPECT_EQ(row->percent, 100);
}

// A row that has checked every file shows the download's own share from the download's start,
// before a byte has come: not the check's full bar.
TEST_F(ListCtrl, ADownloadShowsItsOwnShareFromItsStart) {
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    UpdateTask* task = panel.AddTask("斗地主");
    DownloadTaskRow* row = Row(task);
    Feed(task, {{TASKEVT_FILE_COMPARED, "a.dll", 0, 0, 0, 4, 4}});
    ASSERT_EQ(row->percent, 100);
    ASSERT_EQ(row->phase, DownloadTaskRow::kChecking);
    Feed(task, {{TASKEVT_DOWNLOAD_PROGRESS, "a.zip", 0, 600, 600, 0, 1000}});
    EXPECT_EQ(row->percent, 0);
    EXPECT_EQ(row->phase, DownloadTaskRow::kDownloading);
    EXPECT_EQ(row->stateText, "正在下载");
    // What reaches the screen: the frame's empty inside, no bar of the check's colour.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.list.update();
    const int cell = 1 + 105 + 60, top = 25;
    const QImage shot = Testing::ScreenImage(&panel.list);
    EXPECT_EQ(shot.pixelColor(cell + 50, top + 10), QColor(128, 128, 128));
    if (HasFailure()) UiTest::SaveShot(shot, "list_download_start");
    // Each finished archive moves it on; nothing to download is a download done.
    Feed(task, {{TASKEVT_DOWNLOAD_PROGRESS, "a.zip", 0, 600, 600, 600, 1000}});
    EXPECT_EQ(row->percent, 60);
    UpdateTask* nothing = panel.AddTask("象棋");
    Feed(nothing, {{TASKEVT_FILE_COMPARED, "b.dll", 0, 0, 0, 1, 2},
                   {TASKEVT_DOWNLOAD_PROGRESS, "", 0, 0, 0, 0, 0}});
    EXPECT_EQ(Row(nothing)->percent, 100);
    EXPECT_EQ(Row(nothing)->phase, DownloadTaskRow::kDownloading);
}

TEST_F(ListCtrl, CheckingAndInstallingShowTheirShare) {
    UpdateTask* task = panel.AddTask("围棋");
    DownloadTaskRow* row = Row(task);
    Feed(task, {{TASKEVT_FILE_COMPARED, "a.dll", 0, 0, 0, 3, 4}});
    EXPECT_EQ(row->percent, 75);
    EXPECT_EQ(row->phase, DownloadTaskRow::kChecking);
    EXPECT_EQ(row->stateText, "正在检测");
    Feed(task, {{TASKEVT_INSTALL_PROGRESS, "a.dll", 0, 0, 0, 1, 3}});
    EXPECT_EQ(row->percent, 33);
    EXPECT_EQ(row->phase, DownloadTaskRow::kInstalling);
    EXPECT_EQ(row->stateText, "正在安装");
    Feed(task, {{TASKEVT_INSTALL_PROGRESS, "b.dll", 0, 0, 0, 5, 0}});  // no total: unchanged
    EXPECT_EQ(row->percent, 33);
    // One message takes one event: a message for an empty queue changes nothing.
    panel.list.OnTaskEvent(task->ListRow(), task);
    EXPECT_EQ(row->event.text, "b.dll");
}

TEST_F(ListCtrl, TerminalEventsReportTheirTaskAndRemoveItsRow) {
    struct Case {
        int code;
        std::string text;
        int result;
        std::string reported;
        std::string state;  // the row's state when the event was taken
    };
    const Case cases[] = {
        {TASKEVT_UP_TO_DATE, "", 0, "完成更新", "最新版本"},
        {TASKEVT_DONE, "", 0, "完成更新", "安装成功"},
        {TASKEVT_ERROR, "下载文件失败", 1, "下载文件失败", "正在下载"},
    };
    for (const Case& c : cases) {
        finished.results.clear();
        finished.texts.clear();
        finished.tasks.clear();
        UpdateTask* task = panel.AddTask("牌");
        const int id = task->Id(), rowId = task->ListRow();
        DownloadTaskRow* row = Row(task);
        // The row posts its end to the list; look at it before that message is handled.
        task->PostEvent(TASKEVT_DOWNLOAD_PROGRESS, "a.zip", 0, 1, 1, 0, 10);
        task->PostEvent(c.code, c.text);
        panel.list.OnTaskEvent(rowId, task);
        panel.list.OnTaskEvent(rowId, task);
        EXPECT_TRUE(row->finished) << c.code;
        EXPECT_EQ(row->stateText, c.state) << c.code;
        if (c.code != TASKEVT_ERROR) {
            EXPECT_EQ(row->percent, 100) << c.code;
        }
        Deliver();
        EXPECT_EQ(finished.results, std::vector<int>{c.result}) << c.code;
        EXPECT_EQ(finished.texts, std::vector<std::string>{c.reported}) << c.code;
        EXPECT_EQ(finished.tasks, std::vector<const UpdateTask*>{task}) << c.code;
        // The list only shows the task: its owner releases it.
        EXPECT_EQ(panel.manager.GetTask(id), task) << c.code;
        EXPECT_EQ(panel.list.FindRow(rowId), nullptr) << c.code;
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(panel.list.RowCount(), 0);
}

TEST_F(ListCtrl, ARowWhoseTaskWentIsRemovedWithoutAReport) {
    UpdateTask* task = panel.AddTask("跳棋");
    const int rowId = task->ListRow();
    task->PostEvent(TASKEVT_DONE);
    panel.list.OnTaskEvent(rowId, task);
    panel.manager.RemoveTask(task->Id());  // stopped elsewhere before the row's end arrived
    Deliver();
    EXPECT_TRUE(finished.results.empty());
    EXPECT_EQ(panel.list.FindRow(rowId), nullptr);
    // An end for a row that is not there does nothing.
    Platform::SendMsg(&panel.list, WM_TASKROW_DONE, 9999, TASKEVT_DONE);
    EXPECT_TRUE(finished.results.empty());
}

// The rows end with a terminal code only: any other code is no end, of the row or of its task.
TEST_F(ListCtrl, AnEndOfAnotherCodeEndsNothing) {
    UpdateTask* task = panel.AddTask("跳棋");
    const int rowId = task->ListRow();
    for (const int code : {0, int{TASKEVT_FILE_COMPARED}, int{TASKEVT_SPEED}, 99}) {
        Platform::SendMsg(&panel.list, WM_TASKROW_DONE, static_cast<WPARAM>(rowId), code);
        EXPECT_NE(panel.list.FindRow(rowId), nullptr) << code;
        EXPECT_EQ(panel.manager.GetTask(task->Id()), task) << code;
    }
    EXPECT_TRUE(finished.results.empty());
    EXPECT_TRUE(questions.empty());
    // Its real end still comes through.
    Platform::SendMsg(&panel.list, WM_TASKROW_DONE, static_cast<WPARAM>(rowId), TASKEVT_DONE);
    EXPECT_EQ(finished.results, std::vector<int>{0});
    EXPECT_EQ(panel.list.FindRow(rowId), nullptr);
}

TEST_F(ListCtrl, RemovingARowSelectsTheFirst) {
    panel.AddTask("一");
    UpdateTask* second = panel.AddTask("二");
    UpdateTask* third = panel.AddTask("三");
    panel.list.show();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Testing::MoveTo(&panel.list, QPoint(50, 25 + 2 * 21 + 5));  // over the third row
    Testing::Press(&panel.list, QPoint(50, 25 + 2 * 21 + 5));
    ASSERT_EQ(panel.list.SelectedRow(), Row(third));
    panel.list.RemoveRow(second->ListRow());
    ASSERT_EQ(panel.list.RowCount(), 2);
    const auto& rows = panel.list.Rows();
    EXPECT_EQ(panel.list.SelectedRow(), rows[0].get());
    EXPECT_EQ(panel.list.HoveredRow(), rows[0].get());
    EXPECT_TRUE(rows[0]->selected && rows[0]->hovered);
    EXPECT_FALSE(rows[1]->selected || rows[1]->hovered);
    Testing::Release(&panel.list, QPoint(50, 25 + 2 * 21 + 5));  // the press ends, as a person's
}

TEST_F(ListCtrl, FocusLossKeepsTheSelectionForTheCancelButton) {
    panel.AddTask("一");
    UpdateTask* second = panel.AddTask("二");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Testing::MoveTo(&panel.list, QPoint(50, 50));
    Testing::Press(&panel.list, QPoint(50, 50));
    ASSERT_EQ(panel.list.SelectedRow(), Row(second));
    // The panel holds nothing else to take the focus: the loss is given to the list itself.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&panel.list, &out);
    EXPECT_EQ(panel.list.HoveredRow(), nullptr);
    EXPECT_FALSE(Row(second)->hovered);
    answer = true;
    panel.list.CancelSelected();
    EXPECT_EQ(finished.names, std::vector<std::string>{"二"});
    Testing::Release(&panel.list, QPoint(50, 50));  // the press ends, as a person's
}

TEST_F(ListCtrl, RowsUnderPoints) {
    panel.AddTask("一");
    panel.AddTask("二");
    const auto& rows = panel.list.Rows();
    const std::pair<int, int> cases[] = {{4, -1}, {5, -1}, {24, -1}, {25, 0},
                                         {45, 0}, {46, 1}, {66, 1},  {67, -1}};
    for (const auto& [y, index] : cases) {
        DownloadTaskRow* hit = panel.list.RowAtPoint(QPoint(40, y));
        EXPECT_EQ(hit, index < 0 ? nullptr : rows[static_cast<size_t>(index)].get()) << y;
    }
}

TEST_F(ListCtrl, SizesAndSpeeds) {
    const std::pair<int64_t, const char*> sizes[] = {
        {0, "-"},           {-5, "-"},
        {1536, "1.5KB"},    {1048575, "1024.0KB"},
        {1048576, "1.0MB"}, {int64_t{5} << 30, "5120.0MB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(QDListCtrl::FormatSize(bytes), text);
    EXPECT_EQ(QDListCtrl::FormatSpeed(0), "-");
    EXPECT_EQ(QDListCtrl::FormatSpeed(2048), "2.0KB/秒");
    EXPECT_EQ(QDListCtrl::FormatSpeed(1048576), "1.0MB/秒");
    EXPECT_EQ(BlendColor(RGB(32, 176, 32), RGB(255, 255, 255), 75),
              RGB(32 * 180 / 255 + 75, 176 * 180 / 255 + 75, 32 * 180 / 255 + 75));
    EXPECT_EQ(BlendColor(RGB(32, 176, 32), RGB(0, 0, 0), 75),
              RGB(32 * 180 / 255, 176 * 180 / 255, 32 * 180 / 255));
}

TEST_F(ListCtrl, ScrollingStaysWithinTheRows) {
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QDScrollBar* bar = panel.list.ScrollBar();
    ASSERT_NE(bar, nullptr);
    panel.AddTask("一");
    EXPECT_FALSE(bar->isVisible());  // the rows fit
    for (int i = 0; i < 9; ++i) panel.AddTask("多");
    // 10 rows of 21 in 96 - 25 - 1 = 70 pixels.
    EXPECT_EQ(panel.list.MaxOffset(), 140);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(450 - 1 - 17, 25, 17, 70));
    EXPECT_EQ(bar->ScrollMax(), 209);
    EXPECT_EQ(bar->Page(), 70);

    const auto scroll = [&](int code, int position = 0) {
        Platform::SendMsg(&panel.list, QDScroll::WM_VSCROLL, QDScroll::MakeWParam(code, position),
                          0);
        return panel.list.ScrollOffset();
    };
    const auto wheel = [&](int delta) {
        Testing::Wheel(&panel.list, QPoint(40, 40), delta / 120);
        return panel.list.ScrollOffset();
    };
    EXPECT_EQ(scroll(QDScroll::SB_THUMBTRACK, 5), 5);
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(wheel(120), 0);  // a notch up from 5: 0, not -5
    EXPECT_EQ(wheel(-120), 10);
    EXPECT_EQ(scroll(QDScroll::SB_LINEDOWN), 42);
    EXPECT_EQ(scroll(QDScroll::SB_LINEUP), 10);
    EXPECT_EQ(scroll(QDScroll::SB_PAGEDOWN), 106);  // by the list's height
    EXPECT_EQ(scroll(QDScroll::SB_BOTTOM), 140);
    EXPECT_EQ(scroll(QDScroll::SB_THUMBPOSITION, 100000), 140);
    EXPECT_EQ(wheel(-1200), 140);
    EXPECT_EQ(scroll(QDScroll::SB_PAGEUP), 44);
    EXPECT_EQ(scroll(QDScroll::SB_TOP), 0);
    EXPECT_EQ(scroll(QDScroll::SB_ENDSCROLL), 0);
    // The bar's own commands scroll the list.
    Testing::Click(bar, QPoint(8, 65));  // the down arrow
    EXPECT_EQ(panel.list.ScrollOffset(), 32);
    EXPECT_EQ(scroll(QDScroll::SB_TOP), 0);
    // A row under a point counts the offset.
    scroll(QDScroll::SB_THUMBTRACK, 21);
    EXPECT_EQ(panel.list.RowAtPoint(QPoint(40, 30)), panel.list.Rows()[1].get());
    // Rows going take the offset back within what is left.
    scroll(QDScroll::SB_BOTTOM);
    while (panel.list.RowCount() > 4) panel.list.RemoveRow(panel.list.Rows().back()->rowId);
    EXPECT_EQ(panel.list.ScrollOffset(), 14);
    EXPECT_EQ(bar->Position(), 14);
}

TEST_F(ListCtrl, PaintsRowsWithTheirProgress) {
    const QColor back(250, 250, 250), line(1, 2, 3);
    ASSERT_TRUE(UiTest::LoadFlatAtlas(m_home.Path(), "listctrl_bkg", "listctrl_bkg",
                                      {{"bkg", 20, 40, back}, {"columnline", 2, 16, line}}));
    Platform::SendMsg(&panel.list, WM_QDUI_SKINCHANGED, 0, 0);
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    UpdateTask* task = panel.AddTask("一");
    panel.AddTask("二");
    Feed(task, {{TASKEVT_DOWNLOAD_PROGRESS, "a.zip", 0, 10, 10, 0, 100},
                {TASKEVT_FILE_PROGRESS, "a.zip", 0, 100, 100, 0, 0}});
    ASSERT_EQ(Row(task)->percent, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = Testing::ScreenImage(&panel.list);
    const ListColours colours = QDListCtrl::Colours();
    const int cell = 1 + 105 + 60;                             // the progress cell's left
    const int top = 25;                                        // the first row's top
    EXPECT_EQ(shot.pixelColor(3, 5), UiTest::Shown(back));     // the background
    EXPECT_EQ(shot.pixelColor(106, 12), UiTest::Shown(line));  // a column line
    EXPECT_EQ(shot.pixelColor(5, top + 1), ToQColor(colours.selected));
    EXPECT_EQ(shot.pixelColor(5, top + 22), QColor(255, 255, 255));       // the second stripe
    EXPECT_EQ(shot.pixelColor(105, top + 52), ToQColor(colours.line));    // a column's line
    EXPECT_EQ(shot.pixelColor(104, top + 52), ToQColor(colours.stripe));  // the third stripe
    const COLORREF green = RGB(32, 176, 32);
    EXPECT_EQ(shot.pixelColor(cell + 10, top + 5),
              ToQColor(BlendColor(green, RGB(255, 255, 255), 75)));
    EXPECT_EQ(shot.pixelColor(cell + 50, top + 10), ToQColor(green));
    EXPECT_EQ(shot.pixelColor(cell + 109, top + 10), ToQColor(BlendColor(green, RGB(0, 0, 0), 75)));
    EXPECT_EQ(shot.pixelColor(cell + 110, top + 10), QColor(128, 128, 128));  // 100 in 102
    EXPECT_EQ(shot.pixelColor(cell + 111, top + 10), QColor(64, 64, 64));
    if (HasFailure()) UiTest::SaveShot(shot, "list");
}

// A module of many small files sends an event for each far faster than a screen shows them: the
// list paints what they changed at most once a refresh of its screen, never once a file, and
// what it shows at the end is the last event's.
TEST_F(ListCtrl, ManyEventsArePaintedAtTheScreensPaceNotOnceEach) {
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    UpdateTask* task = panel.AddTask("斗地主");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Testing::Settle();
    Testing::CPaintCount paints(&panel.list);
    constexpr int kFiles = 300;
    const auto start = std::chrono::steady_clock::now();
    // One file's event at a time, each after the row took the one before, as a worker that
    // checks a file while the list takes the last one's.
    std::atomic<bool> lost{false};
    // The user-interface thread runs its loop until the worker is through (or a bound).
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    std::thread worker([&] {
        for (int i = 1; i <= kFiles && !lost; ++i) {
            task->PostEvent(TASKEVT_FILE_COMPARED, "f" + std::to_string(i) + ".dat", 0, 0, 0, i,
                            2 * kFiles);
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (panel.taken < i) {
                if (std::chrono::steady_clock::now() > bound) {
                    lost = true;
                    break;
                }
                std::this_thread::yield();
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    ASSERT_FALSE(lost) << "the row took " << panel.taken << " of " << kFiles << " events";
    EXPECT_EQ(Row(task)->percent, 50);
    // The bar's half is drawn (the empty inside is grey), and only its half.
    const int cell = 1 + 105 + 60, top = 25;
    const QColor empty(128, 128, 128);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = Testing::ScreenImage(&panel.list);
            return !shot.isNull() && shot.pixelColor(cell + 50, top + 10) != empty &&
                   shot.pixelColor(cell + 70, top + 10) == empty;
        },
        10000))
        << "the last event is not on the screen";
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    const int frame = panel.list.FrameInterval();
    EXPECT_GE(frame, 1);
    EXPECT_LE(paints.count, elapsed / frame + 2)
        << paints.count << " paints in " << elapsed << " ms at one frame in " << frame << " ms";
    EXPECT_LT(paints.count, kFiles / 2);
    if (HasFailure()) UiTest::SaveShot(shot, "list_many_events");
}

// What reaches the screen of a list that lies inside its panel at (5, 38), as the panel places
// it: its column titles and its first row, from the first row and column of the list on.
TEST_F(ListCtrl, TheWholeListReachesTheScreenAtItsPlaceInThePanel) {
    const QColor back(250, 250, 250), line(1, 2, 3);
    ASSERT_TRUE(UiTest::LoadFlatAtlas(m_home.Path(), "listctrl_bkg", "listctrl_bkg",
                                      {{"bkg", 20, 40, back}, {"columnline", 2, 16, line}}));
    Platform::SendMsg(&panel.list, WM_QDUI_SKINCHANGED, 0, 0);
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    panel.AddTask("一");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.list.update();
    const QImage shot = Testing::ScreenImage(&panel.list);
    ASSERT_EQ(shot.size(), panel.list.size());
    const QColor title = UiTest::Shown(back);
    const QColor selected = ToQColor(QDListCtrl::Colours().selected);
    const struct {
        QPoint at;
        QColor colour;
    } points[] = {
        {{0, 0}, title},                                 // the list's first pixel
        {{2, 3}, title},                                 // inside the title band's top-left
        {{3, 20}, title},                                // the band's bottom, left
        {{300, 2}, title},                               // the band's top, right
        {{106, 12}, UiTest::Shown(line)},                // a column line between two titles
        {{3, QDListCtrl::kHeaderHeight + 1}, selected},  // the first row's top-left
        {{60, QDListCtrl::kHeaderHeight + 5}, selected},
    };
    for (const auto& p : points) {
        EXPECT_EQ(shot.pixelColor(p.at).name().toStdString(), p.colour.name().toStdString())
            << p.at.x() << "," << p.at.y();
    }
    // Some title text is drawn in the band.
    int text = 0;
    for (int y = 4; y < QDListCtrl::kHeaderHeight - 2; ++y) {
        for (int x = 1; x < 105; ++x) text += shot.pixelColor(x, y) != title ? 1 : 0;
    }
    EXPECT_GT(text, 10);
    Testing::SaveScreenIfFailed(&panel.list);
}

}  // namespace
