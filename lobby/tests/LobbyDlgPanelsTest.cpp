// The main window's web panels, chat line, menu, faces and notice line as start-up builds
// them, and the lobby chat line's and the bag's messages against servers on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "data/CentrePages.h"
#include "lobby/LobbyPropUse.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "room/FaceDlg.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/RoomWnd.h"
#include "room/SpeakerDlg.h"
#include "service/BagDlg.h"
#include "skin/Displayed.h"
#include "skin/HtmlView.h"
#include "skin/MenuDlg.h"
#include "skin/RichEditCtrlEx.h"
#include "testing/HttpHost.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::ReceivedFrame;

constexpr int kAreaId = 3;
constexpr int kUser = 1001;
constexpr int kRoom = 7;
constexpr int kLoadMs = 30000;

TEST(LobbyPropUse, ItemRangesAndTypes) {
    struct Case {
        int item, type;
        bool inTable;
        LobbyPropUse use;
    };
    const Case cases[] = {
        {21, 0, false, LobbyPropUse::kNeedRoom},  {50, 2, false, LobbyPropUse::kNeedRoom},
        {21, 0, true, LobbyPropUse::kBigSpeaker}, {22, 2, true, LobbyPropUse::kSmallSpeaker},
        {23, 0, true, LobbyPropUse::kRoomUse},    {50, 0, true, LobbyPropUse::kRoomUse},
        {1, 0, true, LobbyPropUse::kNeedTable},   {20, 0, false, LobbyPropUse::kNeedTable},
        {5, 2, true, LobbyPropUse::kNeedTable},   {51, 0, true, LobbyPropUse::kLobbyUse},
        {60, 0, false, LobbyPropUse::kLobbyUse},  {0, 0, false, LobbyPropUse::kLobbyUse},
        {60, 1, false, LobbyPropUse::kNone},      {21, 3, true, LobbyPropUse::kNone},
        {5, -1, true, LobbyPropUse::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LobbyPropUseOf(c.item, c.type, c.inTable), c.use)
            << c.item << " type " << c.type << " in table " << c.inTable;
    }
}

