// The lobby's own upgrade from end to end: a lobby out of date starts against the local
// platform and shows its update prompt; its update button runs the real updater's copy, which
// downloads the package from the platform's host; the lobby ends once the copy has the install,
// and the copy installs it and starts the lobby again. The lobby is a process of its own (this
// test program, running one test), because the copy installs only after it has ended. And, on
// a real display, a host without the package: what the player sees and how they get out.
#if defined(REFRESHKIT_PROGRAM) && defined(LOCAL_PLATFORM_PROGRAM)

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/WindowSteps.h"
#include "skin/Msgbox.h"
#include "testing/ProgramDir.h"
#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "testing/WindowSystem.h"
#include "testing/peer/Journal.h"
#include "update/RefreshkitProxy.h"
#include "update/UpdateDlg.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/VersionsFile.h"

namespace {

// "press": the child presses the update prompt's button; "wait": it only waits for its end.
constexpr char kChildVariable[] = "LOBBY_TEST_UPGRADING_LOBBY";
constexpr char kChildTest[] = "LobbyUpgrade.DISABLED_TheUpgradeEndsTheLobby";
constexpr int kProgramMs = 60000;
// The middle of the default skin's update button (80 x 28 at 110, 75).
constexpr QPoint kOnUpdate(150, 89);

// The lobby of the tests below: it starts as its main does, presses the update prompt's button
// when told to, and must end through the upgrade, not through this test's bound.
TEST(LobbyUpgrade, DISABLED_TheUpgradeEndsTheLobby) {
    const char* mode = std::getenv(kChildVariable);
    if (mode == nullptr) GTEST_SKIP() << "run by the lobby upgrade tests";
    const bool press = std::string(mode) == "press";
    LobbyTest::ProgramDir home;  // the parent's
    std::vector<std::string> boxes;
    CLobbyApp::SetSystemBox([&](const std::string& text, bool) { boxes.push_back(text); });
    bool pressed = false;
    bool timedOut = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        CLobbyDlg* dlg = g_lobbyDlg.load();
        if (!press || dlg == nullptr || dlg->UpdateDlg() == nullptr ||
            !dlg->UpdateDlg()->isVisible()) {
            return;
        }
        look.stop();
        CUpdateDlg* prompt = dlg->UpdateDlg();
        Testing::MoveTo(prompt, kOnUpdate);
        Testing::Click(prompt, kOnUpdate);
        pressed = !prompt->isVisible();
    });
    look.start(20);
    QTimer::singleShot(kProgramMs, [&] {
        timedOut = true;
        if (CLobbyDlg* dlg = g_lobbyDlg.load()) dlg->done(0);
    });
    char name[] = "Lobby";
    char* argv[] = {name, nullptr};
    LobbyMain(1, argv);
    CLobbyApp::Instance().CloseInstanceLock();
    CLobbyApp::SetSystemBox({});
    EXPECT_EQ(pressed, press);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(boxes.empty());
}

// The local platform (its host's files under root, the program folder written), the real
// updater in the program folder and a "Lobby" there for the copy to start again.
class LobbyUpgradeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.CopyDefaultSkin());
        platform.start(LOCAL_PLATFORM_PROGRAM, {"--home", QString::fromStdString(home.Path()),
                                                "--root", QString::fromStdString(root.path()),
                                                "--journal", QString::fromStdString(journal)});
        ASSERT_TRUE(platform.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!platform.canReadLine() && clock.elapsed() < 30000) platform.waitForReadyRead(100);
        const auto ready = Peer::ParseJournalLine(platform.readLine().trimmed().toStdString());
        ASSERT_TRUE(ready && ready->name == "READY");
        std::error_code ec;
        std::filesystem::create_symlink(REFRESHKIT_PROGRAM, home.File("Refreshkit"), ec);
        ASSERT_FALSE(ec) << ec.message();
        home.Write("Lobby", "#!/bin/sh\necho started > '" + home.File("lobby-started") + "'\n");
        std::filesystem::permissions(home.File("Lobby"), std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        platform.terminate();
        EXPECT_TRUE(platform.waitForFinished(10000));
    }

    // Runs the lobby in a process of its own until it has ended.
    void RunLobby(const char* mode) {
        QProcess lobby;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A sharded run's settings would filter the child's one test away.
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        env.insert(kChildVariable, mode);
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::MergedChannels);
        lobby.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=") + kChildTest, "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(lobby.waitForStarted(kProgramMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 2 * kProgramMs));
        const std::string output = lobby.readAll().toStdString();
        ASSERT_EQ(lobby.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(lobby.exitCode(), 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    }

    // The copy installed the package once the lobby had ended, recorded it under its list's
    // version and digest, and started the lobby again.
    void ExpectInstalled(const std::string& list) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return home.Exists("lobby-started"); }, kProgramMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !home.Exists("Moltwing"); }, kProgramMs));
        EXPECT_EQ(home.Read("lobby.dat"), "the new lobby");
        std::string version, checksum;
        VersionsFile(home.File("config/versions.dat"), 1).Read("Lobby", version, checksum);
        EXPECT_EQ(version, "1.0.3");
        EXPECT_EQ(checksum, Testing::LowerMd5(list));
        CIniFile pending(home.File("Update/Config.ini"));
        ASSERT_TRUE(pending.Load());
        EXPECT_EQ(pending.GetValueI("VERSION", "Update", -1), 0);
    }

    // How often the host served the package's list.
    int ListsFetched() const {
        int fetched = 0;
        for (const Peer::JournalEntry& entry : Peer::ParseJournal(testdir::ReadFile(journal))) {
            fetched += entry.server == "config" && entry.name == "GET" &&
                       entry.Field("path") == "/Update/Lobby/Lobby.xml.zip" &&
                       entry.Field("status") == "200";
        }
        return fetched;
    }

    LobbyTest::ProgramDir home;
    testdir::TempDir root, dir;
    const std::string journal = dir / "journal.txt";
    QProcess platform;
    std::vector<Testing::ListedFile> package = {{"", "lobby.dat", "the new lobby"}};
};

