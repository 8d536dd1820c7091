// The updater's main dialog, panel and lobby link in this process, against the stand-in lobby as
// a process of its own and a real HTTP download server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/HttpHost.h"
#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "testing/WindowSystem.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/UpdateTask.h"
#include "updater/ui/DownloadTaskRow.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpdaterMainDlg.h"
#include "updater/ui/UpgradePanel.h"
#include "updater/ui/tests/UpdaterFixture.h"
#include "util/Download.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::ListedFile;
using UpdaterTest::NearColour;
using UpdaterTest::RecordingTray;
using UpdaterTest::StandinLobby;
using UpdaterTest::UpdaterHome;
using UpdaterTest::WaitUntil;
using Fields = std::vector<std::string>;

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_FALSE(m_served.path().empty());
        ASSERT_TRUE(m_host.Start());
    }
    void TearDown() override {
        if (m_dialog && m_dialog->Panel() != nullptr && m_dialog->Panel()->isVisible()) {
            Testing::SaveScreenIfFailed(m_dialog->Panel());
        }
        EndUpdater();
        m_host.Stop();
        QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
    }
    // Ends the updater and its stand-in lobby; the host stays for the next case of a test.
    void EndUpdater() {
        m_dialog.reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        m_lobby.reset();
        EXPECT_TRUE(WaitUntil([] { return UpdateTask::RunningWorkers() == 0; }));
    }

    // The stand-in lobby, then an updater of that program name in this process, linked to it.
    void StartUpdater(const std::string& name, const std::vector<std::string>& args = {}) {
        m_lobby = std::make_unique<StandinLobby>(m_home);
        ASSERT_TRUE(m_lobby->Started());
        ASSERT_TRUE(m_lobby->Ready());
        m_app = std::make_unique<UpdaterApp>(m_home / name);
        ASSERT_TRUE(m_app->InitInstance(args));
        m_dialog = std::make_unique<UpdaterMainDlg>(*m_app);
        m_dialog->Panel()->SetTrayIcon(std::make_unique<RecordingTray>(m_tray));
        if (!m_realQuestions) {
            m_dialog->SetAsker([this](const std::string& text, const std::string& caption) {
                m_questions.push_back(caption + ": " + text);
                return m_answer;
            });
        }
        m_dialog->SetMenuChooser([this](const UpdaterMainDlg::MenuItems& items) {
            m_menus.push_back(items);
            return m_menuChoice;
        });
        ASSERT_TRUE(m_dialog->OnInitDialog());
        const Fields connected = m_lobby->Next("connected");
        ASSERT_EQ(connected.size(), 2u);
        EXPECT_EQ(std::stoi(connected[1]), static_cast<int>(::getpid()));
        ASSERT_TRUE(
            WaitUntil([&] { return Controller().GetState() == UpdateController::State::kLinked; }));
    }
    UpdateController& Controller() { return *m_dialog->Controller(); }
    UpgradePanel& Panel() { return *m_dialog->Panel(); }
    void AnnounceServer() { m_lobby->Send({"server", m_host.Url(""), "1", "0"}); }
    // An updater with one task that waits on its list, the panel shown.
    void StartStalledTask() {
        m_host.SetBehaviour("/Update/S/S.xml.zip", {.stallAfter = 0});
        // This task's own request: an earlier case of the test may have made one.
        const size_t before = m_host.Requests().size();
        StartUpdater("Refreshkit");
        AnnounceServer();
        RequestModule("S", "升级");
        ASSERT_TRUE(WaitUntil([&] { return Panel().isVisible(); }));
        ASSERT_TRUE(m_host.WaitForRequests(before + 1, std::chrono::seconds(20)));
    }
    void RequestModule(const std::string& key, const std::string& name) {
        m_lobby->Send({"module", key, name, "games\\" + key + "\\", "Update/" + key + "/",
                       "Update\\" + key + "\\"});
    }
    // The module on the server; its list document.
    std::string Serve(const std::string& key, std::vector<ListedFile>& files) {
        const std::string xml =
            Testing::WriteModule(m_served / ("Update/" + key), key, files, {}, true);
        EXPECT_FALSE(xml.empty());
        return xml;
    }
    std::string Ini(const std::string& file, const std::string& section, const std::string& key) {
        CIniFile ini(m_home / file);
        return ini.Load() ? ini.GetValue(section, key, "(none)") : "(no file)";
    }

    // Watches for the message box that a click is about to open: the first one shown goes to
    // onShown; one still open long after is answered No by the watch (leftOpen), so that a
    // fault fails rather than hangs. Watches until it goes.
    struct QuestionWatch {
        QTimer timer;
        std::string asked;
        bool leftOpen = false;
        int ticks = 0;
    };
    std::unique_ptr<QuestionWatch> WatchQuestions(std::function<void(QMessageBox&)> onShown) {
        auto watch = std::make_unique<QuestionWatch>();
        QuestionWatch* w = watch.get();
        w->timer.setInterval(20);
        QObject::connect(&w->timer, &QTimer::timeout, [w, onShown = std::move(onShown)] {
            ++w->ticks;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) continue;
                if (w->asked.empty()) {
                    w->asked = box->text().toStdString();
                    onShown(*box);
                } else if (w->ticks > 500) {
                    w->leftOpen = true;
                    box->done(QMessageBox::No);
                }
            }
        });
        w->timer.start();
        return watch;
    }
    // A click at the middle of a button of the panel.
    void Press(const QDButton& button) {
        const Rect rect = button.GetRect();
        Testing::Click(&Panel(),
                       QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }

    UpdaterHome m_home;
    testdir::TempDir m_served;
    Testing::CHttpHost m_host{m_served.path()};
    std::unique_ptr<StandinLobby> m_lobby;
    std::unique_ptr<UpdaterApp> m_app;
    std::unique_ptr<UpdaterMainDlg> m_dialog;
    std::shared_ptr<std::vector<std::string>> m_tray = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> m_questions;
    bool m_answer = false;
    bool m_realQuestions = false;  // the message boxes a person answers
    std::vector<UpdaterMainDlg::MenuItems> m_menus;
    WPARAM m_menuChoice = 0;
};

