// The proxy with the real updater program and a real download host: a module request that ends
// at the listener with its installed versions recorded, and the lobby's own upgrade from the
// download through the copy's install to the lobby started again. The lobby that upgrades is a
// process of its own (this test program, running one test), because the copy installs only
// after the lobby has ended.
#ifdef REFRESHKIT_PROGRAM

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "testing/HttpHost.h"
#include "testing/ProgramDir.h"
#include "testing/UpdateModule.h"
#include "testing/ZipWriter.h"
#include "update/RefreshkitProxy.h"
#include "update/tests/ProxyFixture.h"
#include "updater/Core/IniFile.h"
#include "util/CodePage.h"

namespace {

using ProxyTest::Recorder;
using Refreshkit::RefreshkitProxy;

// The upgrading lobby's test reads its request's kind and the download host's address here.
constexpr char kKindVariable[] = "PROXY_TEST_LOBBY_KIND";
constexpr char kServerVariable[] = "PROXY_TEST_DOWNLOAD_SERVER";
constexpr char kLobbyTest[] = "ProxyWithUpdater.DISABLED_LobbyUpgradesAndEnds";
// Bounds for programs that run under the sanitizers.
constexpr int kProgramMs = 60000;

// A game "Demo" that needs the library "DemoLib"; both come from the host's "Update/".
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
    "<modules>\n"
    "  <module key=\"Demo\" name=\"演示游戏\" localpath=\"games\\\" netpath=\"Update/\" "
    "temppath=\"Update\\\">\n"
    "    <versions version=\"1.0.7\" checksum=\"d1\"/>\n"
    "    <reqmodules><module key=\"DemoLib\" name=\"演示库\" localpath=\"lib\\\" "
    "netpath=\"Update/\" temppath=\"Update\\\"><versions version=\"2\" checksum=\"l1\"/>"
    "</module></reqmodules>\n"
    "  </module>\n"
    "</modules>\n";

struct ProxyRelease {
    void operator()(RefreshkitProxy* proxy) const { proxy->Release(); }
};
using ProxyPtr = std::unique_ptr<RefreshkitProxy, ProxyRelease>;

// A proxy with the main window's start-up calls, downloading from server.
ProxyPtr StartedProxy(const LobbyTest::ProgramDir& home, Recorder& recorder,
                      const std::string& server, int& quits) {
    ProxyPtr proxy(new RefreshkitProxy());
    EXPECT_EQ(proxy->Start(), 1);
    proxy->SetListener(&recorder);
    proxy->SetLowerCaseKeys(1);
    proxy->LoadVersionCombine(home.File("versioncombine.zip"));
    proxy->AddDownloadServer(server, 1, 0);
    proxy->SetQuitFunction([&quits] { ++quits; });
    return proxy;
}

// The build's updater as "Refreshkit" in the program folder.
void InstallUpdater(const LobbyTest::ProgramDir& home) {
    std::error_code ec;
    std::filesystem::create_symlink(REFRESHKIT_PROGRAM, home.File("Refreshkit"), ec);
    ASSERT_FALSE(ec) << ec.message();
}

// Waits for a process that is not a child of this one to end.
bool Ended(int pid, int ms) {
    Platform::CProcess process;
    return !process.Watch(pid) || process.WaitForExit(ms);
}

bool WaitForFile(const LobbyTest::ProgramDir& home, const std::string& relative, bool exists) {
    return QTest::qWaitFor([&] { return home.Exists(relative) == exists; }, kProgramMs);
}

TEST(ProxyWithUpdater, AModuleAndItsLibraryArriveAndAreRecorded) {
    LobbyTest::ProgramDir home;
    Testing::CHttpHost host(home.File("served"));
    ASSERT_TRUE(host.Start());
    // The main key goes out lower-cased, as the catalogue keeps it.
    std::vector<Testing::ListedFile> game = {{"", "Demo.so", std::string(3000, 'd')},
                                             {"room\\", "config.ini", "[room]\r\nname=演示\r\n"}};
    std::vector<Testing::ListedFile> library = {{"", "lib.dat", "library bytes"}};
    ASSERT_FALSE(Testing::WriteModule(host.Root() + "/Update/demo", "demo", game).empty());
    ASSERT_FALSE(Testing::WriteModule(host.Root() + "/Update/DemoLib", "DemoLib", library).empty());
    {
        testzip::Writer zip(home.File("versioncombine.zip"));
        zip.Add("versioncombine.xml", Utf8ToAnsi(kCatalogue));
        ASSERT_TRUE(zip.Close());
    }
    InstallUpdater(home);

    Recorder recorder;
    int quits = 0;
    ProxyPtr proxy = StartedProxy(home, recorder, host.Url(""), quits);
    ASSERT_EQ(proxy->RequestModuleUpdate("演示", "Demo", 0), 0);
    const int pid = proxy->UpdaterPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.reports.empty(); }, kProgramMs));

    const std::vector<UpdateModuleResult>& report = recorder.reports[0];
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].key, "demo");
    EXPECT_EQ(report[0].name, "演示游戏");
    EXPECT_EQ(report[0].result, 0) << report[0].resultText;
    EXPECT_EQ(report[1].key, "DemoLib");
    EXPECT_EQ(report[1].result, 0) << report[1].resultText;
    EXPECT_EQ(home.Read("games/demo/Demo.so"), std::string(3000, 'd'));
    EXPECT_EQ(home.Read("games/demo/room/config.ini"), "[room]\r\nname=演示\r\n");
    EXPECT_EQ(home.Read("lib/DemoLib/lib.dat"), "library bytes");
    // The catalogue's versions are recorded, and the next request finds nothing to do.
    std::string version, checksum;
    ASSERT_TRUE(proxy->GetInstalledVersion("Demo", version, checksum));
    EXPECT_EQ(version + "/" + checksum, "1.0.7/d1");
    ASSERT_TRUE(proxy->GetInstalledVersion("DemoLib", version, checksum));
    EXPECT_EQ(version + "/" + checksum, "2/l1");
    EXPECT_EQ(proxy->RequestModuleUpdate("演示", "Demo", 0), 2);
    EXPECT_EQ(proxy->GetPendingModuleCount(), 0);
    EXPECT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(proxy->UpdaterPid(), pid);  // the one that was started said hello

    proxy->CancelAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !proxy->IsConnected(); }, kProgramMs));
    EXPECT_TRUE(Ended(pid, kProgramMs));
    EXPECT_EQ(quits, 0);
}

