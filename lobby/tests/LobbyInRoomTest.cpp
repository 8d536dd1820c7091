// A table room of the local platform as its players meet it, two players' lobbies at once: a
// line typed into the lobby's chat line shows in the room's chat view of every player there,
// the sender's too; the lobby's line gives way to a game window over the lobby; the quick join
// seats the player where the server finds a chair; and entering keeps the gold shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "lobby/GameDlgView.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/WindowSteps.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "room/ClassShowWnd.h"
#include "room/GameDlg.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "testing/WindowSystem.h"
#include "util/ResourceCache.h"

namespace {

using NetTest::PumpUntil;

constexpr int kRoom = 1001;  // the world's table room: bots at table 0, seats 0 and 1

using ChatLobbyDlg = LobbyTest::AuthOnlyLobbyDlg;

constexpr char kTesterSafeDigest[] = "55E965CDE7A21F347ABE8622CCB2C115";

class InRoom : public LobbyTest::PlatformLobbyTest {
  protected:
    void SetUp() override {
        PlatformLobbyTest::SetUp();
        // The test game, as the build lays it out: entering the room opens its window.
        std::error_code ec;
        std::filesystem::copy(std::string(std::getenv("LOBBY_BINARY_DIR")) + "/games",
                              home.File("games"), std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    // Logged in at the login window by the whole road, on the main screen, in the room.
    void Enter(ChatLobbyDlg& dlg, const char* account, const char* password) {
        ASSERT_NO_FATAL_FAILURE(LogIn(dlg, account, password));
        ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kRoom));
        ASSERT_TRUE(PumpUntil([&] { return dlg.IsInRoom(); }));
        ASSERT_TRUE(PumpUntil([&] { return ChatView(dlg).contains("欢迎来到新手房"); }));
    }
    void LogIn(ChatLobbyDlg& dlg, const char* account, const char* password) {
        dlg.wholeLogin = true;
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(PumpUntil([&] {
            auto auth = dlg.Net()->Registry()->GetAuthClient();
            return auth && auth->IsConnected();
        }));
        ASSERT_NO_FATAL_FAILURE(LobbyTest::LogIn(*dlg.LoginDlg(), account, password));
        // The player's data came with the lobby login: the main screen as the player sees it.
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Self().base.nickname.Str().empty(); }));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.RoomWnd()->ClassPage()->Boxes().empty(); }));
    }
    static std::string ShownGold(const CLobbyDlg& dlg) {
        return dlg.Text(CLobbyDlg::kGoldText).text;
    }
    static QString ChatView(const CLobbyDlg& dlg) {
        return dlg.RoomRightWnd()->ChatView()->toPlainText();
    }
    // Pixels of the room's chat view on the screen drawn in the players' chat colour.
    static int PlayersInk(CLobbyDlg& dlg) {
        const QColor ink = ToQColor(GetChannelColor(1));
        const QImage shown = Testing::ScreenImage(dlg.RoomRightWnd()->ChatView());
        Testing::SaveScreenIfFailed(dlg.RoomRightWnd());
        int n = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y) == ink;
        }
        return n;
    }
    // The line typed into the lobby's own chat line, with Enter.
    static void Say(CLobbyDlg& dlg, const QString& text) {
        CInputDlg* line = dlg.InputDlg();
        ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); })) << "no chat line in the room";
        Testing::Click(line->Edit());
        Testing::Type(line->Edit(), text);
        Testing::Key(line->Edit(), Qt::Key_Return);
    }
};

TEST_F(InRoom, ALineTypedInTheRoomShowsInTheRoomForEveryPlayerThere) {
    ChatLobbyDlg tester;
    ASSERT_NO_FATAL_FAILURE(Enter(tester, "tester", "123456"));
    ChatLobbyDlg friendly;
    ASSERT_NO_FATAL_FAILURE(Enter(friendly, "player2", "abc123"));
    EXPECT_EQ(PlayersInk(tester), 0) << "a player's line before anybody spoke";
    EXPECT_EQ(PlayersInk(friendly), 0) << "a player's line before anybody spoke";

    ASSERT_NO_FATAL_FAILURE(Say(tester, "大家好"));
    const auto said =
        platform.Journal().WaitFor(Peer::Received("game", MSGGSCHAT), std::chrono::seconds(5));
    ASSERT_TRUE(said);
    EXPECT_EQ(said->Field("text"), "大家好");
    // The game server relays it to the room: a player's line, with the sender's name.
    for (ChatLobbyDlg* dlg : {&tester, &friendly}) {
        SCOPED_TRACE(dlg->Self().account);
        EXPECT_TRUE(PumpUntil([&] { return ChatView(*dlg).contains("[测试玩家]：大家好"); }))
            << ChatView(*dlg).toStdString();
        EXPECT_TRUE(PumpUntil([&] { return PlayersInk(*dlg) > 0; }))
            << "the line is not drawn in the players' colour";
    }
    // And the answer the other way.
    ASSERT_NO_FATAL_FAILURE(Say(friendly, "你好"));
    for (ChatLobbyDlg* dlg : {&tester, &friendly}) {
        SCOPED_TRACE(dlg->Self().account);
        EXPECT_TRUE(PumpUntil([&] { return ChatView(*dlg).contains("[第二玩家]：你好"); }))
            << ChatView(*dlg).toStdString();
    }
    friendly.OnDestroy();
    tester.OnDestroy();
}

