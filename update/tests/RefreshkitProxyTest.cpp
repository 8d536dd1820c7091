#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ProxyFixture.h"
#include "ipc/InstanceLock.h"
#include "platform/Process.h"
#include "testing/WindowSystem.h"
#include "updater/Core/VersionsFile.h"

namespace ProxyTest {
namespace {

using Refreshkit::RefreshkitProxy;
using LobbyUpgrade = RefreshkitProxy::LobbyUpgrade;

const char kGone[] = "与自动更新进程的连接已断开";
const char kCannotStart[] = "无法开启自动更新进程";

std::string RunningProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

class RefreshkitProxyTest : public ProxyFixture {
  protected:
    int Request(const std::string& key, int force = 0) {
        return Proxy().RequestModuleUpdate("shown name", key, force);
    }
    std::string InstalledChecksum(const std::string& key) {
        std::string version, checksum;
        VersionsFile(m_home.File("config/versions.dat"), 1).Read(key, version, checksum);
        return version + "/" + checksum;
    }
};

// The limit of three pending modules, the refusals, and one request per module.
TEST_F(RefreshkitProxyTest, RequestsAreLimitedToThreeModulesAndSentOnce) {
    UpdaterPeer peer;
    ConnectPeer(peer);
    Proxy().SetRequestTag(9);
    struct Step {
        const char* key;
        int force;
        int result;
        int pending;
    } steps[] = {
        {"Missing", 0, 1, 0}, {"Current", 0, 2, 0},  // the installed checksum is the catalogue's
        {"Pair", 0, 0, 2},                           // a main module and its sub-module
        {"pAIR", 0, 0, 2},                           // under way: keys compare in lower case
        {"PairSub", 0, 0, 2},                        // a sub-module of a request under way
        {"Twin", 0, 4, 2},                           // 2 + 2 would be more than 3
        {"Solo", 0, 0, 3},    {"Current", 1, 4, 3},  // forced, but 3 are pending
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Request(step.key, step.force), step.result) << step.key;
        EXPECT_EQ(Proxy().GetPendingModuleCount(), step.pending) << step.key;
    }
    ASSERT_EQ(peer.NextId(), UPDMSG_UPDATE_MODULE);
    const auto pair = peer.Decoded<UpdMsgUpdateModule>();
    EXPECT_EQ(pair.key, "pair");   // the catalogue's key, stored lower-cased
    EXPECT_EQ(pair.name, "对子");  // the catalogue's name, not the caller's
    EXPECT_EQ(pair.tag, 9u);
    EXPECT_EQ(pair.localFolder, "games\\pair\\");
    EXPECT_EQ(pair.netFolder, "games/pair/");
    EXPECT_EQ(pair.tempFolder, "temp\\pair\\");
    ASSERT_EQ(peer.NextId(), UPDMSG_UPDATE_MODULE);
    const auto sub = peer.Decoded<UpdMsgUpdateModule>();
    EXPECT_EQ(sub.key, "PairSub");
    EXPECT_EQ(sub.localFolder, "lib\\PairSub\\");
    EXPECT_EQ(sub.tempFolder, "temp\\lib\\PairSub\\");
    EXPECT_EQ(ModuleRequests(peer), std::vector<std::string>{"solo"});
}

// Requests made before the updater has connected wait, count toward the limit, are asked once,
// and go out after the servers and the flag, in the order they were made.
TEST_F(RefreshkitProxyTest, EarlyRequestsWaitAndFollowTheServerList) {
    InstallStandIn();
    ::setenv("UPDATER_STANDIN_WAIT", "1", 1);
    ::setenv("UPDATER_STANDIN_RESULT", "none", 1);
    EXPECT_EQ(Request("Pair"), 0);
    const int pid = Proxy().UpdaterPid();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(Request("Pair"), 0);
    EXPECT_EQ(Request("PairSub"), 0);
    EXPECT_EQ(Proxy().QueuedCount(), 1u);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 2);
    EXPECT_EQ(Request("Twin"), 4);
    EXPECT_EQ(Request("Solo"), 0);
    EXPECT_EQ(Proxy().QueuedCount(), 2u);
    EXPECT_EQ(Proxy().UpdaterPid(), pid);  // started once
    m_home.Write("standin.go", "");
    ASSERT_TRUE(WaitForLog("module solo"));
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{
                                "start Refreshkit", "hello", "server http://127.0.0.1:8080/ 1 0",
                                "server ftp://backup/ 2 7", "lowercase 1", "module pair",
                                "module PairSub", "module solo"}));
    EXPECT_EQ(Proxy().QueuedCount(), 0u);
    EXPECT_EQ(Proxy().UpdaterPid(), pid);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 3);
}