TEST_F(LinkTest, AModuleIsDownloadedInstalledAndAnsweredOnce) {
    std::vector<ListedFile> files = {{"", "g.so", std::string(3000, 'g')},
                                     {"room\\", "config.ini", "[room]\r\n"}};
    Serve("G", files);
    StartUpdater("Refreshkit");
    EXPECT_FALSE(Panel().isVisible());
    AnnounceServer();
    m_lobby->Send({"lowercase", "1"});
    m_lobby->Send({"hello"});  // a second hello must not make a second answer
    RequestModule("G", "斗地主");

    const Fields result = m_lobby->Next("module-result");
    EXPECT_EQ(result, (Fields{"module-result", "G", "斗地主", "0", "完成更新"}));
    EXPECT_TRUE(Panel().isVisible());
    ASSERT_EQ(Controller().TaskManager().Servers().size(), 1u);
    EXPECT_EQ(Controller().TaskManager().Servers()[0].address, m_host.Url(""));
    EXPECT_EQ(Controller().TaskManager().Servers()[0].group, 1);
    EXPECT_EQ(m_app->LowerCase(), 1);
    EXPECT_EQ(testdir::ReadFile(m_home / "games/G/g.so"), files[0].content);
    EXPECT_EQ(testdir::ReadFile(m_home / "games/G/room/config.ini"), files[1].content);
    EXPECT_TRUE(WaitUntil([&] { return Panel().List().RowCount() == 0; }));

    // The next answer is the next task's: nothing was answered twice.
    RequestModule("X", "象棋");  // not on the server
    const Fields failed = m_lobby->Next("module-result");
    ASSERT_EQ(failed.size(), 5u);
    EXPECT_EQ(failed[1], "X");
    EXPECT_EQ(failed[3], "1");
    EXPECT_FALSE(m_dialog->IsEnded());
}

