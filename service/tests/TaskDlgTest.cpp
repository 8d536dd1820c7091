// The task window and its list in the main window, offscreen, built from the default skin, with
// the lobby server's stand-in on loopback: reported tasks through the tabs and badges, the rows'
// layout, texts, pixels and scrolling, and the requests the rows' buttons and the countdown send.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "lobby/tests/LobbyFixture.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "service/TaskDlg.h"
#include "skin/IBtnGroup.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/WidgetInput.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::MessagesOf;
using NetTest::PumpUntil;

constexpr int kAreaId = 3;
constexpr int kUser = 1001;
constexpr int64_t kNow = 1700000000;
constexpr int kTaskButton = 1021;  // the main window's

// Tasks 1 to 8; 3 counts its time, 2 has three rewards (items 801, 802, 803 with pictures).
constexpr char kTaskLua[] =
    "tasknum = 8\n"
    "taskinfo001 = {id = 1, name = \"新手任务\", type = 0, showlefttime = false, total = 5, "
    "dsp = \"玩五局\", rewards = \"801,1\"}\n"
    "taskinfo002 = {id = 2, name = \"三奖任务\", type = 1, showlefttime = false, total = 3, "
    "dsp = \"玩三局\", rewards = \"803,7'801,2'802,5\"}\n"
    "taskinfo003 = {id = 3, name = \"限时任务\", type = 2, showlefttime = true, total = 9, "
    "dsp = \"限时\", rewards = \"\"}\n"
    "taskinfo004 = {id = 4, name = \"任务四\", type = 0, total = 1, dsp = \"\", rewards = \"\"}\n"
    "taskinfo005 = {id = 5, name = \"任务五\", type = 0, total = 1, dsp = \"\", rewards = \"\"}\n"
    "taskinfo006 = {id = 6, name = \"任务六\", type = 0, total = 1, dsp = \"\", rewards = \"\"}\n"
    "taskinfo007 = {id = 7, name = \"任务七\", type = 0, total = 1, dsp = \"\", rewards = \"\"}\n"
    "taskinfo008 = {id = 8, name = \"任务八\", type = 0, total = 1, dsp = \"\", rewards = \"\"}\n";

const QColor kRewardColours[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)};

class TaskDlgTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        FreePropImages();
        for (int k = 0; k < 3; ++k)
            LobbyTest::WriteFlat(home.File("prop/" + std::to_string(801 + k) + ".png"), 25, 25,
                                 kRewardColours[k]);
        home.Write("task.lua", Utf8ToAnsi(kTaskLua));
        ASSERT_TRUE(lobby.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port());
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        task = dlg.TaskDlg();
        ASSERT_NE(task, nullptr);
        list = task->TaskList();
        ASSERT_NE(list, nullptr);
        list->CountdownTimer().stop();  // the tests step the minutes
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kAreaId;
        self.userNumber = kUser;
        dlg.SetClock([] { return kNow * 1000; });
        dlg.show();
        task->show();
        ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    }
    void TearDown() override {
        FreePropImages();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    void ConnectLobby() {
        dlg.ConnectLobbySvr();
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetLobbyClient();
            return client && client->IsConnected();
        }));
        // The server's side has it too: what it sends now reaches the lobby.
        ASSERT_TRUE(lobby.WaitForConnections(1));
    }
    // One report of the lobby server, MSGPLAYERTASKINFO on its link: {id, status, progress,
    // minutes left}; back when the list shows the last task's state.
    struct Reported {
        int id, status, progress, minutes;
    };
    void Report(std::initializer_list<Reported> tasks) {
        PlayerTaskList message{};
        for (const Reported& t : tasks) {
            TaskEntry& e = message.tasks[message.count++];
            e.mask = 0x20;
            e.base[2] = t.id;
            e.base[4] = static_cast<int32_t>(kNow + t.minutes * 60);
            e.base[5] = t.status;
            e.group20[4] = t.progress;
        }
        lobby.Send(
            0, NetTest::Frame(MSGPLAYERTASKINFO, NetTest::Encode(WritePlayerTaskList, message)));
        const Reported last = *(tasks.end() - 1);
        ASSERT_TRUE(PumpUntil([&] {
            const auto& states = task->Board().States();
            auto found = states.find(last.id);
            return found != states.end() &&
                   found->second == TaskProgress{last.id, last.status, last.progress, last.minutes};
        }));
    }
    std::vector<int> RowIds() const {
        std::vector<int> ids;
        for (const auto& [id, row] : list->Rows()) ids.push_back(id);
        return ids;
    }
    std::vector<IntQuad> TaskActs() const {
        std::vector<IntQuad> acts;
        for (const NetTest::ReceivedFrame& f : MessagesOf(lobby, 0)) {
            if (f.type != MSGPLAYERTASKACT) continue;
            IntQuad q{};
            NetTest::Bytes body = f.body;
            MsgStream s = MsgStream::ForReading(body.data(), body.size());
            ReadIntQuad(s, q);
            acts.push_back(q);
        }
        return acts;
    }
    void Flush() {
        const int before = Count(MSGREQPLAYERINFO);
        dlg.RequestPlayerData(1, 0);
        ASSERT_TRUE(PumpUntil([&] { return Count(MSGREQPLAYERINFO) > before; }));
    }
    int Count(int type) const {
        int n = 0;
        for (const NetTest::ReceivedFrame& f : MessagesOf(lobby, 0)) n += f.type == type;
        return n;
    }
    void ClickTab(int id) {
        const QPoint at = task->Buttons()->GetButtonRect(id).ToQRect().center();
        Testing::MoveTo(task, at);
        Testing::Click(task, at);
    }
    QPoint ButtonOf(int id) const {
        const Rect r = list->Rows().at(id).buttonRect;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2 - list->ScrollOffset());
    }
    void ClickRow(int id) {
        const QPoint at = ButtonOf(id);
        Testing::MoveTo(list, at);
        Testing::Click(list, at);
    }
    // The boxes of the task window, without the failed start-up link's.
    std::vector<LobbyTest::RecordedBox> Boxes() const { return boxes.WithoutNetworkNotice(); }
    QImage Picture() { return Testing::ScreenImage(list); }

    Testing::CTcpPeer lobby;
    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
    CTaskDlg* task = nullptr;
    CTaskListWnd* list = nullptr;
};