// A request ends with its last result; the list holds the main module and then its
// sub-modules in catalogue order, and only the modules that succeeded are recorded.
TEST_F(RefreshkitProxyTest, ARequestEndsWithItsLastResultInCatalogueOrder) {
    UpdaterPeer peer;
    ConnectPeer(peer);
    ASSERT_EQ(Request("Chess"), 0);
    EXPECT_EQ(ModuleRequests(peer), (std::vector<std::string>{"chess", "Common", "Sound"}));
    const int handled = Proxy().PipeMessagesHandled();
    ASSERT_TRUE(peer.Send(ModuleResult("Sound", 0)));
    ASSERT_TRUE(peer.Send(ModuleResult("Unknown", 0)));
    ASSERT_TRUE(peer.Send(ModuleResult("CHESS", 1, "安装文件出错!")));
    ASSERT_TRUE(peer.Send("\x13\x32"));                                // too short for a header
    ASSERT_TRUE(peer.Send(ModuleResult("Common", 0).substr(0, 600)));  // cut short
    ASSERT_TRUE(WaitFor([&] { return Proxy().PipeMessagesHandled() == handled + 5; }));
    EXPECT_TRUE(m_recorder.reports.empty());
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 1);
    ASSERT_TRUE(peer.Send(ModuleResult("common", 0)));
    ASSERT_TRUE(WaitFor([&] { return m_recorder.reports.size() == 1; }));
    const auto& report = m_recorder.reports[0];
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0].key, "chess");
    EXPECT_EQ(report[0].name, "象棋");
    EXPECT_EQ(report[0].result, 1);
    EXPECT_EQ(report[0].resultText, "安装文件出错!");
    EXPECT_EQ(report[1].key, "Common");
    EXPECT_EQ(report[1].result, 0);
    EXPECT_EQ(report[1].resultText, "完成更新");
    EXPECT_EQ(report[2].key, "Sound");
    EXPECT_EQ(report[2].result, 0);
    EXPECT_EQ(InstalledChecksum("Sound"), "4/so1");
    EXPECT_EQ(InstalledChecksum("Common"), "3/co1");
    EXPECT_EQ(InstalledChecksum("Chess"), "/");
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);
    // Late answers change nothing.
    const int late = Proxy().PipeMessagesHandled();
    ASSERT_TRUE(peer.Send(ModuleResult("chess", 0)));
    ASSERT_TRUE(WaitFor([&] { return Proxy().PipeMessagesHandled() > late; }));
    EXPECT_EQ(m_recorder.reports.size(), 1u);
    EXPECT_EQ(InstalledChecksum("Chess"), "/");
}

// A sub-module that two requests need is asked for once, and its result ends both.
TEST_F(RefreshkitProxyTest, ASharedSubModuleEndsEveryRequestThatWaitsForIt) {
    UpdaterPeer peer;
    ConnectPeer(peer);
    ASSERT_EQ(Request("Alpha"), 0);  // installed itself; its sub-module is not
    ASSERT_EQ(Request("Beta"), 0);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 3);
    EXPECT_EQ(ModuleRequests(peer), (std::vector<std::string>{"Shared", "beta"}));
    ASSERT_TRUE(peer.Send(ModuleResult("Shared", 0)));
    ASSERT_TRUE(WaitFor([&] { return m_recorder.reports.size() == 1; }));
    EXPECT_EQ(m_recorder.reports[0][0].key, "alpha");
    EXPECT_EQ(m_recorder.reports[0][0].result, 3);  // it needed nothing
    EXPECT_EQ(m_recorder.reports[0][1].key, "Shared");
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 1);  // Beta's own module only
    ASSERT_TRUE(peer.Send(ModuleResult("beta", 0)));
    ASSERT_TRUE(WaitFor([&] { return m_recorder.reports.size() == 2; }));
    const auto& beta = m_recorder.reports[1];
    ASSERT_EQ(beta.size(), 2u);
    EXPECT_EQ(beta[0].key, "beta");
    EXPECT_EQ(beta[0].result, 0);
    EXPECT_EQ(beta[1].key, "Shared");
    EXPECT_EQ(beta[1].result, 0);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);
    EXPECT_EQ(Request("Twin"), 0);  // the limit is free again
}