// The lobby of the upgrade tests below, in a process of its own: a download request (kind 1),
// or the start-up's install of a package that waits (kind 2); either ends through the quit
// callback once the copy has been handed the install.
TEST(ProxyWithUpdater, DISABLED_LobbyUpgradesAndEnds) {
    const char* kind = std::getenv(kKindVariable);
    if (kind == nullptr) GTEST_SKIP() << "run by the lobby upgrade tests";
    LobbyTest::ProgramDir home;  // the upgrade test's
    Recorder recorder;
    int quits = 0;
    const char* server = std::getenv(kServerVariable);
    ProxyPtr proxy = StartedProxy(home, recorder, server != nullptr ? server : "", quits);
    if (std::string(kind) == "1") {
        proxy->StartLobbyUpdate(0, "2.0.1", 1, 0);
    } else {
        ASSERT_TRUE(proxy->IsLobbyUpdatePending());
        proxy->StartLobbyUpdate(0, "", 2, 0);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quits > 0 || !recorder.lobbyFailures.empty(); }, kProgramMs));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(recorder.lobbyFailures.empty());
    EXPECT_FALSE(proxy->IsConnected());
    // The package waits for this lobby to end.
    EXPECT_TRUE(proxy->IsLobbyUpdatePending());
}

class LobbyUpgrade : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallUpdater(home);
        // The lobby that the copy starts again when it has installed the package.
        home.Write("Lobby", "#!/bin/sh\necho started > '" + home.File("lobby-started") + "'\n");
        std::filesystem::permissions(home.File("Lobby"), std::filesystem::perms::owner_all);
    }

    // Runs the lobby's part in a process of its own until it has ended.
    void RunLobby(const std::string& kind, const std::string& server) {
        QProcess lobby;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A sharded run's settings would filter the child's one test away.
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        env.insert(kKindVariable, QString::fromStdString(kind));
        env.insert(kServerVariable, QString::fromStdString(server));
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::MergedChannels);
        lobby.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=") + kLobbyTest, "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(lobby.waitForStarted(kProgramMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return lobby.state() == QProcess::NotRunning; }, 2 * kProgramMs));
        const std::string output = lobby.readAll().toStdString();
        ASSERT_EQ(lobby.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(lobby.exitCode(), 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    }

    // The copy had the install request: once the lobby ended it installed the package, recorded
    // it under the list's version and digest, started the lobby again and went, removing itself.
    void ExpectInstalled(const std::string& list) {
        ASSERT_TRUE(WaitForFile(home, "lobby-started", true))
            << "the updater's log:\n" << home.Read("refreshkit.log");
        EXPECT_TRUE(WaitForFile(home, "Moltwing", false));
        EXPECT_EQ(home.Read("lobby.dat"), "the new lobby");
        EXPECT_EQ(home.Read("skin/lobby.ini"), "[lobby]\r\n");
        CIniFile pending(home.File("Update/Config.ini"));
        ASSERT_TRUE(pending.Load());
        EXPECT_EQ(pending.GetValueI("VERSION", "Update", -1), 0);
        EXPECT_EQ(pending.GetValueI("INSTALHELPER", "Tips", -1), 1);
        // The next start of the lobby finds its new version and no package waiting.
        Recorder recorder;
        int quits = 0;
        ProxyPtr next = StartedProxy(home, recorder, "", quits);
        std::string version, checksum;
        ASSERT_TRUE(next->GetInstalledVersion("Lobby", version, checksum));
        EXPECT_EQ(version, "2.0.1");
        EXPECT_EQ(checksum, Testing::LowerMd5(list));
        EXPECT_FALSE(next->IsLobbyUpdatePending());
    }

    LobbyTest::ProgramDir home;
    std::vector<Testing::ListedFile> package = {{"", "lobby.dat", "the new lobby"},
                                                {"skin\\", "lobby.ini", "[lobby]\r\n"}};
};