TEST_F(InRoom, AGameWindowOverTheLobbyTakesTheLobbysChatLineAway) {
    ChatLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg, "tester", "123456"));
    CInputDlg* line = dlg.InputDlg();
    ASSERT_TRUE(PumpUntil([&] { return line->isVisible(); }));

    // Seated at the bots' table, the game window shows with its own line: the lobby's goes.
    CRoomWnd2D* field = dlg.TableView()->Field();
    ASSERT_TRUE(PumpUntil([&] { return field->Field().TablesLoaded(); }));
    LobbyTest::ClickChair(*field, 0, 2);
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetGameDlg(kRoom) != nullptr; }));
    CGameDlg& game = static_cast<CGameDlgView*>(dlg.GetGameDlg(kRoom))->Dlg();
    ASSERT_TRUE(PumpUntil([&] { return game.isVisible(); }));
    EXPECT_TRUE(PumpUntil([&] { return !line->isVisible(); }))
        << "the lobby's chat line stays over the game window";
    // A key typed into the main window does not bring it back over the game (the key is
    // handled as it comes: the lobby opens its line at once or not at all).
    QApplication::setActiveWindow(&dlg);
    dlg.RoomWnd()->setFocus();
    Testing::Key(dlg.RoomWnd(), Qt::Key_H);
    EXPECT_FALSE(line->isVisible());

    // Minimised by its button, the game window leaves the room page to the lobby's line; back
    // from the task bar, it takes it again.
    Testing::Click(&game, game.Buttons()->GetButtonRect(CGameDlg::kMinButton).ToQRect().center());
    ASSERT_TRUE(PumpUntil([&] { return game.isMinimized(); }));
    EXPECT_TRUE(PumpUntil([&] { return line->isVisible(); }));
    game.showNormal();
    EXPECT_TRUE(PumpUntil([&] { return !line->isVisible(); }));

    // Stood up by the game window's close button: the window hides, the line comes back.
    Testing::Click(&game, game.Buttons()->GetButtonRect(CGameDlg::kCloseButton).ToQRect().center());
    ASSERT_TRUE(PumpUntil([&] { return !game.isVisible(); }));
    EXPECT_TRUE(PumpUntil([&] { return line->isVisible(); }));
    dlg.OnDestroy();
}

TEST_F(InRoom, TheQuickJoinSeatsThePlayerWhereTheServerFindsAChair) {
    ChatLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg, "tester", "123456"));
    CTableWnd* view = dlg.TableView();
    CRoomWnd2D* field = view->Field();
    ASSERT_TRUE(PumpUntil([&] { return field->Field().TablesLoaded(); }));
    const RoomSeat* chair = field->Field().Seat(0, 2);
    ASSERT_NE(chair, nullptr);
    EXPECT_FALSE(chair->occupied);

    // 快速加入: the bots' table has the one chair left of the tables that wait for players.
    LobbyTest::ClickButton(view, view->Buttons(), CTableWnd::kJoinButton);
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetGameDlg(kRoom) != nullptr; }));
    CGameDlg& game = static_cast<CGameDlgView*>(dlg.GetGameDlg(kRoom))->Dlg();
    ASSERT_TRUE(PumpUntil([&] { return game.isVisible(); })) << "no game window at the table";
    const RoomPlayerInfo self = dlg.GetRoomPlayer(kRoom, dlg.Self().UserId());
    EXPECT_EQ(self.game.tableIndex, 0);
    EXPECT_EQ(self.game.seatIndex, 2);
    ASSERT_TRUE(PumpUntil([&] { return field->Field().Seat(0, 2)->occupied; }));
    EXPECT_EQ(field->Field().Seat(0, 2)->nickname, "测试玩家");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;

    // Pressed again at the fullest table, there is nothing better: the server says so.
    game.hide();
    LobbyTest::ClickButton(view, view->Buttons(), CTableWnd::kJoinButton);
    EXPECT_TRUE(WaitBox("未找到合适位置"));
    EXPECT_EQ(dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).game.tableIndex, 0);
    dlg.OnDestroy();
}

TEST_F(InRoom, EnteringKeepsTheGoldTheWalletHolds) {
    ChatLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(LogIn(dlg, "tester", "123456"));
    ASSERT_TRUE(PumpUntil([&] { return ShownGold(dlg) == "52000"; }));
    // Taken from the bank before the room: the lobby shows what the platform now holds.
    dlg.RequestBankInOut(1, 3500, kTesterSafeDigest);
    ASSERT_TRUE(PumpUntil([&] { return ShownGold(dlg) == "55500"; })) << ShownGold(dlg);

    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kRoom));
    // The room's record of the player, as its list brings it, is his gold as it stands.
    ASSERT_TRUE(PumpUntil([&] {
        return dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).userNumber == dlg.Self().userNumber;
    }));
    EXPECT_EQ(dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).value4, 55500);
    EXPECT_EQ(ShownGold(dlg), "55500");
    dlg.OnDestroy();
}

}  // namespace