// The platform's game list is at 1.0.3, the installed lobby older: the prompt's update button
// downloads the package from the host chosen at start-up and the copy installs it.
TEST_F(LobbyUpgradeTest, ThePromptUpgradesTheLobby) {
    {
        VersionsFile versions(home.File("config/versions.dat"), 1);
        ASSERT_EQ(versions.Write("Lobby", "1.0.2", "0123456789ABCDEF0123456789ABCDEF"), 1);
    }
    const std::string list =
        Testing::WriteModule(root.path() + "/Update/Lobby", "Lobby", package, {}, false, "1.0.3");
    ASSERT_FALSE(list.empty());
    RunLobby("press");
    ExpectInstalled(list);
    EXPECT_EQ(ListsFetched(), 1);
}

// A package that an earlier download left waiting: the lobby's start-up hands it to the
// installing copy and the lobby ends by itself; nothing is downloaded.
TEST_F(LobbyUpgradeTest, AWaitingPackageIsInstalledAtStartUp) {
    const std::string list =
        Testing::WriteModule(home.File("Update/Lobby"), "Lobby", package, {}, false, "1.0.3");
    ASSERT_FALSE(list.empty());
    home.Write("Update/Config.ini", "[VERSION]\r\nUpdate=1\r\n");
    RunLobby("wait");
    ExpectInstalled(list);
    EXPECT_EQ(ListsFetched(), 0);
}

// The lobby in this process on a real display, against the local platform whose host holds no
// lobby package, with the real updater beside it on the same screen.
class LobbyUpgradeOnScreen : public LobbyTest::PlatformLobbyTest {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            GTEST_SKIP() << "the updater's windows and the lobby's are met on a real display";
        }
        PlatformLobbyTest::SetUp();
        ASSERT_TRUE(platform.WriteHome(home.Path(), {"Lobby"}));
        std::error_code ec;
        std::filesystem::create_symlink(REFRESHKIT_PROGRAM, home.File("Refreshkit"), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        CLobbyApp::SetExitFunction({});
        PlatformLobbyTest::TearDown();
    }
};

// The prompt goes at the click; the copy finds no package: it goes with its panel, a box over
// the prompt says so, and the prompt's close button ends the lobby.
TEST_F(LobbyUpgradeOnScreen, AFailedDownloadIsToldAndLeavesThePromptToGetOut) {
    LobbyTest::TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* proxy = dynamic_cast<Refreshkit::RefreshkitProxy*>(dlg.Proxy());
    ASSERT_NE(proxy, nullptr);
    CUpdateDlg* prompt = dlg.UpdateDlg();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt));
    const QPoint onUpdate =
        LobbyTest::StripButtonCentre(home.File("resource/update/btn_update.png"), 110, 75);
    const QPoint onClose =
        LobbyTest::StripButtonCentre(home.File("resource/common/btn_cls.png"), 270, 5);
    ASSERT_TRUE(LobbyTest::ShowsItself(prompt, onClose));
    const QImage before = Testing::ScreenImage(prompt);

    Testing::MoveTo(prompt, onUpdate);
    Testing::Click(prompt, onUpdate);
    // At once, before the updater has answered: the screen no longer shows the prompt.
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_NE(Testing::ScreenImage(prompt), before) << "the prompt stays on the screen";
    ASSERT_GT(proxy->UpdaterPid(), 0) << "no copy of the updater runs";

    // The download fails and the prompt is back. The copy has nothing left to do: it ends, its
    // panel with it, and removes its file; a box on top of the prompt tells why it is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt->isVisible(); }, kProgramMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !proxy->IsUpdaterRunning(); }, 10000))
        << "the updater's copy stays";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home.Exists("Moltwing"); }, 10000));
    CMsgbox* box = LobbyTest::ShownBox(dlg, "大厅更新失败，请重新再试");
    ASSERT_NE(box, nullptr) << "nothing tells the player that the upgrade failed";
    const QPoint onOk = box->Buttons()->GetButtonRect(CMsgbox::kOk).ToQRect().center();
    EXPECT_TRUE(LobbyTest::ShowsItself(box, onOk)) << "the box lies under another window";
    Testing::MoveTo(box, onOk);
    Testing::Click(box, onOk);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(LobbyTest::ShowsItself(prompt, onClose)) << "the prompt lies under a window";

    // The way out.
    int exitCode = -1;
    CLobbyApp::SetExitFunction([&](int code) { exitCode = code; });
    Testing::MoveTo(prompt, onClose);
    Testing::Click(prompt, onClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode == 0; }, 5000));
    dlg.OnDestroy();
}

}  // namespace

#endif
