// The main window's start-up against a configuration host: the download, the line choice, the
// log, the catalogues and the title; and the class pictures across a skin switch.
#include <gtest/gtest.h>

#include <QImage>

#include "base/LogThread.h"
#include "lobby/tests/EchoScript.h"
#include "lobby/tests/LobbyFixture.h"
#include "testing/HttpHost.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace {

using LobbyTest::EchoScript;
using LobbyTest::LobbyDlgTest;
using LobbyTest::LogFile;
using LobbyTest::TestLobbyDlg;

// Runs the main window's start-up against a local HTTP host and checks what it leaves in the
// window. The fixture fills two places first: the host with the files to be downloaded, and the
// home folder with those that must already be there. OnInitDialog then does the whole run, so
// files, ping options and host behaviour have to be set before it is called. The tests compare the
// host's request list, the message boxes and the window's getters with what was served, and one
// goes on to a skin switch and the window's end.
const char* const kGameList =
    "version = \"1.0.3\"\n"
    "classnum = 2\n"
    "class01 = { id = 1, type = 0, classname = \"休闲游戏\", pic = \"class1.png\", roomnum = 3,\n"
    "  roominfo01 = { roomid = 1001, roomtype = 2, roomname = \"新手房\", gamekey = \"testgame\",\n"
    "                 roomsvrip = \"localhost\", roomsvrport = 7001 },\n"
    "  roominfo02 = { roomid = 1002, roomtype = 1, roomsvrip = \"127.0.0.1\" },\n"
    "  roominfo03 = { itemid = 7, roomid = 3, roomtype = 0 } }\n"
    "class02 = { id = 2, type = 1, classname = \"棋牌新作\", pic = \"class2.png\", roomnum = 0 }\n";

class LobbyConfigTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(host.Start());
        base = host.Url("/");
        // Text goes out in the ANSI code page, while the tests compare the window's strings as
        // UTF-8, so the conversion on reading is covered too. This copy has no chatspace, unlike
        // the local one.
        host.PutFile("/config.ini",
                     Utf8ToAnsi("[config]\r\ndownlink=" + base + "\r\nstandby=" + base +
                                "\r\nloglevel=1\r\n[main]\r\nwindowtext="
                                "Velmora游戏大厅\r\n"));
        host.PutFile("/svr.ini", "[authsvr]\r\nadress=127.0.0.1:1\r\n");
        host.PutFile("/gamelist.lua", Utf8ToAnsi(kGameList));
        host.PutFile("/Update/versioncombine.zip", "not read without the updater");
        host.PutFile("/shop.lua",
                     Utf8ToAnsi("goodsnum = 1\ngoodsinfo001 = { id = 1, name = \"小喇叭\", "
                                "pricetype = 1, price = 100, propid = 22 }\n"));
        // Rewards are pairs of item and count, parted by an apostrophe: "200,1'22,2" gives one of
        // item 200 and two of item 22.
        host.PutFile("/task.lua", Utf8ToAnsi("tasknum = 1\ntaskinfo001 = { id = 301, rewards = "
                                             "\"200,1'22,2\" }\n"));
        // Written at home and not on the host, because the start-up does not request the prop
        // catalogue.
        home.Write("prop/config.lua",
                   Utf8ToAnsi("propnum = 1\npropinfo01 = { id = 22, name = \"小喇叭\" }\n"));
        // The local file supplies the address of the first request, so it must name the running
        // host.
        home.Write("config.ini", "[config]\r\ndownlink=" + base + "\r\nchatspace=4\r\n");
        ConfigDownloadOptions options;
        options.pingSocket = echo.Factory();
        options.pingClock = echo.Clock();
        dlg.SetConfigDownloadOptions(options);
    }
    void TearDown() override {
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : host.Requests()) paths.push_back(request.target);
        return paths;
    }

    // Declaration order matters: the host is built on this folder's path, and the window, declared
    // last, is destroyed before the script and the host it uses.
    testdir::TempDir hostRoot;
    Testing::CHttpHost host{hostRoot.path()};
    std::string base;
    EchoScript echo{{20, 20}};
    TestLobbyDlg dlg;
};

