// The lobby as a process among processes: the program it starts again when the player changes
// the account, what it writes to its log before it ends, and the environment of the programs
// it starts. Each lobby here is a process of its own, started as a player starts one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/LogThread.h"
#include "ipc/PipePath.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/tests/RoadFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "skin/Msgbox.h"
#include "testing/ProgramDir.h"
#include "update/RefreshkitProxy.h"

namespace {

namespace fs = std::filesystem;

constexpr char kChildVariable[] = "LOBBY_TEST_SWITCHING_ACCOUNT";
constexpr char kChildTest[] = "LobbyProcess.DISABLED_TheLobbyWhoseAccountIsChanged";
constexpr int kProgramMs = 120000;

// The lobby of the test below, run from its own program file in the program folder as its main
// runs it: once its login window shows, its program file is replaced, as a new build or an
// upgrade replaces it, and the player changes the account. The process ends in the quit that
// follows.
TEST(LobbyProcess, DISABLED_TheLobbyWhoseAccountIsChanged) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by the account switch's test";
    LobbyTest::ProgramDir home;  // the parent's
    StartLog(LOG_DEBUG);         // the configuration that would set the level is not served
    CLobbyApp::SetSystemBox([](const std::string&, bool) {});
    CLobbyApp::SetExitFunction({});  // the process really ends
    RoadTest::RunLobby([&](CLobbyDlg& dlg) {
        std::error_code ec;
        fs::rename(home.File("Lobby.next"), home.File("Lobby"), ec);
        ASSERT_FALSE(ec) << ec.message();
        // The main window's close button asks; the player changes the account.
        dlg.OnBtnClick(1001);
        LobbyTest::AnswerBox(dlg, "再玩会，会有更多惊喜哦^_^", CMsgbox::kChangeAcct);
        // The quit it posted ends the process here.
        (void)QTest::qWaitFor([] { return false; }, kProgramMs);
        ADD_FAILURE() << "the lobby did not end";
    });
}

// Every log file of the program folder, one after the other.
std::string ReadLogs(const LobbyTest::ProgramDir& home) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(home.File("log"), ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    return text;
}

// A change of account starts the lobby's program file as it is then, though it was replaced
// while the lobby ran, and the old lobby's log holds the start before its process ends.
TEST(LobbyProcess, TheAccountSwitchStartsTheProgramFileAsItIsNow) {
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(home.CopyDefaultSkin());
    // The lobby's own program file in its folder: this test program.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    fs::create_hard_link(self, home.File("Lobby"), ec);
    if (ec) fs::copy_file(self, home.File("Lobby"), ec);
    ASSERT_FALSE(ec) << ec.message();
    // What the new build puts in its place: a program that tells it was started.
    home.Write("Lobby.next",
               "#!/bin/sh\n"
               "echo \"started $#\" > \"$LOBBY_HOME/restarted.tmp\"\n"
               "mv \"$LOBBY_HOME/restarted.tmp\" \"$LOBBY_HOME/restarted\"\n");
    fs::permissions(home.File("Lobby.next"), fs::perms::owner_all);

    QProcess lobby;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sharded run's settings would filter the child's one test away.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    // The child ends inside its test: its run is not this program's.
    env.remove("TEST_PREMATURE_EXIT_FILE");
    env.insert(kChildVariable, "1");
    env.insert("SDL_AUDIODRIVER", "dummy");
    lobby.setProcessEnvironment(env);
    lobby.setProcessChannelMode(QProcess::MergedChannels);
    lobby.start(QString::fromStdString(home.File("Lobby")),
                {QString("--gtest_filter=") + kChildTest, "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(lobby.waitForStarted(kProgramMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 2 * kProgramMs));
    const std::string output = lobby.readAll().toStdString();
    EXPECT_EQ(lobby.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(lobby.exitCode(), 0) << output;
    EXPECT_EQ(output.find("Failure"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  PASSED  ]"), std::string::npos) << "the lobby did not end itself";

    ASSERT_TRUE(QTest::qWaitFor([&] { return home.Exists("restarted"); }, kProgramMs)) << output;
    EXPECT_EQ(home.Read("restarted"), "started 0\n");
    const std::string log = ReadLogs(home);
    EXPECT_NE(log.find("CLobbyDlg::RestartLobby started " + home.File("Lobby") + ", process "),
              std::string::npos)
        << log;
}

// The programs the lobby starts get the environment the lobby was started with, not the
// graphics settings it put in its own: here the installing copy of the updater at start-up,
// with a package waiting. The copy writes down what it got, then goes on as the stand-in.
TEST(LobbyProcess, ProgramsTheLobbyStartsGetTheEnvironmentItWasStartedWith) {
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(home.CopyDefaultSkin());
    home.Write("Refreshkit",
               "#!/bin/sh\n"
               "env > \"$REFRESHKIT_HOME/updater.env.tmp\"\n"
               "mv \"$REFRESHKIT_HOME/updater.env.tmp\" \"$REFRESHKIT_HOME/updater.env\"\n"
               "exec '" UPDATER_STANDIN "' \"$@\"\n");
    fs::permissions(home.File("Refreshkit"), fs::perms::owner_all);
    home.Write("Update/Config.ini", "[VERSION]\r\nUpdate=1\r\n");

    QProcess lobby;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("UPDATER_STANDIN_SOCKET",
               QString::fromStdString(IPC::SocketPath(Refreshkit::kChannelName)));
    // The user's own flags; none of the settings the lobby puts in for itself.
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    env.remove("QT_XCB_GL_INTEGRATION");
    env.remove("LOBBY_TEST_PROGRAM_DIR");
    lobby.setProcessEnvironment(env);
    lobby.setProcessChannelMode(QProcess::MergedChannels);
    lobby.start(QCoreApplication::applicationFilePath(), {"--lobby-child"});
    ASSERT_TRUE(lobby.waitForStarted(kProgramMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.Exists("updater.env"); }, kProgramMs))
        << lobby.readAll().toStdString();

    std::map<std::string, std::string> got;
    std::istringstream lines(home.Read("updater.env"));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) got[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(got["QTWEBENGINE_CHROMIUM_FLAGS"], "--no-sandbox");
    EXPECT_EQ(got.count("QT_XCB_GL_INTEGRATION"), 0u) << got["QT_XCB_GL_INTEGRATION"];
    // What the lobby gives it on purpose still comes.
    EXPECT_EQ(got["REFRESHKIT_HOME"], home.Path());
    // The lobby ends once the copy has its request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lobby.state() == QProcess::NotRunning; }, kProgramMs));
}

}  // namespace