// A download server that stalls or trickles is given up by the time-outs and the next one serves;
// with none left, the panel ends the task and the lobby hears of the failure as of any other.
TEST_F(LinkTest, AStalledServerIsLeftForTheNextAndWithNoneLeftTheLobbyHearsOfIt) {
    std::vector<ListedFile> files = {{"", "g.so", std::string(3000, 'g')}};
    Serve("G", files);
    // The first server, by its name: the same files.
    testdir::TempDir stallingServed;
    fs::copy(m_served / "Update", stallingServed / "Update", fs::copy_options::recursive);
    Testing::CHttpHost stalling(stallingServed.path());
    ASSERT_TRUE(stalling.Start());
    const std::string list = "/Update/G/G.xml.zip", archive = "/Update/G/g.so.zip";
    const struct {
        const char* what;
        std::string path;
        Testing::CHttpHost::Behaviour first, second;
        Fields result;
    } cases[] = {
        {"the first stalls on the archive",
         archive,
         {.stallAfter = 100},
         {},
         {"module-result", "G", "斗地主", "0", "完成更新"}},
        {"the first trickles the list",
         list,
         {.trickleBytes = 1, .trickleEvery = 100ms},
         {},
         {"module-result", "G", "斗地主", "0", "完成更新"}},
        // The text's second line, "(<archive>)", comes as a line of its own.
        {"both stall on the archive",
         archive,
         {.stallAfter = 0},
         {.trickleBytes = 10, .trickleEvery = 100ms},
         {"module-result", "G", "斗地主", "1", "更新服务器连接出错! "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_home / "games");
        stalling.ClearBehaviours();
        m_host.ClearBehaviours();
        stalling.SetBehaviour(c.path, c.first);
        m_host.SetBehaviour(c.path, c.second);
        StartUpdater("Refreshkit");
        Controller().TaskManager().SetDownloadTimeouts(DownloadTimeouts{1, 1000, 1});
        // A named server comes before one given by its address.
        m_lobby->Send({"server", "http://localhost:" + std::to_string(stalling.Port()), "1", "0"});
        AnnounceServer();
        RequestModule("G", "斗地主");

        EXPECT_EQ(m_lobby->Next("module-result", 20s), c.result);
        EXPECT_EQ(fs::exists(m_home / "games/G/g.so"), c.result[3] == "0");
        const std::vector<Testing::CHttpHost::Request> asked = stalling.Requests();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().path, c.path);
        EXPECT_TRUE(WaitUntil([&] { return Panel().List().RowCount() == 0; }));
        EXPECT_TRUE(Controller().TaskManager().GetTaskMap().empty());
        EndUpdater();
    }
}

