#include <gtest/gtest.h>

#include <QTest>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/UpdateModule.h"
#include "testing/WindowSystem.h"
#include "updater/Core/UpdateTask.h"
#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpgradePanel.h"
#include "updater/ui/tests/UpdaterFixture.h"

namespace {

using UpdaterTest::NearColour;
using UpdaterTest::RecordingTray;
using UpdaterTest::UpdaterHome;
using UpdaterTest::WaitUntil;

// Stands for the main dialog: the commands the panel posts to it.
class DialogStandIn : public QObject, public Platform::IMsgReceiver {
  public:
    // Messages other than WM_COMMAND, such as the tray icon's, are answered with 0 and leave no
    // record.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM) override {
        if (id == WM_COMMAND) commands.push_back(wParam);
        return 0;
    }
    std::vector<WPARAM> commands;
};

// Records how tasks end, in the order they do. Both vectors grow together, so the same index in
// each belongs to one task.
class Finished : public EventSubscriber {
  public:
    void OnFinished(TaskFinished record) {
        results.push_back(record.result);
        // The key is copied now because the controller releases the task at its end, before the
        // tests look. A record without a task gives an empty key.
        keys.push_back(record.task != nullptr ? record.task->Key() : "");
    }
    std::vector<int> results;
    std::vector<std::string> keys;
};

// A panel made as the main dialog makes it, with a recording tray icon, and the lobby link
// controller whose tasks it shows. No lobby serves the pipe: the controller keeps the panel,
// adds the tasks and releases each at its end, with no one to answer.
class PanelTest : public ::testing::Test {
  protected:
    // The skin is loaded before the panel is made, so its images are there when the windows are
    // built. A fatal failure here, or inside Make, keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_TRUE(UpdaterApp::LoadSkinSet(0));
        Make(m_app);
    }
    // The screenshot needs the panel still on the screen, so it comes first. The panel then goes
    // before the controller whose tasks it shows, and the shared skin is cleared once no worker
    // runs.
    void TearDown() override {
        if (m_panel && m_panel->isVisible()) Testing::SaveScreenIfFailed(m_panel.get());
        m_panel.reset();
        m_controller.reset();
        // Workers are counted for the whole process, so one still running would carry over into
        // the next test.
        EXPECT_TRUE(WaitUntil([] { return UpdateTask::RunningWorkers() == 0; }));
        SkinImageRegistry::Instance().Clear();
        // The list's colours are static as well, and a test that switched skins would otherwise
        // hand them on.
        QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    }
    // Replaces the controller before the panel, so a caller that builds a second pair must reset
    // the old panel first; otherwise it would be left showing tasks of a destroyed controller. The
    // list gets its task manager before the controller starts.
    void Make(UpdaterApp& app) {
        m_controller = std::make_unique<UpdateController>(app);
        m_panel = std::make_unique<UpgradePanel>(app);
        m_panel->SetTrayIcon(std::make_unique<RecordingTray>(m_tray));
        ASSERT_TRUE(m_panel->CreatePanelWindow(&m_dialog));
        // SWP_NOMOVE makes the two zeros for the position meaningless; CenterWindow places the
        // panel afterwards, once its size is known.
        m_panel->SetWindowPos(UpgradePanel::HWND_TOPMOST, 0, 0, UpgradePanel::kWidth,
                              UpgradePanel::kHeight,
                              UpgradePanel::SWP_NOMOVE | UpgradePanel::SWP_NOACTIVATE);
        m_panel->CenterWindow();
        m_panel->InitTaskList(m_controller->TaskManager());
        m_panel->AddTrayIcon(&m_dialog, WM_TRAY_NOTIFY);
        EXPECT_EQ(m_controller->Start(&m_dialog, m_panel.get()), 0);
        m_panel->List().taskFinished.Connect(&m_finished, &Finished::OnFinished);
    }
    // repaint() draws at once, where update() would merely queue it, so the picture shows the
    // window's present state.
    QImage Shot(QWidget& window) {
        window.repaint();
        return Testing::ScreenImage(&window);
    }
    // The pointer is moved there first, so the panel sees it arrive before the press, as with a
    // real mouse.
    void Click(QPoint at) {
        Testing::MoveTo(m_panel.get(), at);
        Testing::Click(m_panel.get(), at);
    }

    UpdaterHome m_home;
    // Must be declared after m_home, whose path it takes: members are initialised in the order of
    // their declaration.
    UpdaterApp m_app{m_home / "Refreshkit"};
    DialogStandIn m_dialog;
    // Shared with the tray icon that the panel owns, so the record can still be read, and used for
    // a new panel, after the old one is gone.
    std::shared_ptr<std::vector<std::string>> m_tray = std::make_shared<std::vector<std::string>>();
    Finished m_finished;
    // Its tasks outlive the panel that shows them.
    std::unique_ptr<UpdateController> m_controller;
    std::unique_ptr<UpgradePanel> m_panel;
};