class LobbyDlgPanels : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        for (Testing::CTcpPeer* peer : {&auth, &lobby, &game}) ASSERT_TRUE(peer->Listen());
        // The whole test game: a room entered loads its module, which the process keeps.
        for (const char* folder : {"games/testgame", "head"}) {
            std::error_code ec;
            std::filesystem::create_directories(home.File(folder), ec);
            std::filesystem::copy(std::string(std::getenv("LOBBY_BINARY_DIR")) + "/" + folder,
                                  home.File(folder), std::filesystem::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << folder;
        }
        WriteConfig("");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
        home.Write("prop/config.lua",
                   Utf8ToAnsi("propnum = 5\n"
                              "propinfo01 = { id = 5, type = 0, name = \"五\" }\n"
                              "propinfo02 = { id = 21, type = 2, name = \"大喇叭\" }\n"
                              "propinfo03 = { id = 30, type = 0, name = \"三十\" }\n"
                              "propinfo04 = { id = 60, type = 2, name = \"六十\" }\n"
                              "propinfo05 = { id = 61, type = 1, name = \"礼包\" }\n"));
    }
    void WriteConfig(const std::string& main) {
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\nchatspace=3\r\n[main]\r\n" +
                                     main);
    }
    // Started and logged in with the lobby link up and a table room's game link up; the
    // chat clock at `now` seconds.
    void Connect(TestLobbyDlg& dlg) {
        dlg.SetChatClock([this] { return now; });
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.Self().areaId = kAreaId;
        dlg.Self().userNumber = kUser;
        dlg.Self().base.nickname.Set("小明");
        room.roomid = kRoom;
        room.roomtype = 2;
        room.tablenum = 10;
        room.playernum = 4;
        room.gamekey = "testgame";
        room.gamename = "测试游戏";
        room.roomname = "新手房";
        room.roomsvrip = "127.0.0.1";
        room.roomsvrport = game.Port();
        ASSERT_TRUE(dlg.AddRoomInfo(kRoom, room));
        dlg.ConnectLobbySvr();
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] {
            auto l = dlg.Net()->Registry()->GetLobbyClient();
            auto g = dlg.Net()->Registry()->GetGameClient(kRoom);
            return l && l->IsConnected() && g && g->IsConnected();
        }));
        ASSERT_TRUE(PumpUntil([&] { return !MessagesOf(game, 0).empty(); }));
        dlg.resize(1024, 738);
        dlg.show();
    }
    void ShowTable(TestLobbyDlg& dlg) {
        dlg.RoomWnd()->ShowPage(CRoomWnd::kTablePage, GameClassInfo{}, room);
        ASSERT_TRUE(dlg.IsInRoom());
    }
    // Types a line into the lobby's chat line, which shows in a room, and presses Enter; by
    // default on the line's own channel, a player's line in the room (1).
    static void Say(TestLobbyDlg& dlg, const std::string& text, int channel = 1) {
        CInputDlg* input = dlg.InputDlg();
        ASSERT_TRUE(PumpUntil([&] { return input->isVisible(); })) << "no chat line";
        input->Show(true, channel, {}, dlg.ChatLineRect());
        Testing::ReplaceText(input->Edit(), QString::fromStdString(text));
        Testing::Key(input->Edit(), Qt::Key_Return);
    }
    // The messages of a type the peer has received.
    static std::vector<ReceivedFrame> Of(const Testing::CTcpPeer& peer, int type) {
        std::vector<ReceivedFrame> out;
        for (ReceivedFrame& frame : MessagesOf(peer, 0)) {
            if (frame.type == type) out.push_back(std::move(frame));
        }
        return out;
    }
    // Waits for the n-th (from 1) message of a type.
    static std::optional<ReceivedFrame> Nth(const Testing::CTcpPeer& peer, int type, size_t n) {
        if (!PumpUntil([&] { return Of(peer, type).size() >= n; })) return std::nullopt;
        return Of(peer, type)[n - 1];
    }
    static NetTest::Bytes ChatBody(int roomId, int kind, const std::string& text) {
        ChatInfo info{};
        info.roomId = roomId;
        info.kind = kind;
        info.value1 = kUser;
        info.value2 = kAreaId;
        info.sender.Set("小明");
        info.text.Set(text);
        return Encode(WriteChatInfo, info);
    }
    static NetTest::Bytes ItemBody(int item) {
        return Encode(WriteItemActReq, ItemActReq{kAreaId, kUser, item, kAreaId, kUser});
    }

    Testing::CTcpPeer auth, lobby, game;
    MsgBoxRecorder boxes;
    RoomInfo room;
    uint32_t now = 1000;
};