// The person cancels a download that its server holds at 0 B/s: the task ends at once, not when
// the time-outs would have ended it, and the lobby hears of it.
TEST_F(LinkTest, CancellingADownloadThatStallsEndsItPromptly) {
    std::vector<ListedFile> files = {{"", "g.so", std::string(3000, 'g')}};
    Serve("G", files);
    m_host.SetBehaviour("/Update/G/g.so.zip", {.stallAfter = 0});
    StartUpdater("Refreshkit");
    AnnounceServer();
    RequestModule("G", "斗地主");
    ASSERT_TRUE(WaitUntil([&] {
        const DownloadTaskRow* row = Panel().List().SelectedRow();
        return Panel().isVisible() && row != nullptr && row->stateText == "正在下载";
    }));
    ASSERT_TRUE(m_host.WaitForRequests(2, 20s));
    EXPECT_EQ(Panel().List().SelectedRow()->speed, 0);

    // Yes to the question, through the window system.
    std::chrono::steady_clock::time_point answered;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->button(QMessageBox::Yes) == nullptr) {
                continue;
            }
            watch.stop();
            answered = std::chrono::steady_clock::now();
            Testing::Click(box->button(QMessageBox::Yes));
            return;
        }
    });
    watch.start();
    const Rect button = Panel().CancelButton().GetRect();
    Testing::Click(&Panel(),
                   QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_EQ(m_lobby->Next("module-result", 20s),
              (Fields{"module-result", "G", "斗地主", "2", "任务被用户取消"}));
    // The worker ended within the stop's wait, well before the low-speed time-out.
    EXPECT_EQ(UpdateTask::RunningWorkers(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - answered, 3s);
    EXPECT_EQ(Panel().List().RowCount(), 0);
    EXPECT_FALSE(fs::exists(m_home / "games/G/g.so"));
}

// The lobby package of the platform: a new lobby program beside a data file.
std::vector<ListedFile> LobbyPackage(const UpdaterHome& home) {
    return {{"", "Lobby", "#!/bin/sh\necho \"new $0\" > '" + home / "started.txt" + "'\n"},
            {"resource\\", "lobby.dat", std::string(4000, 'L')}};
}

TEST_F(LinkTest, TheCopyUpgradesTheLobbyAfterItHasExitedAndStartsTheInstallationsOwn) {
    std::vector<ListedFile> package = LobbyPackage(m_home);
    const std::string xml = Serve("Lobby", package);
    ASSERT_TRUE(
        m_home.WriteScript("Lobby", "echo \"old $0\" > '" + m_home / "started.txt" + "'\n"));
    ASSERT_TRUE(m_home.WriteScript("evil", "echo evil > '" + m_home / "evil.txt" + "'\n"));
    ASSERT_TRUE(UiTest::WriteText(m_home / "Moltwing", "the copy"));
    StartUpdater("Moltwing");
    AnnounceServer();
    m_lobby->Send({"lowercase", "1"});

    // Download only: the package waits, the lobby hears of it.
    m_lobby->Send({"lobby", "1", m_home / "evil"});
    EXPECT_EQ(m_lobby->Next("lobby-result"), (Fields{"lobby-result", "0", "完成更新"}));
    EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "1");
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_FALSE(fs::exists(m_home / "resource/lobby.dat"));

    // The install request: the install window waits, painting, while the lobby lives.
    m_tray->clear();
    m_lobby->Send({"lobby", "2", m_home / "evil"});
    ASSERT_TRUE(WaitUntil([&] { return Controller().IsWaitingForLobbyExit(); }));
    InstallWnd& install = *Panel().GetInstallWnd();
    EXPECT_TRUE(install.isVisible());
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_EQ(*m_tray, std::vector<std::string>{"remove"});
    EXPECT_EQ(install.StatusText(), "等待大厅程序退出...");
    EXPECT_EQ(m_app->LobbyInstall(), 1);
    EXPECT_TRUE(Controller().TaskManager().GetTaskMap().empty());
    ASSERT_TRUE(WaitUntil([&] { return !install.Dots().empty(); }));  // its timer runs
    install.repaint();
    const QImage shot = Testing::ScreenImage(&install);
    int dark = 0;
    for (int x = 30; x < 230; ++x) {
        for (int y = 15; y < 35; ++y) dark += qGray(shot.pixel(x, y)) < 90 ? 1 : 0;
    }
    EXPECT_GT(dark, 20);

    // What comes meanwhile waits behind it, the broken pipe included.
    m_lobby->Send({"skin", "2"});
    ASSERT_TRUE(WaitUntil([&] { return Controller().DeferredCount() == 1; }));
    EXPECT_EQ(QDListCtrl::Colours().selected, QDListCtrl::ColoursForSkin(0).selected);
    m_lobby->Send({"close"});
    ASSERT_TRUE(WaitUntil([&] { return Controller().DeferredCount() == 2; }));
    EXPECT_FALSE(m_dialog->IsEnded());

    // The lobby exits: install, record, start the installation's own lobby, close.
    m_lobby->Send({"exit"});
    EXPECT_EQ(m_lobby->WaitExit(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_dialog->IsEnded(); }));
    EXPECT_EQ(QDListCtrl::Colours().selected, QDListCtrl::ColoursForSkin(2).selected);
    EXPECT_EQ(install.StatusText(), "大厅更新安装成功...");
    EXPECT_TRUE(install.ProgressBar().IsVisible());
    EXPECT_EQ(testdir::ReadFile(m_home / "resource/lobby.dat"), package[1].content);
    EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "0");
    EXPECT_EQ(Ini("Update/Config.ini", "INSTALHELPER", "Tips"), "1");
    EXPECT_EQ(Ini("config/versions.dat", "VERSIONS", "lobby"), "1.0.7");
    EXPECT_EQ(Ini("config/versions.dat", "CHECKSUM", "lobby"), Testing::LowerMd5(xml));
    const std::string versions = testdir::ReadFile(m_home / "config/versions.dat");
    EXPECT_NE(versions.find("lobby="), std::string::npos) << versions;
    EXPECT_EQ(versions.find("Lobby="), std::string::npos) << versions;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_home / "started.txt"); }));
    EXPECT_TRUE(WaitUntil(
        [&] { return testdir::ReadFile(m_home / "started.txt") == "new " + m_home / "Lobby\n"; }));
    EXPECT_FALSE(fs::exists(m_home / "evil.txt"));
    EXPECT_FALSE(m_app->HoldsInstanceLock());
    EXPECT_EQ(Controller().Channel(), nullptr);

    // The copy goes with the application object.
    m_dialog.reset();
    m_app->ExitInstance();
    m_app.reset();
    EXPECT_FALSE(fs::exists(m_home / "Moltwing"));
    EXPECT_TRUE(fs::exists(m_home / "Lobby"));
}