TEST_F(PanelTest, LaysItsControlsOutAndStaysHiddenUntilShown) {
    UpgradePanel& panel = *m_panel;
    EXPECT_FALSE(panel.isVisible());
    // What a window list shows of it.
    EXPECT_EQ(panel.windowTitle(), "自动更新");
    EXPECT_EQ(panel.size(), QSize(460, 187));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_NE(panel.GetInstallWnd(), nullptr);
    EXPECT_FALSE(panel.GetInstallWnd()->isVisible());
    EXPECT_EQ(panel.GetInstallWnd()->size(), QSize(265, 61));
    EXPECT_EQ(*m_tray, std::vector<std::string>{"add 5121 自动更新"});  // no balloon

    // Qt lays a hidden window out when it first shows.
    panel.show();
    EXPECT_EQ(panel.CloseButton().GetRect().left, 415);
    EXPECT_EQ(panel.MinimizeButton().GetRect().left, 390);
    EXPECT_EQ(panel.CloseButton().GetRect().top, 0);
    // Rect holds edges, not sizes, so the button is 69 wide and 24 high. The list's QRect below
    // takes width and height instead.
    EXPECT_EQ(panel.CancelButton().GetRect(), (Rect{370, 154, 370 + 69, 154 + 24}));
    EXPECT_EQ(panel.Title().GetRect(), (Rect{8, 4, 208, 24}));
    EXPECT_EQ(panel.Title().Text(), "自动更新");
    EXPECT_EQ(panel.CancelButton().Text(), "取 消");
    EXPECT_EQ(panel.List().geometry(), QRect(5, 38, 450, 96));
    ASSERT_EQ(panel.List().Columns().size(), 4u);
    EXPECT_EQ(panel.List().Columns()[2].title, "进度");
    EXPECT_EQ(panel.List().Columns()[2].width, 210);
    EXPECT_EQ(m_controller->TaskManager().TargetWindow(), &panel);
    // The shape: rounded corners cut away, the rest kept.
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    // The last pixel of a 460 x 187 window, as both coordinates start at 0.
    EXPECT_FALSE(panel.mask().contains(QPoint(459, 186)));
    EXPECT_TRUE(panel.mask().contains(QPoint(230, 90)));
    EXPECT_TRUE(panel.mask().contains(QPoint(0, 90)));
    const QImage shot = Shot(panel);
    // The points avoid other parts: x = 300 lies between the title's end at 208 and the buttons
    // from 390 on, and y = 150 lies below the list, which ends at 38 + 96 = 134.
    EXPECT_TRUE(NearColour(shot.pixel(300, 14), QColor(246, 200, 120)));    // the title band
    EXPECT_TRUE(NearColour(shot.pixel(200, 150), QColor(255, 248, 230)));   // the face
    EXPECT_FALSE(NearColour(shot.pixel(400, 165), QColor(255, 248, 230)));  // the cancel button
}

