// The main window's room page: created in its place from the default skin, filled with the game
// list's classes without doubling them on a second fill or a skin switch, and a rule link opened
// only when it is a web address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "room/ClassShowWnd.h"
#include "room/RoomWnd.h"
#include "room/RoomWndEx.h"
#include "testing/TcpPeer.h"
#include "testing/ZipWriter.h"
#include "update/IRefreshkitProxy.h"
#include "updater/Core/VersionsFile.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

// Thirteen classes; the first's rule link names a file, the second's is a web page.
std::string GameList() {
    std::string lua = "version = \"1.0\"\nclassnum = 13\n";
    for (int i = 1; i <= 13; ++i) {
        char id[12];
        std::snprintf(id, sizeof id, "%02d", i);
        std::string link =
            i == 1 ? "file:///etc/passwd" : "https://rules.example/" + std::to_string(i);
        lua += std::string("class") + id + " = { id = " + std::to_string(i) +
               ", type = 0, classname = \"游戏" + std::to_string(i) +
               "\", pic = \"class1.png\", "
               "rulelink = \"" +
               link + "\", roomnum = 1,\n  roominfo01 = { roomid = " + std::to_string(100 + i) +
               ", roomtype = 2, gamekey = \"testgame\" } }\n";
    }
    return lua;
}

class LobbyRoomTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        home.Write("gamelist.lua", Utf8ToAnsi(GameList()));
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }

    TestLobbyDlg dlg;
    std::vector<std::string> opened;
};

TEST_F(LobbyRoomTest, TheClassPageIsFilledOnceHoweverOftenItIsFilled) {
    ASSERT_TRUE(dlg.OnInitDialog());
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->pos(), QPoint(226, 187));
    EXPECT_TRUE(room->isVisibleTo(&dlg));
    ASSERT_NE(room->ClassPage(), nullptr);
    // The default skin's box: the second box of a row 147 further on.
    const QSize box(140, 100);
    EXPECT_EQ(room->ClassPage()->size(), room->size());

    // The lobby login fills the page; a reconnect's second login fills it again.
    for (int fill = 0; fill < 2; ++fill) {
        dlg.FillGameClassPage();
        ASSERT_EQ(room->ClassPage()->Boxes().size(), 13u) << fill;
    }
    const std::vector<ClassBox>& boxes = room->ClassPage()->Boxes();
    EXPECT_EQ(boxes[1].rect.left - boxes[0].rect.left, box.width() + 7);
    EXPECT_EQ(boxes[12].rect, boxes[0].rect);
    EXPECT_EQ(room->ClassPage()->PageCount(), 2);
    EXPECT_NE(boxes[0].picture, nullptr);
    // A skin switch lays them out again, once.
    dlg.ApplySkin();
    EXPECT_EQ(room->ClassPage()->Boxes().size(), 13u);
}