TEST_F(TaskDlgTest, BuildsFromTheDefaultSkin) {
    const std::string folder = home.File("resource/task/");
    EXPECT_EQ(task->size(),
              QImage(QString::fromStdString(folder + "bkg.png")).size() + QSize(1, 1));
    EXPECT_EQ(list->geometry(), QRect(20, 109, 528, 333));
    EXPECT_EQ(list->RowSize(), QSize(514, 110));
    EXPECT_EQ(task->OpenTab(), CTaskDlg::kTabAll);
    EXPECT_EQ(task->GetTaskInfo(2).rewards.size(), 3u);
    EXPECT_EQ(task->GetTaskInfo(77).id, -1);
    for (int id : {1001, 1002, 1003, 1004, 1005}) {
        const Rect r = task->Buttons()->GetButtonRect(id);
        EXPECT_FALSE(r.IsEmpty()) << id;
        EXPECT_TRUE(QRect(QPoint(), task->size()).contains(r.ToQRect())) << id;
    }
}

TEST_F(TaskDlgTest, RowsInAscendingIdWithTheirTexts) {
    Report({{3, 1, 4, 61}, {1, 2, 0, 0}, {2, 0, 1, 0}});
    EXPECT_EQ(RowIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list->Rows().at(1).progress, 5);  // finished: total/total
    EXPECT_EQ(list->Rows().at(3).LeftTimeText(), "剩余时间：1小时1分钟");
    const int h = list->RowSize().height();
    EXPECT_EQ(list->Rows().at(2).rowRect, (Rect{0, h, 514, 2 * h}));
    // Rewards 70 pixels apart from 138, by item id: 801, 802, 803.
    const QImage picture = Picture();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(picture.pixelColor(138 + 70 * k + 12, h + 87), kRewardColours[k]) << k;
    EXPECT_NE(picture.pixelColor(138 + 70 * 3 + 12, h + 87), kRewardColours[2]);
    // Few rows: the whole width, no bar.
    EXPECT_EQ(list->VisibleWidth(), list->width());
    EXPECT_FALSE(list->ScrollBar()->isVisible());
}

TEST_F(TaskDlgTest, ManyRowsScrollByTheWheel) {
    Report({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}});
    Picture();  // a paint gives the bar its content
    EXPECT_EQ(list->VisibleWidth(), list->width() - 14);
    EXPECT_TRUE(list->ScrollBar()->isVisible());
    Testing::Wheel(list, QPoint(100, 100), -1);
    EXPECT_EQ(list->ScrollOffset(), 50);
    Testing::Wheel(list, QPoint(100, 100), 1);
    EXPECT_EQ(list->ScrollOffset(), 0);
    // The last row's button under a scrolled list.
    for (int i = 0; i < 10; ++i) Testing::Wheel(list, QPoint(100, 100), -1);
    EXPECT_EQ(list->ScrollOffset(), list->ContentHeight() - list->height());
}