// The installation's own lobby is started as the platform starts every program: it holds none
// of the updater's descriptors, not even those open across exec.
TEST_F(LinkTest, TheLobbyStartedAfterTheInstallHoldsNoneOfTheUpdatersDescriptors) {
    std::vector<ListedFile> package = {
        {"", "Lobby",
         "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '" + m_home / "held.txt" +
             "'\necho started > '" + m_home / "started.txt" + "'\n"},
        {"resource\\", "lobby.dat", "data"}};
    Serve("Lobby", package);
    ASSERT_TRUE(m_home.WriteScript("Lobby", "exit 0\n"));
    ASSERT_TRUE(UiTest::WriteText(m_home / "Moltwing", "the copy"));
    ASSERT_TRUE(UiTest::WriteText(m_home / "secret.dat", "kept"));
    // Open across exec: only the way the lobby is started keeps it here.
    const int secret = ::open((m_home / "secret.dat").c_str(), O_RDONLY);
    ASSERT_GE(secret, 0);
    StartUpdater("Moltwing");
    AnnounceServer();
    m_lobby->Send({"lobby", "1", m_home / "Lobby"});
    EXPECT_EQ(m_lobby->Next("lobby-result"), (Fields{"lobby-result", "0", "完成更新"}));
    m_lobby->Send({"lobby", "2", m_home / "Lobby"});
    ASSERT_TRUE(WaitUntil([&] { return Controller().IsWaitingForLobbyExit(); }));
    m_lobby->Send({"exit"});
    EXPECT_EQ(m_lobby->WaitExit(), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return testdir::ReadFile(m_home / "started.txt") == "started\n"; }));
    ::close(secret);
    const std::string held = testdir::ReadFile(m_home / "held.txt");
    EXPECT_FALSE(held.empty());
    EXPECT_EQ(held.find("secret.dat"), std::string::npos) << held;
    EXPECT_EQ(held.find("refreshkit.log"), std::string::npos) << held;
}

// A lobby package whose list's version cannot be recorded in versions.dat as it is (a line
// break, more than its readers take): installed, it would be no installed lobby, and the lobby
// would ask for the same upgrade at every start. So the download is refused with its reason,
// nothing is recorded as waiting, and nothing is installed.
TEST_F(LinkTest, ALobbyPackageWhoseVersionCannotBeRecordedIsRefusedWhenItIsDownloaded) {
    const struct {
        const char* what;
        std::string version;  // as the list writes it
    } cases[] = {
        {"a line feed", "2.0&#10;beta"},
        {"longer than a reader takes", std::string(300, '7')},
    };
    const std::string versions = "[CHECKSUM]\r\nlobby=old\r\n[VERSIONS]\r\nlobby=1.0\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* path : {"Update", "resource", "started.txt"}) {
            fs::remove_all(m_home / path);
        }
        fs::remove_all(m_served / "Update");
        ASSERT_TRUE(UiTest::WriteText(m_home / "config/versions.dat", versions));
        std::vector<ListedFile> package = LobbyPackage(m_home);
        ASSERT_FALSE(
            Testing::WriteModule(m_served / "Update/Lobby", "Lobby", package, {}, true, c.version)
                .empty());
        ASSERT_TRUE(UiTest::WriteText(m_home / "Moltwing", "the copy"));
        StartUpdater("Moltwing");
        AnnounceServer();
        m_lobby->Send({"lowercase", "1"});
        m_lobby->Send({"lobby", "1", m_home / "Lobby"});
        EXPECT_EQ(m_lobby->Next("lobby-result"),
                  (Fields{"lobby-result", "1",
                          "无法记录大厅版本!(" + m_home / "config/versions.dat" + ")"}));
        EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "(no file)");
        EXPECT_EQ(testdir::ReadFile(m_home / "config/versions.dat"), versions);
        EXPECT_FALSE(fs::exists(m_home / "resource/lobby.dat"));
        // The lobby, still there, tells the copy to go.
        EXPECT_FALSE(m_dialog->IsEnded());
        EndUpdater();
    }
}