TEST_F(LobbyUpgrade, ADownloadRunsThroughTheCopyToTheInstall) {
    Testing::CHttpHost host(home.File("served"));
    ASSERT_TRUE(host.Start());
    const std::string list =
        Testing::WriteModule(host.Root() + "/Update/Lobby", "Lobby", package, {}, false, "2.0.1");
    ASSERT_FALSE(list.empty());
    RunLobby("1", host.Url(""));
    ExpectInstalled(list);
    // The list was fetched once, by the download; the install read what it left.
    size_t lists = 0;
    for (const auto& request : host.Requests()) {
        lists += request.path == "/Update/Lobby/Lobby.xml.zip";
    }
    EXPECT_EQ(lists, 1u);
}

// A package that an earlier download left waiting: the lobby's start-up hands it to a copy
// started with "-install" and ends; nothing is downloaded.
TEST_F(LobbyUpgrade, APendingPackageIsInstalledAtStartUp) {
    const std::string list =
        Testing::WriteModule(home.File("Update/Lobby"), "Lobby", package, {}, false, "2.0.1");
    ASSERT_FALSE(list.empty());
    home.Write("Update/Config.ini", "[VERSION]\r\nUpdate=1\r\n");
    RunLobby("2", "http://127.0.0.1:1/");
    ExpectInstalled(list);
}

}  // namespace

#endif  // REFRESHKIT_PROGRAM