// A broken pipe: what was sent is reported failed, the updater is forgotten, and the next
// updater is started and gets the server list and the queue again.
TEST_F(RefreshkitProxyTest, APipeBreakFailsWhatWasSentAndTheNextUpdaterGetsTheQueue) {
    {
        UpdaterPeer peer;
        ConnectPeer(peer);
        ASSERT_EQ(Request("Chess"), 0);
        ASSERT_EQ(ModuleRequests(peer).size(), 3u);
        const int handled = Proxy().PipeMessagesHandled();
        ASSERT_TRUE(peer.Send(ModuleResult("Sound", 0)));
        ASSERT_TRUE(WaitFor([&] { return Proxy().PipeMessagesHandled() > handled; }));
    }
    ASSERT_TRUE(WaitFor([&] { return m_recorder.reports.size() == 1; }));
    const auto& report = m_recorder.reports[0];
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0].result, 1);
    EXPECT_EQ(report[0].resultText, kGone);
    EXPECT_EQ(report[1].result, 1);
    EXPECT_EQ(report[2].result, 0);  // it had its answer
    EXPECT_EQ(report[2].resultText, "完成更新");
    EXPECT_FALSE(Proxy().IsConnected());
    EXPECT_EQ(Proxy().UpdaterPid(), 0);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);

    InstallStandIn();
    EXPECT_EQ(Request("Pair"), 0);
    EXPECT_EQ(Request("Solo"), 0);
    EXPECT_EQ(Proxy().QueuedCount(), 2u);
    ASSERT_TRUE(WaitFor([&] { return m_recorder.reports.size() == 3; }));
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{
                                "start Refreshkit", "hello", "server http://127.0.0.1:8080/ 1 0",
                                "server ftp://backup/ 2 7", "lowercase 1", "module pair",
                                "module PairSub", "module solo"}));
    EXPECT_EQ(InstalledChecksum("PairSub"), "1/ps1");
}

TEST_F(RefreshkitProxyTest, TheUpdaterCannotBeStarted) {
    EXPECT_EQ(Request("Solo"), 5);  // no "Refreshkit" in the program folder
    EXPECT_EQ(Proxy().QueuedCount(), 0u);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);
    EXPECT_EQ(Request("Current"), 2);  // nothing to do needs no updater
}

// CancelAll drops the requests in progress and the queued ones, and the updater is told to
// quit, also one that has not connected yet.
TEST_F(RefreshkitProxyTest, CancelAllDropsEveryRequest) {
    {
        UpdaterPeer peer;
        ConnectPeer(peer);
        ASSERT_EQ(Request("Pair"), 0);
        ASSERT_EQ(ModuleRequests(peer).size(), 2u);
        Proxy().CancelAll(7);
        ASSERT_EQ(peer.NextId(), UPDMSG_QUIT);
        EXPECT_EQ(peer.Decoded<UpdMsgQuit>().argument, 7);
        EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);
        const int handled = Proxy().PipeMessagesHandled();
        ASSERT_TRUE(peer.Send(ModuleResult("pair", 0)));
        ASSERT_TRUE(peer.Send(ModuleResult("PairSub", 0)));
        ASSERT_TRUE(WaitFor([&] { return Proxy().PipeMessagesHandled() == handled + 2; }));
        EXPECT_TRUE(m_recorder.reports.empty());
    }
    ASSERT_TRUE(WaitFor([&] { return !Proxy().IsConnected(); }));
    InstallStandIn();
    ::setenv("UPDATER_STANDIN_WAIT", "1", 1);
    ASSERT_EQ(Request("Solo"), 0);
    EXPECT_EQ(Proxy().QueuedCount(), 1u);
    Proxy().CancelAll();
    EXPECT_EQ(Proxy().QueuedCount(), 0u);
    EXPECT_EQ(Proxy().GetPendingModuleCount(), 0);
    m_home.Write("standin.go", "");
    ASSERT_TRUE(WaitForLog("quit 0"));
    for (const std::string& line : StandInLog()) EXPECT_NE(line.rfind("module", 0), 0u) << line;
    EXPECT_TRUE(m_recorder.reports.empty());
}