TEST_F(LobbyDlgPanels, StartUpBuildsOneBoxThePanelsTheHiddenPopupsAndTheNoticeLine) {
    Testing::CHttpHost host(home.File("pages"));
    ASSERT_TRUE(host.Start());
    host.PutFile("/top.html", "<html><body>top</body></html>");
    // The right panel's address is not a web address; the notice panel has no key.
    WriteConfig("toplink_resource=" + host.Url("/top.html") +
                "\r\nrightlink_resource=file:///etc/passwd\r\nnoticelink_other=" +
                host.Url("/other.html") + "\r\n");
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
    ASSERT_NE(dlg.NoticeBar(), nullptr);
    EXPECT_EQ(dlg.NoticeBar()->X(), 525);  // the notice comes in from the right edge

    struct PanelCase {
        int which;
        UINT id;
        QRect place;
    };
    const PanelCase panels[] = {
        {CLobbyDlg::kTopPanel, 1005, QRect(200, 27, 624, 94)},
        {CLobbyDlg::kRightPanel, 1007, QRect(808, 531, 193, 166)},
        {CLobbyDlg::kNoticePanel, 1008, QRect(808, 225, 193, 276)},
    };
    for (const PanelCase& c : panels) {
        HtmlViewNoScroll* view = dlg.WebPanelView(c.which);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->ControlId(), c.id);
        EXPECT_EQ(view->parentWidget(), &dlg);
        EXPECT_EQ(view->geometry(), c.place) << c.id;
        EXPECT_TRUE(view->isVisibleTo(&dlg)) << c.id;
        // The main window shows after the login: until then no panel has a web engine.
        EXPECT_EQ(view->Engine(), nullptr) << c.id;
    }
    dlg.resize(1024, 738);
    dlg.show();
    EXPECT_EQ(dlg.WebPanelView(CLobbyDlg::kRightPanel)->Engine(), nullptr);  // no address
    EXPECT_EQ(dlg.WebPanelView(CLobbyDlg::kNoticePanel)->Engine(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& r : host.Requests())
                if (r.path == "/top.html") return true;
            return false;
        },
        kLoadMs));
    HtmlViewNoScroll* top = dlg.WebPanelView(CLobbyDlg::kTopPanel);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return top->url().toString().toStdString() == host.Url("/top.html"); }, kLoadMs));
    EXPECT_TRUE(dlg.WebPanelView(CLobbyDlg::kRightPanel)->url().isEmpty());
    EXPECT_TRUE(dlg.WebPanelView(CLobbyDlg::kNoticePanel)->url().isEmpty());
    for (const auto& r : host.Requests()) EXPECT_NE(r.path, "/other.html");

    // The notice line: created 1300 wide, placed, running the default notice in 25 ms steps.
    CDisplayed* notice = dlg.NoticeBar();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->geometry(), QRect(256, 720, 525, 13));
    EXPECT_TRUE(notice->isVisibleTo(&dlg));
    EXPECT_EQ(notice->CurrentText(),
              "抵制不良游戏，拒绝盗版游戏，注意自我保护，谨防受骗上当，适度游戏益脑，沉迷游戏伤身，"
              "合理安排时间，享受健康生活。 --《健康游戏忠告》");
    EXPECT_GT(notice->TextWidth(), 525);
    const int x = notice->X();
    notice->Tick();
    EXPECT_EQ(notice->X(), x - 1);

    // Of the centre pages at (226, 187) only the room page shows.
    for (int page = 0; page < CLobbyDlg::kCentrePageCount; ++page) {
        QWidget* widget = dlg.CentrePage(page);
        ASSERT_NE(widget, nullptr) << page;
        EXPECT_EQ(widget->pos(), QPoint(226, 187)) << page;
        EXPECT_EQ(widget->isVisibleTo(&dlg), page == CLobbyDlg::kRoomPage) << page;
    }

    // The pop-ups wait hidden; the menu and the chat line report to the main window.
    ASSERT_NE(dlg.InputDlg(), nullptr);
    ASSERT_NE(dlg.MenuDlg(), nullptr);
    ASSERT_NE(dlg.FaceDlg(), nullptr);
    EXPECT_FALSE(dlg.InputDlg()->isVisible());
    EXPECT_FALSE(dlg.MenuDlg()->isVisible());
    EXPECT_FALSE(dlg.FaceDlg()->isVisible());
    EXPECT_NE(dlg.MenuDlg()->DefaultIcon(), nullptr);  // common\round.png
    EXPECT_EQ(dlg.FaceDlg()->FaceCount(), 40);         // the skin's gif\ folder
    EXPECT_NE(dlg.FaceDlg()->FacePicture(39), nullptr);
    // Each drawn in its [menudlg] / [facedlg] fill and border.
    CMenuDlg* menu = dlg.MenuDlg();
    const QSize size = menu->SetItems(1, 0, {MenuItem{nullptr, "邀请游戏", 6}});
    menu->resize(size);
    // Shown for its picture, inside the screen, and hidden again as it waited.
    menu->move(100, 100);
    menu->show();
    const QImage drawn = Testing::ScreenImage(menu);
    menu->hide();
    EXPECT_EQ(drawn.pixelColor(size.width() - 4, size.height() / 2), QColor(250, 250, 252));
    EXPECT_EQ(drawn.pixelColor(0, size.height() / 2), QColor(120, 140, 170));
    const QImage& grid = dlg.FaceDlg()->Grid();
    EXPECT_EQ(grid.pixelColor(1, 90), QColor(255, 255, 255));
    EXPECT_EQ(grid.pixelColor(0, 90), QColor(132, 152, 182));
    EXPECT_EQ(dlg.InputDlg()->FillColour(), RGB(250, 252, 255));
    EXPECT_EQ(dlg.InputDlg()->FrameColour(), RGB(132, 152, 182));
}