TEST_F(PanelTest, TheTitleBandDragsTheWindowButNotItsButtons) {
    // For a width of 460 the band ends 75 pixels short of the right edge, at 385, and is 27 high.
    // So (384, 26) is its last point, while (385, 0) and (100, 27) are just outside.
    const struct {
        QPoint point;
        bool caption;
    } cases[] = {
        {{0, 0}, true},     {{384, 26}, true}, {{385, 0}, false}, {{420, 5}, false},
        {{100, 27}, false}, {{-1, 5}, false},  {{5, -1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpgradePanel::IsCaption(c.point, 460), c.caption)
            << c.point.x() << "," << c.point.y();
    }

    UpgradePanel& panel = *m_panel;
    panel.show();
    const QPoint start = panel.pos();
    // From (100, 10) to (160, 40) the pointer moves by (60, 30), and the window has to move by the
    // same amount.
    Testing::Press(&panel, QPoint(100, 10));
    Testing::MoveTo(&panel, QPoint(160, 40));
    // The panel has followed the pointer: it is over the place pressed again.
    Testing::Release(&panel, QPoint(100, 10));
    EXPECT_EQ(panel.pos(), start + QPoint(60, 30));

    // The install window does not move with the same gesture.
    InstallWnd& install = *panel.GetInstallWnd();
    install.show();
    const QPoint installAt = install.pos();
    Testing::Press(&install, QPoint(100, 10));
    Testing::MoveTo(&install, QPoint(160, 40));
    Testing::Release(&install, QPoint(160, 40));
    EXPECT_EQ(install.pos(), installAt);
    install.hide();

    // Within the band's right 75 pixels the buttons take the press: close asks the dialog.
    Click(QPoint(425, 8));
    // The command is posted, so it arrives once the event loop runs, not during the click.
    EXPECT_TRUE(WaitUntil([&] { return !m_dialog.commands.empty(); }));
    EXPECT_EQ(m_dialog.commands, std::vector<WPARAM>{32776});
    // The same place as before shows that the press was not taken for a drag. The panel also stays
    // open: closing is left to the dialog.
    EXPECT_EQ(panel.pos(), start + QPoint(60, 30));
    EXPECT_TRUE(panel.isVisible());

    // Minimize hides the panel and tells where it went.
    Click(QPoint(400, 8));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(m_tray->back(), "balloon 提示 双击打开自动更新窗口! 3000");
}

// Hidden, the panel comes back only through its tray icon: where the desktop has no tray to show
// it in, minimize minimises the panel as any window, with no word of a tray.
TEST_F(PanelTest, WithoutATrayMinimizeMinimisesThePanel) {
    // The panel from SetUp has a working tray, so it is replaced by one whose recording icon is
    // told there is none. This test needs no controller.
    m_panel.reset();
    m_controller.reset();
    m_panel = std::make_unique<UpgradePanel>(m_app);
    m_panel->SetTrayIcon(std::make_unique<RecordingTray>(m_tray, false));
    ASSERT_TRUE(m_panel->CreatePanelWindow(&m_dialog));
    m_panel->resize(UpgradePanel::kWidth, UpgradePanel::kHeight);
    m_panel->AddTrayIcon(&m_dialog, WM_TRAY_NOTIFY);
    EXPECT_FALSE(m_panel->InTray());
    m_panel->show();
    // Drops what was recorded while the panel was set up, so the final check sees nothing but
    // minimize's effect.
    m_tray->clear();
    Click(QPoint(400, 8));
    EXPECT_TRUE(WaitUntil([&] { return m_panel->isMinimized(); }));
    // Qt counts a minimised window as visible, so this tells minimising from hiding.
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_TRUE(m_tray->empty());
}

TEST_F(PanelTest, WithoutADialogCloseDoesNothingAndMinimizeOnlyHides) {
    UpgradePanel alone(m_app);
    alone.SetTrayIcon(std::make_unique<RecordingTray>(m_tray));
    // No dialog is given as the receiver of the panel's commands. That differs from AddTrayIcon
    // below, which names a receiver for the icon's messages.
    ASSERT_TRUE(alone.CreatePanelWindow(nullptr));
    alone.resize(460, 187);
    // Its icon is in the tray, but no dialog hears of the panel's buttons.
    alone.AddTrayIcon(&m_dialog, WM_TRAY_NOTIFY);
    ASSERT_TRUE(alone.InTray());
    alone.show();
    m_tray->clear();
    Testing::Click(&alone, QPoint(425, 8));  // close
    // Delivers whatever the click may have posted. Something that must not happen can't be waited
    // for, so the queue is emptied before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(alone.isVisible());
    Testing::Click(&alone, QPoint(400, 8));  // minimize
    QApplication::processEvents();
    EXPECT_FALSE(alone.isVisible());
    EXPECT_TRUE(m_tray->empty());
    EXPECT_TRUE(m_dialog.commands.empty());
}

TEST_F(PanelTest, ATaskShowsItsNameAtOnceAndItsEndReachesTheList) {
    // Hidden, without servers: the task has its row before any event, then fails.
    const int id =
        m_controller->AddUpdateTask("G", "斗地主", "games\\g\\", "Update/G/", "Update\\G\\", 0, 3);
    // An id of 0 would mean that no task was added.
    ASSERT_NE(id, 0);
    UpdateTask* task = m_controller->TaskManager().GetTask(id);
    ASSERT_NE(task, nullptr);
    // Built from the server folder and the key: "Update/G/" + "G" + ".xml.zip".
    EXPECT_EQ(task->ListPath(), "Update/G/G.xml.zip");
    EXPECT_EQ(task->Kind(), 3);
    ASSERT_EQ(m_panel->List().RowCount(), 1);
    const DownloadTaskRow* row = m_panel->List().FindRow(task->ListRow());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->taskName, "斗地主");
    EXPECT_EQ(row->taskId, id);
    EXPECT_FALSE(m_panel->isVisible());

    // From here on `task` and `row` must not be used: the controller releases the task at its end
    // and its row leaves the list.
    ASSERT_TRUE(WaitUntil([&] { return !m_finished.results.empty(); }));
    // Exactly one end is reported. 1 stands for failure here; the lobby install further down ends
    // with 0.
    EXPECT_EQ(m_finished.results, std::vector<int>{1});
    EXPECT_EQ(m_finished.keys, std::vector<std::string>{"G"});
    // Its owner, the controller, has released it.
    EXPECT_EQ(m_controller->TaskManager().GetTask(id), nullptr);
    EXPECT_EQ(m_panel->List().RowCount(), 0);
    // An event for a task that is gone is dropped.
    EXPECT_EQ(m_panel->OnMessage(WM_UPDATE_TASK_EVENT, static_cast<WPARAM>(id), TASKEVT_DONE), 0);
}