// The lobby's download: the copy is made fresh with its run bit and started, the request goes
// out when it connects, a second request only brings its panel to the front, and a copy that
// goes away fails the request.
TEST_F(RefreshkitProxyTest, LobbyDownloadRunsInAFreshCopy) {
    InstallStandIn();
    ::setenv("UPDATER_STANDIN_LOBBY_RESULT", "none", 1);
    m_home.Write("Moltwing", "#!/bin/sh\ntouch \"$REFRESHKIT_HOME/old-copy-ran\"\n");
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Requested);
    ASSERT_TRUE(WaitForLog("lobby"));
    Proxy().StartLobbyUpdate(0, "other", 1, 0);
    ASSERT_TRUE(WaitForLog("window"));
    EXPECT_EQ(StandInLog(),
              (std::vector<std::string>{
                  "start Moltwing", "hello", "server http://127.0.0.1:8080/ 1 0",
                  "server ftp://backup/ 2 7", "lowercase 1",
                  "lobby 1 0 0 [2.0.1] " + RunningProgram(), "window 0 -1 -1 -1 -1 67"}));
    struct stat copy {};
    ASSERT_EQ(::stat(m_home.File("Moltwing").c_str(), &copy), 0);
    EXPECT_NE(copy.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(m_home.Read("Moltwing"), m_home.Read("Refreshkit"));
    EXPECT_FALSE(m_home.Exists("old-copy-ran"));
    EXPECT_EQ(m_quits, 0);

    ASSERT_EQ(::kill(Proxy().UpdaterPid(), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return m_recorder.lobbyFailures.size() == 1; }));
    EXPECT_EQ(m_recorder.lobbyFailures[0], std::make_pair(1, std::string(kGone)));
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
    EXPECT_EQ(m_quits, 0);
}

// A finished download: the proxy sends the install request that the copy needs and the lobby
// ends once it has been written; the copy still receives it.
TEST_F(RefreshkitProxyTest, LobbyDownloadHandsOverTheInstallAndQuits) {
    InstallStandIn();
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    ASSERT_TRUE(WaitFor([&] { return m_quits == 1; }));
    EXPECT_FALSE(Proxy().IsConnected());
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
    ASSERT_TRUE(WaitForLog("closed"));
    const std::string program = RunningProgram();
    EXPECT_EQ(StandInLog(),
              (std::vector<std::string>{
                  "start Moltwing", "hello", "server http://127.0.0.1:8080/ 1 0",
                  "server ftp://backup/ 2 7", "lowercase 1", "lobby 1 0 0 [2.0.1] " + program,
                  "lobby 2 1 0 [2.0.1] " + program, "closed"}));
    EXPECT_TRUE(Proxy().IsLobbyUpdatePending());
    EXPECT_TRUE(m_recorder.lobbyFailures.empty());
}

// A failed download is told and the lobby stays; the copy, which has nothing left to do, is
// told to quit (its panel would stay on the screen), and the next request, made while it is
// still on its way out, goes to a fresh copy.
TEST_F(RefreshkitProxyTest, FailedLobbyDownloadIsTold) {
    InstallStandIn();
    ::setenv("UPDATER_STANDIN_LOBBY_RESULT", "1", 1);
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    ASSERT_TRUE(WaitFor([&] { return m_recorder.lobbyFailures.size() == 1; }));
    EXPECT_EQ(m_recorder.lobbyFailures[0], std::make_pair(1, std::string("stand-in")));
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
    EXPECT_EQ(m_quits, 0);
    // The copy ends before the lobby has handled its end of the pipe: nothing is pumped until
    // the next request is made (unless it had gone already).
    Platform::CProcess copy;
    if (copy.Watch(Proxy().UpdaterPid())) {
        ASSERT_TRUE(copy.WaitForExit(10000));
    }
    Proxy().StartLobbyUpdate(0, "2.0.2", 1, 0);
    ASSERT_TRUE(WaitFor([&] { return m_recorder.lobbyFailures.size() == 2; }));
    EXPECT_EQ(m_recorder.lobbyFailures[1], std::make_pair(1, std::string("stand-in")));
    const auto quits = [&] {
        const std::vector<std::string> log = StandInLog();
        return std::count(log.begin(), log.end(), "quit 0");
    };
    ASSERT_TRUE(WaitFor([&] { return quits() == 2; }));
    const std::string program = RunningProgram();
    const std::vector<std::string> oneCopy = {"start Moltwing", "hello",
                                              "server http://127.0.0.1:8080/ 1 0",
                                              "server ftp://backup/ 2 7", "lowercase 1"};
    std::vector<std::string> expected = oneCopy;
    expected.push_back("lobby 1 0 0 [2.0.1] " + program);
    expected.push_back("quit 0");
    expected.insert(expected.end(), oneCopy.begin(), oneCopy.end());
    expected.push_back("lobby 1 0 0 [2.0.2] " + program);
    expected.push_back("quit 0");
    EXPECT_EQ(StandInLog(), expected);
    EXPECT_EQ(m_quits, 0);
    // A lobby result nobody asked for is not an answer.
    Proxy().OnPipeMessage(LobbyResult(0).data(), static_cast<int>(LobbyResult(0).size()));
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
}