TEST_F(TaskDlgTest, PressAndReleaseOutsideStaysPressed) {
    Report({{1, 0, 0, 0}});
    const QPoint at = ButtonOf(1);
    // Straight to the list: a release away from the press with no move before it, which the
    // window system never delivers (it moves the pointer there first).
    SkinTest::Move(list, at);
    SkinTest::Press(list, at);
    SkinTest::Release(list, QPoint(5, 5));
    EXPECT_EQ(list->Rows().at(1).buttonState, 2);
    SkinTest::Move(list, QPoint(5, 5));
    EXPECT_EQ(list->Rows().at(1).buttonState, 0);
}

TEST_F(TaskDlgTest, OpenTabFollowsTheReports) {
    Report({{1, 1, 0, 30}, {2, 0, 0, 0}, {77, 0, 0, 0}});
    // Unknown ids count in the badges but get no row; 1021 counts what can be accepted.
    EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabAll), 3);
    EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabWait), 2);
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonNumber(kTaskButton), 2);
    EXPECT_EQ(RowIds(), (std::vector<int>{1, 2}));
    ClickTab(CTaskDlg::kTabGot);
    EXPECT_EQ(task->OpenTab(), CTaskDlg::kTabGot);
    EXPECT_EQ(RowIds(), (std::vector<int>{1}));
    Report({{1, 2, 0, 0}});
    EXPECT_TRUE(RowIds().empty());
    ClickTab(CTaskDlg::kTabFinish);
    EXPECT_EQ(RowIds(), (std::vector<int>{1}));
    Report({{2, 4, 0, 0}});
    EXPECT_EQ(RowIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabFinish), 2);
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonNumber(kTaskButton), 1);  // 77 waits still
    ClickTab(CTaskDlg::kTabAll);
    Report({{2, 1, 2, 10}});
    EXPECT_EQ(list->Rows().at(2).status, 1);
    EXPECT_EQ(list->Rows().at(2).progress, 2);
    // The open tab's button does not click again.
    ClickTab(CTaskDlg::kTabAll);
    EXPECT_EQ(task->Buttons()->GetButtonState(CTaskDlg::kTabAll), 3);
}

TEST_F(TaskDlgTest, ButtonsSendAcceptAndClaim) {
    Report({{1, 0, 0, 0}, {2, 4, 0, 0}, {3, 1, 0, 30}});
    ClickRow(1);
    ClickRow(2);
    ClickRow(3);  // running: nothing
    ASSERT_TRUE(PumpUntil([&] { return TaskActs().size() >= 2; }));
    ASSERT_NO_FATAL_FAILURE(Flush());
    const std::vector<IntQuad> acts = TaskActs();
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], (IntQuad{{0, kAreaId, kUser, 1}}));
    EXPECT_EQ(acts[1], (IntQuad{{2, kAreaId, kUser, 2}}));
    // The server granted the reward.
    ResultInfo granted{};
    granted.requestId = MSGPLAYERTASKACT;
    granted.value1 = 2;
    granted.value2 = 3;
    lobby.Send(0, NetTest::Frame(MSGRESULT, NetTest::Encode(WriteResultInfo, granted)));
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes().back().text, "恭喜，任务：三奖任务 \n已完成,请在邮箱查收奖励");
}

TEST_F(TaskDlgTest, TimeUpSendsOnceUntilTheNextReport) {
    Report({{3, 1, 0, 2}});
    auto minute = [&] {
        list->OnCountdownTimer();
        QCoreApplication::processEvents();  // the posted notice
    };
    minute();
    EXPECT_TRUE(Boxes().empty());
    for (int i = 0; i < 4; ++i) minute();
    // Tab switches set the rows again from the stored states: still no second request.
    ClickTab(CTaskDlg::kTabGot);
    ClickTab(CTaskDlg::kTabAll);
    minute();
    ASSERT_NO_FATAL_FAILURE(Flush());
    ASSERT_EQ(TaskActs().size(), 1u);
    EXPECT_EQ(TaskActs()[0], (IntQuad{{1, kAreaId, kUser, 3}}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "很抱歉，任务：限时任务 已超时");
    EXPECT_EQ(Boxes()[0].face, 1);
    // A new report of the task, still running and past its end: one more.
    Report({{3, 1, 0, -1}});
    minute();
    minute();
    ASSERT_NO_FATAL_FAILURE(Flush());
    EXPECT_EQ(TaskActs().size(), 2u);
    EXPECT_EQ(Boxes().size(), 2u);
}

}  // namespace
