// The main window's update proxy with the real updater program: start-up gives it the catalogue
// and the configuration host that won the line choice, and entering a room whose game is out of
// date brings the game from that host.
#ifdef REFRESHKIT_PROGRAM

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lobby/tests/EchoScript.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "platform/Process.h"
#include "room/RoomWnd.h"
#include "testing/HttpHost.h"
#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "update/RefreshkitProxy.h"
#include "util/CodePage.h"

namespace {

using LobbyTest::EchoScript;
using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

// Upper bound in milliseconds for each wait on the updater process. The waits end as soon as their
// condition holds, so a long bound costs time only when something fails.
constexpr int kProgramMs = 60000;

// The room's gamekey has to equal the module key in the catalogue below: that shared "testgame"
// ties entering room 1001 to the package to fetch.
const char kGameList[] =
    "version = \"1.0.3\"\n"
    "classnum = 1\n"
    "class01 = { id = 1, type = 0, classname = \"休闲游戏\", pic = \"class1.png\", roomnum = 1,\n"
    "  roominfo01 = { roomid = 1001, roomtype = 2, roomname = \"新手房\", gamename = \"测试\",\n"
    "                 gamekey = \"testgame\", roomsvrip = \"127.0.0.1\", roomsvrport = 1 } }\n";

// The paths decide where the test looks later: netpath plus the key gives /Update/testgame on the
// host, localpath plus the key gives games/testgame in the program folder. The text declares
// gb2312, so it goes through Utf8ToAnsi before it is zipped.
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<modules>\n"
    "  <module key=\"testgame\" name=\"测试游戏\" localpath=\"games\\\" netpath=\"Update/\" "
    "temppath=\"Update\\\"><versions version=\"1.0.7\" checksum=\"t7\"/></module>\n"
    "</modules>\n";

// Repeated requests stay in the list, so comparing it with a one-element vector also proves that
// the path was asked for once.
std::vector<std::string> Paths(const Testing::CHttpHost& host) {
    std::vector<std::string> paths;
    for (const auto& request : host.Requests()) paths.push_back(request.path);
    return paths;
}

// The downlink of the downloaded configuration cannot be pinged, so the standby line is chosen;
// the updater must download from it.
TEST_F(LobbyDlgTest, AGameOutOfDateComesFromTheChosenLine) {
    testdir::TempDir downlinkRoot, standbyRoot;
    Testing::CHttpHost downlink(downlinkRoot.path()), standby(standbyRoot.path());
    ASSERT_TRUE(downlink.Start());
    ASSERT_TRUE(standby.Start());
    const std::string chosen = standby.Url("/");
    downlink.PutFile("/config.ini", "[config]\r\ndownlink=" + downlink.Url("/") +
                                        "\r\nstandby=" + chosen + "\r\n");
    standby.PutFile("/svr.ini", "[authsvr]\r\nadress=127.0.0.1:1\r\n");
    standby.PutFile("/gamelist.lua", Utf8ToAnsi(kGameList));
    ASSERT_FALSE(Testing::ZipBytes(standby.Root() + "/Update/versioncombine.zip",
                                   {{"versioncombine.xml", Utf8ToAnsi(kCatalogue)}})
                     .empty());
    standby.PutFile("/shop.lua", "goodsnum = 0\n");
    standby.PutFile("/task.lua", "tasknum = 0\n");
    std::vector<Testing::ListedFile> game = {{"", "testgame.dat", "game bytes"},
                                             {"room\\", "config.ini", "[room]\r\n"}};
    ASSERT_FALSE(
        Testing::WriteModule(standby.Root() + "/Update/testgame", "testgame", game).empty());
    // The local file names the downlink alone. The standby address can only be learned from the
    // config.ini downloaded there.
    home.Write("config.ini", "[config]\r\ndownlink=" + downlink.Url("/") + "\r\n");
    std::error_code ec;
    std::filesystem::create_symlink(REFRESHKIT_PROGRAM, home.File("Refreshkit"), ec);
    ASSERT_FALSE(ec) << ec.message();

    TestLobbyDlg dlg;
    EchoScript echo{{EchoScript::kNoSocket, 10}};
    ConfigDownloadOptions options;
    options.pingSocket = echo.Factory();
    options.pingClock = echo.Clock();
    // Set before OnInitDialog, because the line is chosen during that call and ConfigBase is
    // checked right after it.
    dlg.SetConfigDownloadOptions(options);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.ConfigBase(), chosen);
    auto* proxy = dynamic_cast<Refreshkit::RefreshkitProxy*>(dlg.Proxy());
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(dlg.RoomWnd(), nullptr);

    // The player walks the main screen's class page to the room.
    dlg.FillGameClassPage();
    dlg.setGeometry(0, 0, 1023, 737);
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, 1001));
    // Kept now, while the updater runs, because its end is checked by this number after the proxy
    // has disconnected.
    const int updater = proxy->UpdaterPid();
    ASSERT_GT(updater, 0);
    std::string version, checksum;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return proxy->GetInstalledVersion("testgame", version, checksum); }, kProgramMs));
    EXPECT_EQ(version + "/" + checksum, "1.0.7/t7");
    EXPECT_EQ(home.Read("games/testgame/testgame.dat"), "game bytes");
    EXPECT_EQ(home.Read("games/testgame/room/config.ini"), "[room]\r\n");
    // The downlink holds nothing else, and the exact match shows that neither the catalogues nor
    // the game were even tried there.
    EXPECT_EQ(Paths(downlink), std::vector<std::string>{"/config.ini"});
    // The standby also served the start-up files, so the package list is searched for among its
    // requests instead of compared whole.
    const std::vector<std::string> fromChosen = Paths(standby);
    EXPECT_NE(std::find(fromChosen.begin(), fromChosen.end(), "/Update/testgame/testgame.xml.zip"),
              fromChosen.end());
    EXPECT_EQ(proxy->RequestModuleUpdate("测试", "testgame", 0), 2);

    proxy->CancelAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !proxy->IsConnected(); }, kProgramMs));
    Platform::CProcess process;
    // An updater that has already ended may leave nothing to watch, so a failed Watch passes too;
    // otherwise the process must exit within the bound.
    EXPECT_TRUE(!process.Watch(updater) || process.WaitForExit(kProgramMs));
    dlg.OnDestroy();
}

}  // namespace

#endif  // REFRESHKIT_PROGRAM