// A lobby that starts with a downloaded package starts the copy with "-install", hands the
// request over and ends; without the copy's hello it ends anyway.
TEST_F(RefreshkitProxyTest, PendingInstallAtStartUp) {
    InstallStandIn();
    m_home.Write("Update/Config.ini", "[VERSION]\r\nUpdate=1\r\n");
    ASSERT_TRUE(Proxy().IsLobbyUpdatePending());
    Proxy().StartLobbyUpdate(0, "", 2, 0);
    ASSERT_TRUE(WaitFor([&] { return m_quits == 1; }));
    ASSERT_TRUE(WaitForLog("closed"));
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{
                                "start Moltwing -install", "hello",
                                "server http://127.0.0.1:8080/ 1 0", "server ftp://backup/ 2 7",
                                "lowercase 1", "lobby 2 0 0 [] " + RunningProgram(), "closed"}));

    MakeProxy();
    auto periods = QuickPeriods();
    periods.installHelloMs = 300;
    Proxy().SetPeriods(periods);
    std::filesystem::remove(m_home.File("standin.log"));
    ::setenv("UPDATER_STANDIN_WAIT", "1", 1);
    Proxy().StartLobbyUpdate(0, "", 2, 0);
    // Not before the copy's hello is given up.
    ASSERT_TRUE(Testing::HandleTimersDueWithin(50));
    EXPECT_EQ(m_quits, 1);
    ASSERT_TRUE(WaitFor([&] { return m_quits == 2; }));
    m_home.Write("standin.go", "");
    ASSERT_TRUE(WaitForLog("noconnect"));  // the lobby has given up its pipe
}

// Only a fresh copy ever runs: an old one is not started when the copy cannot be made.
TEST_F(RefreshkitProxyTest, ACopyThatCannotBeMadeStartsNothing) {
    m_home.Write("Moltwing", "#!/bin/sh\ntouch \"$REFRESHKIT_HOME/old-copy-ran\"\n");
    std::filesystem::permissions(m_home.File("Moltwing"), std::filesystem::perms::owner_all);
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);  // no "Refreshkit" to copy
    ASSERT_TRUE(WaitFor([&] { return m_recorder.lobbyFailures.size() == 1; }));
    EXPECT_EQ(m_recorder.lobbyFailures[0], std::make_pair(1, std::string(kCannotStart)));
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
    EXPECT_EQ(Proxy().UpdaterPid(), 0);
    ASSERT_TRUE(Testing::HandleTimersDueWithin(50));
    EXPECT_FALSE(m_home.Exists("old-copy-ran"));
    EXPECT_EQ(m_quits, 0);
}