// A lobby install that fails (its package was changed after the download): the lobby runs again
// at once, as it was, and the install window shows the failure long enough to be read before the
// program closes.
TEST_F(LinkTest, AFailedLobbyInstallShowsItsFailureForAWhileAndStartsTheLobbyAtOnce) {
    for (const auto shownFor : {std::chrono::milliseconds(60000), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE(shownFor.count());
        for (const char* path : {"Update", "resource", "started.txt"}) {
            fs::remove_all(m_home / path);
        }
        fs::remove_all(m_served / "Update");
        std::vector<ListedFile> package = LobbyPackage(m_home);
        Serve("Lobby", package);
        ASSERT_TRUE(
            m_home.WriteScript("Lobby", "echo \"old $0\" > '" + m_home / "started.txt" + "'\n"));
        ASSERT_TRUE(UiTest::WriteText(m_home / "Moltwing", "the copy"));
        StartUpdater("Moltwing");
        Controller().SetFailureShownFor(shownFor);
        AnnounceServer();
        m_lobby->Send({"lowercase", "1"});
        m_lobby->Send({"lobby", "1", m_home / "Lobby"});
        ASSERT_EQ(m_lobby->Next("lobby-result"), (Fields{"lobby-result", "0", "完成更新"}));
        // Another file in its archive: not the listed one.
        ASSERT_FALSE(Testing::ZipBytes(m_home / "Update/Lobby/resource/lobby.dat.zip",
                                       {{"lobby.dat", "not the listed bytes"}})
                         .empty());

        m_lobby->Send({"lobby", "2", m_home / "Lobby"});
        ASSERT_TRUE(WaitUntil([&] { return Controller().IsWaitingForLobbyExit(); }));
        InstallWnd& install = *Panel().GetInstallWnd();
        m_lobby->Send({"exit"});
        EXPECT_EQ(m_lobby->WaitExit(), 0);
        // The old lobby, started at once.
        EXPECT_TRUE(WaitUntil([&] {
            return testdir::ReadFile(m_home / "started.txt") == "old " + m_home / "Lobby\n";
        }));
        EXPECT_FALSE(fs::exists(m_home / "resource/lobby.dat"));
        EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "0");
        if (shownFor.count() < 1000) {
            // Then the program closes by itself.
            EXPECT_TRUE(WaitUntil([&] { return m_dialog->IsEnded(); }));
            EXPECT_EQ(install.StatusText(), "大厅更新安装失败...");
            EndUpdater();
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return Controller().IsShowingFailure(); }));
        EXPECT_FALSE(m_dialog->IsEnded());
        ASSERT_TRUE(install.isVisible());
        // What the status line shows on the screen is the failure's text: the pixels of the line
        // as it shows that text with some number of dots, never those of the success's.
        const QRect line(30, 15, 200, 20);
        const auto onScreen = [&] { return Testing::ScreenImage(&install).copy(line); };
        const QImage shown = onScreen();
        const auto contains = [](const std::vector<QImage>& images, const QImage& image) {
            return std::find(images.begin(), images.end(), image) != images.end();
        };
        // The line with the text and each number of dots (a tick of the dots' own timer during
        // a grab may skip one: then again).
        const auto withEveryDots = [&](const std::string& text) {
            std::vector<QImage> images;
            install.SetStatusText(text);
            images.push_back(onScreen());
            for (int i = 0; i < 6; ++i) {
                install.OnTimer(InstallWnd::kTimerDots);
                images.push_back(onScreen());
            }
            return images;
        };
        std::vector<QImage> failures;
        for (int round = 0; round < 3 && !contains(failures, shown); ++round) {
            failures = withEveryDots("大厅更新安装失败...");
        }
        const std::vector<QImage> successes = withEveryDots("大厅更新安装成功...");
        EXPECT_TRUE(contains(failures, shown)) << "the screen does not show the failure";
        EXPECT_FALSE(contains(successes, shown));
        if (HasFailure()) {
            UiTest::SaveShot(shown, "install_failure_shown");
            UiTest::SaveShot(failures.front(), "install_failure_text");
        }
        EXPECT_FALSE(m_dialog->IsEnded());
        EndUpdater();
    }
}

// The downloaded package cannot be recorded as waiting: nothing would install it, so the lobby
// hears of a failure, not of a package that it ends for.
TEST_F(LinkTest, ALobbyPackageThatCannotBeRecordedIsAFailedDownload) {
    std::vector<ListedFile> package = LobbyPackage(m_home);
    Serve("Lobby", package);
    ASSERT_TRUE(UiTest::WriteText(m_home / "Moltwing", "the copy"));
    fs::create_directories(m_home / "Update/Config.ini");  // where the record goes
    StartUpdater("Moltwing");
    AnnounceServer();
    m_lobby->Send({"lobby", "1", m_home / "Lobby"});
    const Fields result = m_lobby->Next("lobby-result");
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1], "1");
    EXPECT_EQ(result[2], "无法保存更新记录!(" + m_home / "Update/Config.ini" + ")");
    EXPECT_FALSE(fs::exists(m_home / "resource/lobby.dat"));
    // The lobby, still there, tells the copy to go.
    EXPECT_FALSE(m_dialog->IsEnded());
}

