// The check of the lobby's own version at start-up, with the real update proxy: against the
// installed versions file, and a downloaded lobby package that hands over to the updater's
// installing copy (here the stand-in updater program).
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ipc/PipePath.h"
#include "lobby/tests/LobbyFixture.h"
#include "testing/HttpHost.h"
#include "testing/TempDir.h"
#include "update/RefreshkitProxy.h"
#include "update/UpdateDlg.h"
#include "updater/Core/VersionsFile.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

class LobbyVersionTest : public LobbyDlgTest {
  protected:
    void SetGameListVersion(const std::string& version) {
        home.Write("gamelist.lua", "version = \"" + version + "\"\nclassnum = 0\n");
    }
    void SetInstalledVersion(const char* version) {
        std::error_code ec;
        std::filesystem::remove(home.File("config/versions.dat"), ec);
        if (version == nullptr) return;
        VersionsFile versions(home.File("config/versions.dat"), 1);
        ASSERT_EQ(versions.Write("Lobby", version, "0123456789ABCDEF0123456789ABCDEF"), 1);
    }
    std::string StandInLog() const { return home.Read("standin.log"); }
};

TEST_F(LobbyVersionTest, AnyOtherInstalledVersionPutsTheLobbyOutOfDate) {
    const struct {
        const char* installed;  // null: no entry
        const char* gameList;
        bool outOfDate;
    } cases[] = {
        {"1.0", "1.0", false},
        {"1.0", "0.9", true},  // even a lower version
        {"1.0", "1.0.0", true},
        {nullptr, "1.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed ? c.installed : "none") + " / " + c.gameList);
        SetInstalledVersion(c.installed);
        SetGameListVersion(c.gameList);
        TestLobbyDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        ASSERT_NE(dlg.Proxy(), nullptr);
        ASSERT_NE(dlg.UpdateDlg(), nullptr);
        EXPECT_EQ(dlg.LobbyVersion(), c.gameList);
        // A game list without classes still puts its version in the title (here after an empty
        // window text).
        EXPECT_EQ(dlg.Text(CLobbyDlg::kTitleText).text, std::string(" ") + c.gameList);
        // Out of date: the update window, and nothing more starts (no advert timer).
        EXPECT_EQ(dlg.UpdateDlg()->isVisible(), c.outOfDate);
        EXPECT_EQ(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT), !c.outOfDate);
        dlg.OnDestroy();
    }
}

// A downloaded package waits: the check starts the installing copy and the main window's modal
// loop ends once the copy has its request; the lobby does not end the process itself.
TEST_F(LobbyVersionTest, APendingPackageHandsOverToTheInstallingCopy) {
    std::error_code ec;
    std::filesystem::create_symlink(UPDATER_STANDIN, home.File("Refreshkit"), ec);
    ASSERT_FALSE(ec) << ec.message();
    ::setenv("UPDATER_STANDIN_SOCKET", IPC::SocketPath(Refreshkit::kChannelName).c_str(), 1);
    home.Write("Update/Config.ini", "[VERSION]\r\nUpdate=1\r\n");
    SetInstalledVersion("1.0");
    SetGameListVersion("1.0");

    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    // Installed and listed versions agree, so the check itself finds the lobby current.
    EXPECT_FALSE(dlg.UpdateDlg()->isVisible());
    QTimer::singleShot(30000, &dlg, [&] { dlg.done(99); });
    EXPECT_EQ(dlg.exec(), 0);
    // The copy is a process of its own: it logs the request when it has read it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return StandInLog().find("lobby 2 0 0 []") != std::string::npos; }, 10000))
        << StandInLog();
    EXPECT_EQ(StandInLog().rfind("start Moltwing -install\n", 0), 0u) << StandInLog();
    dlg.OnDestroy();
    ::unsetenv("UPDATER_STANDIN_SOCKET");
}

// A game list that was not read names no version: the lobby is not out of date for it, whether
// the configuration host failed (a 404 on config.ini) or the list is missing or did not run.
TEST_F(LobbyVersionTest, AGameListThatWasNotReadNeverForcesTheUpdate) {
    testdir::TempDir hostRoot;
    Testing::CHttpHost host(hostRoot.path());
    ASSERT_TRUE(host.Start());
    host.SetDefaultBehaviour({.status = 404});
    const struct {
        const char* fault;
        const char* gameList;  // null: no file
        bool outOfDate;
    } cases[] = {
        {"no game list", nullptr, false},
        {"a list that does not run", "version = \"2.0\"\nclassnum = = 1\n", false},
        {"a list without a version", "classnum = 0\n", false},
        {"a list with another version", "version = \"2.0\"\nclassnum = 0\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The configuration host answers 404 to everything, so the local files are what there is.
        home.Write("config.ini", "[config]\r\ndownlink=" + host.Url("/") + "\r\n");
        SetInstalledVersion("1.0");
        std::error_code ec;
        std::filesystem::remove(home.File("gamelist.lua"), ec);
        if (c.gameList != nullptr) home.Write("gamelist.lua", c.gameList);
        TestLobbyDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_EQ(systemBoxes, std::vector<std::string>{"下载配置失败，请检测您的网络"});
        systemBoxes.clear();
        ASSERT_NE(dlg.UpdateDlg(), nullptr);
        EXPECT_EQ(dlg.UpdateDlg()->isVisible(), c.outOfDate);
        EXPECT_EQ(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT), !c.outOfDate);
        dlg.OnDestroy();
    }
}

}  // namespace