TEST_F(LobbyConfigTest, StartsWithTheDownloadedConfigurationAndCatalogues) {
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(systemBoxes.empty());
    // The order counts as well as the set. The archive's request carries a doubled slash.
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"/config.ini", "/svr.ini", "/gamelist.lua",
                                        "/Update//versioncombine.zip", "/shop.lua", "/task.lua"}));
    EXPECT_EQ(dlg.ConfigBase(), base);
    EXPECT_EQ(echo.Pings(), 2);
    EXPECT_EQ(dlg.ChatInterval(), 4);  // the local file's, read before the download
    EXPECT_FALSE(home.Exists("config_temp.ini"));

    // The title from the new config.ini, with the game list's version in the drawn title.
    EXPECT_EQ(dlg.windowTitle(), QString("Velmora游戏大厅"));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kTitleText).text, "Velmora游戏大厅 1.0.3");
    EXPECT_EQ(dlg.LobbyVersion(), "1.0.3");

    // The stores and catalogues.
    EXPECT_EQ(dlg.GetRoomList(1), (std::vector<int32_t>{1001, 1002, 7}));
    // Rooms are keyed by itemid where the entry has one, otherwise by roomid: the third entry has
    // itemid 7 and roomid 3, so it is listed and found as 7.
    EXPECT_EQ(dlg.GetRoomInfo(1001).roomname, "新手房");
    EXPECT_EQ(dlg.GetRoomInfo(1001).roomsvrip, "127.0.0.1");  // "localhost" looked up
    EXPECT_EQ(dlg.GetRoomInfo(7).roomid, 3);
    EXPECT_EQ(dlg.GetGameClassInfo(2).type, 1);
    // The class pictures of the default skin.
    ASSERT_NE(dlg.GetGameClassInfo(1).image, nullptr);
    EXPECT_EQ(dlg.GetGameClassInfo(1).image->size(), QSize(140, 100));
    EXPECT_EQ(dlg.GetPropInfo(22).name, "小喇叭");
    // An unknown id yields an empty record with id 0.
    EXPECT_EQ(dlg.GetPropInfo(23).id, 0);
    EXPECT_EQ(dlg.GetGoodsInfo(1).price, 100);
    ASSERT_EQ(dlg.GoodsList().size(), 1u);
    EXPECT_EQ(dlg.TaskDefinitions().at(301).rewards.at(22), 2);

    // The log writer runs at the configured level, from the banner on.
    EXPECT_TRUE(Base::CLogThread::Instance().Accepts(LOG_INFO));
    EXPECT_FALSE(Base::CLogThread::Instance().Accepts(LOG_DEBUG));
    LogFile log(home.Path());
    EXPECT_EQ(log.Count("********************Lobby*******************"), 1);
}

TEST_F(LobbyConfigTest, AFailedDownloadTellsThePlayerAndStartsWithTheFilesPresent) {
    // With the first file refused, the run stops before any ping or further request, and the local
    // config.ini must stay byte for byte as it was.
    host.SetBehaviour("/config.ini", {.status = 404});
    const std::string config = home.Read("config.ini");
    home.Write("gamelist.lua", "version = \"0.9\"\nclassnum = 1\nclass01 = { id = 5 }\n");
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(systemBoxes, std::vector<std::string>{"下载配置失败，请检测您的网络"});
    EXPECT_EQ(Paths(), std::vector<std::string>{"/config.ini"});
    EXPECT_EQ(home.Read("config.ini"), config);
    EXPECT_EQ(echo.Pings(), 0);
    // The log stays off for this run.
    EXPECT_FALSE(Base::CLogThread::Instance().Accepts(LOG_ERROR));
    // What was there is read all the same.
    EXPECT_EQ(dlg.LobbyVersion(), "0.9");
    // Classes are found by their id, not by their position: class01 here has id 5.
    EXPECT_EQ(dlg.GetGameClassInfo(5).id, 5);
    EXPECT_EQ(dlg.ConfigBase(), base);
}

TEST_F(LobbyConfigTest, ClassPicturesFollowASkinSwitchAndGoWithTheWindow) {
    ASSERT_TRUE(dlg.OnInitDialog());
    const GameClassInfo before = dlg.GetGameClassInfo(1);
    ASSERT_NE(before.image, nullptr);
    // Size and colour both differ from the default picture, so a stale image cannot pass.
    LobbyTest::WriteFlat(home.File("skin2/gamepics/class1.png"), 40, 30, QColor(0, 200, 0));
    LobbyTest::WriteFlat(home.File("skin2/lobby/bkg.png"), 10, 10, QColor(0, 0, 200));
    // ApplySkin takes the skin folder from this file, so it is written before the call.
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    dlg.ApplySkin();
    const GameClassInfo after = dlg.GetGameClassInfo(1);
    ASSERT_NE(after.image, nullptr);
    EXPECT_EQ(after.image->size(), QSize(40, 30));
    EXPECT_EQ(QColor(after.image->pixel(5, 5)), QColor(0, 200, 0));
    EXPECT_EQ(dlg.GetGameClassInfo(2).image, nullptr);  // skin2 has no class2.png
    EXPECT_EQ(before.image->size(), QSize(140, 100));   // an old copy keeps its picture

    // TearDown calls OnDestroy again, so a second call has to be harmless.
    dlg.OnDestroy();
    EXPECT_EQ(dlg.GetGameClassInfo(1).id, 0);
    EXPECT_EQ(dlg.GetRoomInfo(1001).roomid, 1001);  // the rooms stay
}

}  // namespace