TEST_F(PanelTest, TheInstallWindowTakesThePanelsPlace) {
    m_panel->show();
    // Forgets the "add" entry from SetUp, so the comparison below holds just what the switch of
    // windows recorded.
    m_tray->clear();
    m_panel->ShowInstallWindow();
    EXPECT_EQ(*m_tray, std::vector<std::string>{"remove"});
    EXPECT_FALSE(m_panel->isVisible());
    InstallWnd& install = *m_panel->GetInstallWnd();
    EXPECT_TRUE(install.isVisible());
    EXPECT_TRUE(install.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    m_panel->SetInstallText("等待大厅程序退出...");
    EXPECT_EQ(install.StatusText(), "等待大厅程序退出...");

    const auto event = [](int code, int64_t done = 0, int64_t total = 0) {
        UpdateEvent made;
        made.code = code;
        made.done = done;
        made.total = total;
        return made;
    };
    // The steps run in order on one window, so each expectation includes what earlier steps left.
    // An event that has no part in the install, like the first and the last, changes nothing.
    // Progress shows the bar at the event's own `done`, so 30 of 120 gives position 30, and the
    // closing events replace the text but leave the bar where it was.
    const struct {
        UpdateEvent event;
        const char* text;
        bool bar;
        int position;
    } steps[] = {
        {event(TASKEVT_FILE_COMPARED, 10, 20), "等待大厅程序退出...", false, 0},
        {event(TASKEVT_INSTALL_PROGRESS, 30, 120), "等待大厅程序退出...", true, 30},
        {event(TASKEVT_INSTALL_PROGRESS, 120, 120), "等待大厅程序退出...", true, 120},
        {event(TASKEVT_DONE), "大厅更新安装成功...", true, 120},
        {event(TASKEVT_ERROR), "大厅更新安装失败...", true, 120},
        {event(TASKEVT_UP_TO_DATE), "大厅更新安装成功...", true, 120},
        {event(TASKEVT_SPEED), "大厅更新安装成功...", true, 120},
    };
    for (const auto& s : steps) {
        // Names the event's code in a failure, since the same expectations serve all steps.
        SCOPED_TRACE(s.event.code);
        m_panel->UpdateInstallWindow(s.event);
        EXPECT_EQ(install.StatusText(), s.text);
        EXPECT_EQ(install.ProgressBar().IsVisible(), s.bar);
        EXPECT_EQ(install.ProgressBar().Pos(), s.position);
    }
}

// A lobby package waiting in "Update\Lobby\" for its install into the program folder.
void PrepareLobbyInstall(const UpdaterHome& home) {
    // Each entry is a folder, a file name and the content. One file goes straight into the program
    // folder and the other into a subfolder, so the install has to handle both.
    std::vector<Testing::ListedFile> files = {{"", "lobby.dat", std::string(5000, 'l')},
                                              {"resource\\", "a.png", "png bytes"}};
    ASSERT_FALSE(Testing::WriteModule(home / "Update/Lobby", "Lobby", files).empty());
}

TEST_F(PanelTest, OnlyTheCopysInstallMovesTheInstallWindow) {
    // The two apps differ in nothing but the path they are given; the same package is installed
    // into the same home folder for both.
    UpdaterApp copy(m_home / "Moltwing");
    for (UpdaterApp* app : {&m_app, &copy}) {
        SCOPED_TRACE(app->ProgramPath());
        // Make assigns the controller first, so the old panel has to go before that.
        m_panel.reset();
        m_controller.reset();
        Make(*app);
        // Removes what the first round installed; otherwise the file check in the second round
        // could pass on the old copy.
        std::filesystem::remove(m_home / "lobby.dat");
        std::filesystem::remove_all(m_home / "resource");
        PrepareLobbyInstall(m_home);
        // With the first round's result still in the list the wait below would end at once, before
        // the second install has run.
        m_finished.results.clear();
        m_controller->AddUpdateTask("Lobby", "游戏大厅更新包", "", "Update/Lobby/",
                                    "Update\\Lobby\\", 0, 2);
        ASSERT_TRUE(WaitUntil([&] { return !m_finished.results.empty(); }));
        EXPECT_EQ(m_finished.results, std::vector<int>{0});
        EXPECT_EQ(testdir::ReadFile(m_home / "lobby.dat"), std::string(5000, 'l'));
        const InstallWnd& install = *m_panel->GetInstallWnd();
        if (app == &copy) {
            EXPECT_EQ(install.StatusText(), "大厅更新安装成功...");
            EXPECT_TRUE(install.ProgressBar().IsVisible());
            EXPECT_GT(install.ProgressBar().Pos(), 0);
            // The check above for a position over 0 gives this one its meaning: an untouched bar
            // with both values at 0 would pass it too.
            EXPECT_EQ(install.ProgressBar().Pos(), install.ProgressBar().Maximum());
        } else {
            EXPECT_EQ(install.StatusText(), "");
            EXPECT_FALSE(install.ProgressBar().IsVisible());
        }
    }
}

TEST_F(PanelTest, ASkinSwitchReachesTheListAndTheOwnedInstallWindow) {
    UpgradePanel& panel = *m_panel;
    InstallWnd& install = *panel.GetInstallWnd();
    panel.show();
    install.show();
    const QColor firstFace(255, 248, 230), secondFace(236, 247, 252);
    EXPECT_TRUE(NearColour(Shot(panel).pixel(200, 150), firstFace));
    EXPECT_TRUE(NearColour(Shot(install).pixel(10, 50), firstFace));
    // Taken under the first set, as the colour the header must no longer have after the switch.
    const QRgb listBefore = Shot(panel.List()).pixel(200, 10);  // the header band

    // Twice the same set: the same images again, no harm.
    for (int i = 0; i < 2; ++i) {
        // The set is loaded before the message goes out, because the message is what makes the
        // windows fetch their images again.
        ASSERT_TRUE(UpdaterApp::LoadSkinSet(2));
        // Sent to the panel alone, so the install window's new face below shows that the panel
        // hands the change on.
        EXPECT_EQ(Platform::SendMsg(&panel, WM_QDUI_SKINCHANGED, 2, 1), 1);
        EXPECT_TRUE(NearColour(Shot(panel).pixel(200, 150), secondFace));
        EXPECT_TRUE(NearColour(Shot(install).pixel(10, 50), secondFace));
        EXPECT_NE(Shot(panel.List()).pixel(200, 10), listBefore);
    }
    ASSERT_TRUE(UpdaterApp::LoadSkinSet(0));
    Platform::SendMsg(&panel, WM_QDUI_SKINCHANGED, 0, 1);
    // Back on the first set, the owned window follows again, so the switch works in both
    // directions.
    EXPECT_TRUE(NearColour(Shot(install).pixel(10, 50), firstFace));
}

}  // namespace