TEST_F(LinkTest, ABrokenPipeClosesAnUpdaterWithNoInstallUnderWay) {
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"Refreshkit", {}},
        {"Moltwing", {"-install"}},  // its lobby went before asking: it must not stay
        {"Refreshkit", {"-install"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(c.args.empty() ? "" : " -install"));
        StartUpdater(c.name, c.args);
        EXPECT_EQ(m_app->LobbyInstall(), c.args.empty() ? 0 : 1);
        m_lobby->Send({"close"});
        EXPECT_TRUE(WaitUntil([&] { return m_dialog->IsEnded(); }));
        TearDown();
    }
}

TEST_F(LinkTest, TheLobbyPlacesTheSkinsAndQuitsTheUpdater) {
    StartUpdater("Refreshkit");
    m_lobby->Send({"pos", "0", "-1", "-1", "-1", "-1", "67"});  // to the front, shown
    ASSERT_TRUE(WaitUntil([&] { return Panel().isVisible(); }));
    const QPoint at = Panel().pos();
    m_lobby->Send({"pos", "0", "12", "34", "0", "0", "5"});  // moved only
    ASSERT_TRUE(WaitUntil([&] { return Panel().pos() == QPoint(12, 34); }));
    EXPECT_NE(at, QPoint(12, 34));
    EXPECT_EQ(Panel().size(), QSize(460, 187));

    for (int i = 0; i < 2; ++i) {
        m_lobby->Send({"skin", "2"});
        ASSERT_TRUE(WaitUntil([&] {
            return QDListCtrl::Colours().selected == QDListCtrl::ColoursForSkin(2).selected;
        }));
        Panel().repaint();
        EXPECT_TRUE(
            NearColour(Testing::ScreenImage(&Panel()).pixel(200, 150), QColor(236, 247, 252)));
        QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));  // to see the second switch
    }
    m_lobby->Send({"quit"});
    EXPECT_TRUE(WaitUntil([&] { return m_dialog->IsEnded(); }));
}

TEST_F(LinkTest, WhereTheCopyHasNoLobbyStepItAnswersAsTheUpdaterDoes) {
    const struct {
        const char* name;
        Fields request;
        const char* key;
        const char* displayName;
    } cases[] = {
        {"Moltwing",
         {"module", "G", "斗地主", "games\\G\\", "Update/G/", "Update\\G\\"},
         "G",
         "斗地主"},
        {"Refreshkit", {"lobby", "1", "/nowhere/Lobby"}, "Lobby", "游戏大厅更新包"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartUpdater(c.name);
        m_lobby->Send(c.request);  // no server: the task fails at once
        const Fields result = m_lobby->Next("module-result");
        ASSERT_EQ(result.size(), 5u);
        EXPECT_EQ(result[1], c.key);
        EXPECT_EQ(result[2], c.displayName);
        EXPECT_EQ(result[3], "1");
        EXPECT_FALSE(m_dialog->IsEnded());
        EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "(no file)");
        TearDown();
    }
}

TEST_F(LinkTest, ClosingAsksOnlyWhileTasksRunAndTheTrayBringsThePanelBack) {
    StartStalledTask();
    ASSERT_EQ(Controller().TaskManager().GetTaskMap().size(), 1u);

    // No: the task goes on.
    Testing::MoveTo(&Panel(), QPoint(425, 8));
    Testing::Click(&Panel(), QPoint(425, 8));  // the close button
    ASSERT_TRUE(WaitUntil([&] { return !m_questions.empty(); }));
    EXPECT_EQ(m_questions, std::vector<std::string>{"警告: 还有末完成的更新任务，确定要退出吗?"});
    EXPECT_FALSE(m_dialog->IsEnded());
    EXPECT_EQ(Controller().TaskManager().GetTaskMap().size(), 1u);

    // Minimized to the tray, brought back by a double click or the menu.
    Testing::MoveTo(&Panel(), QPoint(400, 8));
    Testing::Click(&Panel(), QPoint(400, 8));  // the minimize button
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_EQ(m_tray->back(), "balloon 提示 双击打开自动更新窗口! 3000");
    // The tray icon is the desktop's, no window of ours: its notices come as it sends them. A
    // single click brings the panel back as a double click does (some trays give a double click
    // as two single ones).
    for (const LPARAM mouse : {ITrayIcon::kLeftDoubleClick, ITrayIcon::kLeftClick}) {
        SCOPED_TRACE(mouse);
        Panel().hide();
        m_dialog->OnMessage(WM_TRAY_NOTIFY, ITrayIcon::kIconId, mouse);
        EXPECT_TRUE(Panel().isVisible());
    }
    Panel().hide();
    m_menuChoice = UpdaterMainDlg::kCmdShowPanel;
    m_dialog->OnMessage(WM_TRAY_NOTIFY, ITrayIcon::kIconId, ITrayIcon::kRightPress);
    EXPECT_TRUE(Panel().isVisible());
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_menus[0],
              (UpdaterMainDlg::MenuItems{{32775, "打开自动更新窗口"}, {32776, "关闭"}}));
    m_dialog->OnMessage(WM_TRAY_NOTIFY, ITrayIcon::kIconId, 513);  // a left press: nothing
    EXPECT_EQ(m_menus.size(), 1u);

    // "关闭" from the menu, Yes: the updater ends, its tasks with it.
    m_answer = true;
    m_menuChoice = UpdaterMainDlg::kCmdExit;
    m_dialog->OnMessage(WM_TRAY_NOTIFY, ITrayIcon::kIconId, ITrayIcon::kRightPress);
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_TRUE(m_dialog->IsEnded());
    m_dialog->OnDestroy();
    EXPECT_EQ(m_tray->back(), "remove");
    EXPECT_EQ(m_dialog->Panel(), nullptr);
    EXPECT_EQ(UpdateTask::RunningWorkers(), 0);
}