TEST_F(LobbyDlgPanels, ASkinSwitchMovesThePanelsAndRecoloursTheLineAndPopups) {
    Testing::CHttpHost host(home.File("pages"));
    ASSERT_TRUE(host.Start());
    host.PutFile("/top.html", "<html><body>top</body></html>");
    host.PutFile("/right.html", "<html><body>right</body></html>");
    WriteConfig("toplink_resource=" + host.Url("/top.html") +
                "\r\nrightlink_skin2=" + host.Url("/right.html") + "\r\n");
    LobbyTest::WriteTestSkin(home, "skin2", false,
                             "[displayed]\r\nbkgcolor=1,2,3\r\ntextcolor=200,200,200\r\n"
                             "[inputdlg]\r\nbkgcolor=4,5,6\r\nbordercolor=7,8,9\r\n");
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.resize(1024, 738);
    dlg.show();
    HtmlViewNoScroll* top = dlg.WebPanelView(CLobbyDlg::kTopPanel);
    HtmlViewNoScroll* right = dlg.WebPanelView(CLobbyDlg::kRightPanel);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return top->url().toString().toStdString() == host.Url("/top.html"); }, kLoadMs));

    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    dlg.ApplySkin();
    // The notice starts again at the right edge, on the new background.
    CDisplayed* notice = dlg.NoticeBar();
    EXPECT_EQ(notice->X(), 525);
    EXPECT_EQ(Testing::ScreenImage(notice).pixelColor(10, 6), QColor(1, 2, 3));
    // The new skin's addresses: the right panel loads its page, the top one (no key) is
    // emptied of the old skin's page.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return right->url().toString().toStdString() == host.Url("/right.html"); }, kLoadMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return top->url().toString().toStdString() != host.Url("/top.html"); }, kLoadMs));
    EXPECT_EQ(dlg.InputDlg()->FillColour(), RGB(4, 5, 6));
    EXPECT_EQ(dlg.InputDlg()->FrameColour(), RGB(7, 8, 9));
}

TEST_F(LobbyDlgPanels, ChatLineGoesToTheTableRoomWithinItsLimitAndInterval) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    std::string line60;
    for (int i = 0; i < 30; ++i) line60 += "中";  // 2 GBK bytes each
    const std::string line61 = line60 + "a";

    // Without the table view the room is 0, which has no game server: nothing goes out.
    const std::string hall = "大厅里";
    Platform::SendMsg(&dlg, WM_LOBBY_CHATINPUT, reinterpret_cast<WPARAM>(&hall), 6);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(dlg.InputDlg()->isVisible()) << "the chat line shows outside a room";
    // The interval counts from that line too.
    now += 3;
    dlg.ShowPage(dlg.RoomWnd());
    dlg.EnterRoom(kRoom);
    ASSERT_TRUE(dlg.IsInRoom());
    ASSERT_NO_FATAL_FAILURE(Say(dlg, line61));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes[0].text, "您输出的聊天信息超过限制，请重新输入");
    ASSERT_NO_FATAL_FAILURE(Say(dlg, line60, 5));
    std::optional<ReceivedFrame> got = Nth(game, MSGGSCHAT, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, ChatBody(kRoom, 5, line60));

    // One second later the line waits and the send time stays; three seconds after the sent
    // line the next one goes.
    now += 1;
    ASSERT_NO_FATAL_FAILURE(Say(dlg, "早了"));
    now += 1;
    ASSERT_NO_FATAL_FAILURE(Say(dlg, "还早"));
    // The waiting lines go to the room side panel's chat view.
    ASSERT_NE(dlg.RoomRightWnd(), nullptr);
    const QString shown = dlg.RoomRightWnd()->ChatView()->toPlainText();
    EXPECT_TRUE(shown.contains("请先休息一会吧，2秒后再试^_^")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("请先休息一会吧，1秒后再试^_^")) << shown.toStdString();
    now += 1;
    ASSERT_NO_FATAL_FAILURE(Say(dlg, "到了"));
    got = Nth(game, MSGGSCHAT, 2);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, ChatBody(kRoom, 1, "到了"));
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Entering a room opens the lobby's chat line under the room page, with the keyboard in it:
// what the player types there goes to the room's game server, and the line stays for the next.
TEST_F(LobbyDlgPanels, InARoomTheChatLineLiesUnderTheRoomPageAndSendsWhatIsTyped) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    CInputDlg* line = dlg.InputDlg();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible()) << "no room yet";
    auto placeUnderPage = [&] {
        const QRect page(dlg.RoomWnd()->mapToGlobal(QPoint(0, 0)), dlg.RoomWnd()->size());
        return QRect(page.left() + 15, page.top() + page.height() - 26, page.width() - 45, 25);
    };

    dlg.ShowPage(dlg.RoomWnd());  // where the player chose the room
    ASSERT_TRUE(PumpUntil([&] { return !dlg.ChatLineUpdatePending(); }));
    EXPECT_FALSE(line->isVisible()) << "no room yet";
    dlg.EnterRoom(kRoom);
    ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); })) << "no chat line in the room";
    EXPECT_EQ(line->geometry(), placeUnderPage());
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == line->Edit(); }))
        << "the chat line does not have the keyboard";
    Testing::Type(line->Edit(), "大家好");
    Testing::Key(line->Edit(), Qt::Key_Return);
    std::optional<ReceivedFrame> got = Nth(game, MSGGSCHAT, 1);
    ASSERT_TRUE(got);
    // A player's line, which the room's chat view shows when the server relays it.
    EXPECT_EQ(got->body, ChatBody(kRoom, 1, "大家好"));
    ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); })) << "the line is gone after a line";
    EXPECT_TRUE(line->Text().empty());

    // A letter typed into the main window goes to the line, the letter with it.
    now += 3;
    QApplication::setActiveWindow(&dlg);
    dlg.RoomWnd()->setFocus();
    Testing::Key(dlg.RoomWnd(), Qt::Key_H);
    EXPECT_EQ(QApplication::focusWidget(), line->Edit());
    EXPECT_EQ(line->Text(), "h");
    // The line follows the main window.
    dlg.move(dlg.pos() + QPoint(24, 16));
    EXPECT_EQ(line->geometry(), placeUnderPage());

    // Another centre page covers the room page: the line goes, its text kept, and comes back.
    dlg.ShowPage(dlg.CentrePage(CentrePages::kBankPage));
    ASSERT_TRUE(PumpUntil([&] { return !line->isVisible(); }));
    dlg.ShowPage(dlg.RoomWnd());
    ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(line->Text(), "h");
    // Minimised, the main screen takes it along.
    dlg.showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return !line->isVisible(); }));
    dlg.showNormal();
    ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); }));

    // Leaving the room closes and empties it.
    dlg.CloseRoomWnd(kRoom);
    ASSERT_TRUE(PumpUntil([&] { return !line->isVisible(); }));
    EXPECT_TRUE(line->Text().empty());
    ASSERT_TRUE(PumpUntil([&] { return !dlg.ChatLineUpdatePending(); }));
    EXPECT_FALSE(line->isVisible());
    Testing::SaveScreenIfFailed(&dlg);
}