// A normal updater connected at the lobby's request is told to quit; the copy starts once it
// has gone, and the module it had is reported failed.
TEST_F(RefreshkitProxyTest, ANormalUpdaterLeavesBeforeTheCopyStarts) {
    InstallStandIn();
    ::setenv("UPDATER_STANDIN_RESULT", "none", 1);
    ASSERT_EQ(Request("Solo"), 0);
    ASSERT_TRUE(WaitForLog("module solo"));
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::UpdaterLeaving);
    ASSERT_TRUE(WaitFor([&] { return m_quits == 1; }));
    ASSERT_TRUE(WaitForLog("closed"));
    const std::string program = RunningProgram();
    EXPECT_EQ(
        StandInLog(),
        (std::vector<std::string>{
            "start Refreshkit", "hello", "server http://127.0.0.1:8080/ 1 0",
            "server ftp://backup/ 2 7", "lowercase 1", "module solo", "quit 0", "start Moltwing",
            "hello", "server http://127.0.0.1:8080/ 1 0", "server ftp://backup/ 2 7", "lowercase 1",
            "lobby 1 0 0 [2.0.1] " + program, "lobby 2 1 0 [2.0.1] " + program, "closed"}));
    ASSERT_EQ(m_recorder.reports.size(), 1u);
    EXPECT_EQ(m_recorder.reports[0][0].key, "solo");
    EXPECT_EQ(m_recorder.reports[0][0].result, 1);
}

TEST_F(RefreshkitProxyTest, AnUpdaterThatDoesNotLeaveFailsTheLobbyUpdate) {
    auto periods = QuickPeriods();
    periods.leaveWaitMs = 500;
    Proxy().SetPeriods(periods);
    UpdaterPeer peer;
    ConnectPeer(peer);
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    ASSERT_EQ(peer.NextId(), UPDMSG_QUIT);
    Proxy().StartLobbyUpdate(0, "2.0.1", 1, 0);
    ASSERT_EQ(peer.NextId(), UPDMSG_SET_WINDOW_POS);
    ASSERT_TRUE(WaitFor([&] { return m_recorder.lobbyFailures.size() == 1; }));
    EXPECT_EQ(m_recorder.lobbyFailures[0], std::make_pair(1, std::string(kCannotStart)));
    EXPECT_EQ(Proxy().LobbyState(), LobbyUpgrade::Idle);
    EXPECT_FALSE(m_home.Exists("Moltwing"));
    EXPECT_EQ(peer.NextId(200), 0u);
}

TEST_F(RefreshkitProxyTest, LocalQueries) {
    m_home.Write("games/chess/chess.so", "module");
    m_home.Write("games/go/go.dll", "module");
    struct Game {
        const char* name;
        bool installed;
    } games[] = {{"chess", true}, {"go", false}, {"", false}, {"..", false}, {"chess/..", false}};
    for (const Game& game : games) {
        EXPECT_EQ(Proxy().IsGameInstalled(game.name), game.installed) << game.name;
    }

    Installed("OnlySum", "", "x1");
    struct Version {
        const char* key;
        bool found;
        const char* version;
    } versions[] = {
        {"CURRENT", true, "2"}, {"OnlySum", true, ""}, {"Solo", false, ""}, {"", false, ""}};
    for (const Version& v : versions) {
        std::string version = "stale", checksum = "stale";
        EXPECT_EQ(Proxy().GetInstalledVersion(v.key, version, checksum), v.found) << v.key;
        EXPECT_EQ(version, v.version) << v.key;
    }

    struct Pending {
        const char* file;  // null: no file
        bool pending;
    } pendings[] = {
        {nullptr, false},
        {"[VERSION]\r\nUpdate=0\r\n", false},
        {"[VERSION]\r\nUpdate=1\r\n", true},
        {"[version]\r\nupdate=2\r\n", true},
        {"[VERSION]\r\nUpdate=no\r\n", false},
        {"[Update]\r\nVERSION=1\r\n", false},  // the section comes first
        {"\x01garbage", false},
    };
    for (const Pending& p : pendings) {
        std::filesystem::remove(m_home.File("Update/Config.ini"));
        if (p.file != nullptr) m_home.Write("Update/Config.ini", p.file);
        EXPECT_EQ(Proxy().IsLobbyUpdatePending(), p.pending) << (p.file ? p.file : "no file");
    }

    EXPECT_FALSE(Proxy().IsUpdaterRunning());
    {
        CInstanceLock updater;
        ASSERT_EQ(updater.Acquire(Refreshkit::kUpdaterLockName), CInstanceLock::Result::Acquired);
        EXPECT_TRUE(Proxy().IsUpdaterRunning());
    }
    EXPECT_FALSE(Proxy().IsUpdaterRunning());
    EXPECT_EQ(Proxy().Start(), 0);  // started already
}

}  // namespace
}  // namespace ProxyTest