namespace {

// Checks where a host window ends up, how large it is, and whether it is shown and on top, after a
// chain of SetWindowPos calls.
TEST(HostWindowPosition, FollowsTheFlagsAndKeepsItsSizeOnTheScreen) {
    QDHostWnd window;
    ASSERT_TRUE(window.Create(Rect{0, 0, 100, 50}, Qt::Tool | Qt::FramelessWindowHint, nullptr));
    window.show();
    const QSize screen = window.screen()->size();
    // Each step starts from what the one before left, so reordering them changes the expected
    // values. Arguments that a flag switches off must have no effect: SWP_NOMOVE with 0, 0 keeps
    // (10, 20). Sizes are held in range too: a width of 1 << 30 comes out as the screen's width
    // and a height of -7 as 0.
    const struct {
        int insertAfter, x, y, cx, cy;
        unsigned flags;
        QPoint pos;
        QSize size;
        bool visible, topmost;
    } steps[] = {
        {0,
         10,
         20,
         0,
         0,
         QDHostWnd::SWP_NOSIZE | QDHostWnd::SWP_NOZORDER,
         {10, 20},
         {100, 50},
         true,
         false},
        {0, 0, 0, 300, 120, QDHostWnd::SWP_NOMOVE, {10, 20}, {300, 120}, true, false},
        {QDHostWnd::HWND_TOPMOST,
         0,
         0,
         0,
         0,
         QDHostWnd::SWP_NOMOVE | QDHostWnd::SWP_NOSIZE,
         {10, 20},
         {300, 120},
         true,
         true},
        {0, 5, 5, 1 << 30, -7, QDHostWnd::SWP_NOZORDER, {5, 5}, {screen.width(), 0}, true, true},
        {QDHostWnd::HWND_NOTOPMOST,
         0,
         0,
         200,
         80,
         QDHostWnd::SWP_NOMOVE,
         {5, 5},
         {200, 80},
         true,
         false},
        {0,
         0,
         0,
         0,
         0,
         QDHostWnd::SWP_NOMOVE | QDHostWnd::SWP_NOSIZE | QDHostWnd::SWP_HIDEWINDOW,
         {5, 5},
         {200, 80},
         false,
         false},
        {12345, 0, 0, 0, 0, 67, {5, 5}, {200, 80}, true, false},  // as the lobby sends it
        // A place from outside near the int limits stops at the farthest one.
        {0,
         INT_MAX - 5,
         INT_MIN + 5,
         0,
         0,
         QDHostWnd::SWP_NOSIZE | QDHostWnd::SWP_NOZORDER,
         {QDHostWnd::kFarthest, -QDHostWnd::kFarthest},
         {200, 80},
         true,
         false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.flags);
        window.SetWindowPos(s.insertAfter, s.x, s.y, s.cx, s.cy, s.flags);
        EXPECT_EQ(window.pos(), s.pos);
        EXPECT_EQ(window.size(), s.size);
        // Qt hides a widget when setWindowFlags changes its flags, so a step that turns topmost on
        // or off must still find the window shown.
        EXPECT_EQ(window.isVisible(), s.visible);
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), s.topmost);
    }
}

}  // namespace