TEST_F(LobbyRoomTest, ARuleLinkIsOpenedOnlyWhenItIsAWebAddress) {
    ASSERT_TRUE(dlg.OnInitDialog());
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    dlg.FillGameClassPage();
    dlg.setGeometry(0, 0, 1023, 737);
    dlg.show();
    for (int classId : {1, 2}) {
        // The class's box, then the rule button of its room list.
        ASSERT_NO_FATAL_FAILURE(LobbyTest::ShowRoomListOf(dlg, 100 + classId));
        ASSERT_EQ(room->CurrentPage(), CRoomWnd::kRoomListPage);
        ASSERT_EQ(room->RoomListPage()->Boxes().size(), 1u);
        EXPECT_EQ(room->RoomListPage()->Boxes()[0].roomId, 100 + classId);
        LobbyTest::ClickButton(room->RoomListPage(), room->RoomListPage()->Buttons(),
                               CRoomWndEx::kRule);
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://rules.example/2"});
}

// Entering a room over the lobby's real network and update proxy: a game peer on loopback, a
// module catalogue with the installed versions beside it.
class LobbyEnterTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(game.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\n");
        home.Write("svr.ini",
                   "[authsvr]\r\nadress=127.0.0.1:" + std::to_string(auth.Port()) + "\r\n");
        const std::string port = std::to_string(game.Port());
        home.Write("gamelist.lua",
                   Utf8ToAnsi("version = \"1.0\"\nclassnum = 1\nclass01 = { id = 1, classname = "
                              "\"牌类\", roomnum = 3,\n"
                              "  roominfo01 = { roomid = 11, roomtype = 2, gamekey = \"ddz\", "
                              "gamename = \"斗地主\", roomsvrip = \"127.0.0.1\", roomsvrport = " +
                              port +
                              " },\n"
                              "  roominfo02 = { roomid = 12, roomtype = 2, gamekey = \"gone\", "
                              "roomsvrip = \"127.0.0.1\", roomsvrport = " +
                              port +
                              " },\n"
                              "  roominfo03 = { roomid = 13, roomtype = 2, gamekey = \"old\", "
                              "gamename = \"旧游戏\", roomsvrip = \"127.0.0.1\", roomsvrport = " +
                              port + " } }\n"));
        testzip::Writer zip(home.File("versioncombine.zip"));
        zip.Add("versioncombine.xml",
                "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<modules><module key=\"ddz\" "
                "name=\"ddz\"><versions version=\"4\" checksum=\"c4\"/></module>"
                "<module key=\"old\" name=\"old\"><versions version=\"2\" checksum=\"o2\"/>"
                "</module></modules>\n");
        ASSERT_TRUE(zip.Close());
        VersionsFile versions(home.File("config/versions.dat"), 1);
        ASSERT_EQ(versions.Write("ddz", "4", "c4"), 1);
        ASSERT_EQ(versions.Write("old", "1", "o1"), 1);
    }

    Testing::CTcpPeer auth, game;
};

TEST_F(LobbyEnterTest, ACurrentModuleConnectsTheGameServerAndAnUnknownOneIsTold) {
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    LobbyTest::MsgBoxRecorder recorder;
    dlg.SetMsgBoxTarget(&recorder);
    ASSERT_NE(dlg.Net(), nullptr);
    ASSERT_NE(dlg.Proxy(), nullptr);
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    // The main screen with its class page, as the player finds it.
    dlg.FillGameClassPage();
    dlg.setGeometry(0, 0, 1023, 737);
    dlg.show();

    // Not in the catalogue: told, and no connection is made.
    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, 12));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "无法连接更新服务器");
    EXPECT_EQ(dlg.Net()->Registry()->GetGameClient(12), nullptr);

    // Out of date, and no updater program here to bring it: told, and nothing is under way.
    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, 13));
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].code, MsgBoxCode::Notice);
    EXPECT_EQ(recorder.boxes[1].text, "无法开启自动更新进程");
    EXPECT_EQ(dlg.Net()->Registry()->GetGameClient(13), nullptr);
    EXPECT_EQ(dlg.Proxy()->GetPendingModuleCount(), 0);
    recorder.boxes.pop_back();

    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, 11));
    ASSERT_TRUE(NetTest::PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetGameClient(11);
        return client && client->IsConnected();
    }));
    EXPECT_TRUE(game.WaitForConnections(1));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(dlg.Net()->Registry()->GetGameClient(12), nullptr);
    // The page switches only when the server answers: the room list stays.
    EXPECT_EQ(room->CurrentPage(), CRoomWnd::kRoomListPage);

    // The lobby login's switch to the main screen fills the class page; a second one (after a
    // reconnect) does not add the classes again. Emptied first: the walk above needed it filled.
    room->ClassPage()->ClearItems();
    ASSERT_TRUE(room->ClassPage()->Boxes().empty());
    dlg.ConnectSignUpSvr();
    dlg.ConnectSignUpSvr();
    EXPECT_EQ(room->ClassPage()->Boxes().size(), 1u);
    dlg.OnDestroy();
}

}  // namespace