TEST_F(LobbyDlgPanels, BagItemsAnswerOrGoToTheirServer) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    for (int item : {5, 21, 30, 60, 61}) dlg.BagDlg()->AddProp(item, 2);
    auto use = [&](int item) { Platform::SendMsg(&dlg, WM_LOBBY_USEPROP, item, 0); };

    use(21);
    use(5);
    use(61);  // a gift: not used from here
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "该道具只能在房间中使用");
    EXPECT_EQ(boxes.boxes[1].text, "该道具只能在游戏桌面使用");
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.code, MsgBoxCode::Notice);
        EXPECT_EQ(box.face, 1);
    }
    use(60);
    std::optional<ReceivedFrame> got = Nth(lobby, MSGPLAYERITEMACT, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, ItemBody(60));

    // In the table view: 5 still answers, 30 goes to the room's game server, 21 opens the big
    // horn's editor with the bag's count.
    ASSERT_NO_FATAL_FAILURE(ShowTable(dlg));
    use(21);
    ASSERT_NE(dlg.SpeakerDlg(), nullptr);
    EXPECT_TRUE(dlg.SpeakerDlg()->isVisible());
    EXPECT_EQ(dlg.SpeakerDlg()->Kind(), 3);
    use(5);
    EXPECT_EQ(boxes.boxes.size(), 3u);
    use(30);
    got = Nth(game, MSGPLAYERITEMACT, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, ItemBody(30));
    // Nothing else was used: the answered items sent nothing to either server.
    EXPECT_EQ(Of(lobby, MSGPLAYERITEMACT).size(), 1u);
    EXPECT_EQ(Of(game, MSGPLAYERITEMACT).size(), 1u);
}

}  // namespace