TEST_F(LinkTest, ClosingWithoutTasksAsksNothing) {
    StartUpdater("Refreshkit");
    m_dialog->OnCommand(UpdaterMainDlg::kCmdExit);
    EXPECT_TRUE(m_questions.empty());
    EXPECT_TRUE(m_dialog->IsEnded());
}

// The questions a person is asked while a task runs; the lobby goes before anyone answers.
TEST_F(LinkTest, ABrokenPipeEndsTheUpdaterWithItsQuestionOpen) {
    const struct {
        const char* what;
        const char* question;
        QDButton& (*button)(UpgradePanel&);
    } cases[] = {
        {"the close button", "还有末完成的更新任务，确定要退出吗?",
         [](UpgradePanel& panel) -> QDButton& { return panel.CloseButton(); }},
        {"the cancel button", "确定关闭末完成的更新任务吗?",
         [](UpgradePanel& panel) -> QDButton& { return panel.CancelButton(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_realQuestions = true;
        StartStalledTask();

        // Once the box shows, the lobby closes its end.
        const auto watch = WatchQuestions([&](QMessageBox&) { m_lobby->Send({"close"}); });
        Press(c.button(Panel()));
        EXPECT_TRUE(WaitUntil([&] { return m_dialog->IsEnded(); }));
        watch->timer.stop();
        EXPECT_FALSE(watch->asked.empty());
        if (c.question != nullptr) {
            EXPECT_EQ(watch->asked, c.question);
        }
        EXPECT_FALSE(watch->leftOpen);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible());
        }
        EndUpdater();
    }
}

// The questions of a running task come over the panel, which stays on top of every other
// window: a box stacked below it is neither seen nor answered, and holds the panel meanwhile.
TEST_F(LinkTest, TheQuestionsOfARunningTaskStandOverThePanel) {
    const struct {
        const char* what;
        QDButton& (*button)(UpgradePanel&);
    } cases[] = {
        {"the close button", [](UpgradePanel& panel) -> QDButton& { return panel.CloseButton(); }},
        {"the cancel button",
         [](UpgradePanel& panel) -> QDButton& { return panel.CancelButton(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_realQuestions = true;
        StartStalledTask();

        // The box, once it shows, is answered No through the window system.
        const QWindow* over = nullptr;
        const auto watch = WatchQuestions([&](QMessageBox& box) {
            over = box.windowHandle() != nullptr ? box.windowHandle()->transientParent() : nullptr;
            Testing::Click(box.button(QMessageBox::No));
        });
        Press(c.button(Panel()));
        EXPECT_TRUE(WaitUntil([&] { return !watch->asked.empty(); }));
        watch->timer.stop();
        EXPECT_FALSE(watch->leftOpen);
        // The window system keeps a box above the window it stands for.
        EXPECT_NE(over, nullptr);
        EXPECT_EQ(over, Panel().windowHandle()) << watch->asked;
        // No: the task goes on.
        EXPECT_FALSE(m_dialog->IsEnded());
        EXPECT_EQ(Panel().List().RowCount(), 1);
        EndUpdater();
    }
}

}  // namespace
