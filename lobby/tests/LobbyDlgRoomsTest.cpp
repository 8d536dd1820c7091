// The main window's rooms against the local platform: entering a room of its game server,
// seating, chatting and leaving, with recording room windows.
#include <gtest/gtest.h>

#include <cstring>

#include "lobby/LobbyNet.h"
#include "lobby/Pool.h"
#include "lobby/protocol/MsgIds.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/NetSupport.h"
#include "lobby/tests/RoomRecorders.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using NetTest::PumpUntil;
using RoomTest::Count;
using RoomTest::CountPrefix;
using RoomTest::Journal;

constexpr int kRoom = 1001;  // the world's table room: 10 tables of 3 seats, bots at 0 and 1
constexpr int kUser = 10001;
constexpr const char kDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";
constexpr auto kWait = std::chrono::seconds(5);

// The session as the authentication answer leaves it; the room answers go to the rooms.
class RoomsLobbyDlg : public LobbyTest::TestLobbyDlg {
  public:
    void OnMSGAUTHLOGINRE(const AuthLoginResult& r) override {
        Self().userNumber = r.userNumber;
        std::memcpy(Self().token.data(), r.token, 16);
        loggedIn = r.result == 0;
    }
    void OnMSGRESULT(const ResultInfo& r, int roomId) override { OnRoomResult(roomId, r); }
    bool loggedIn = false;
};

class LobbyDlgRooms : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
    }
    // Started, logged in, with recording room windows.
    void Start(RoomsLobbyDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.SetRoomViews(RoomViews{&factory, &field, &panel, &pages, &lobby});
        ASSERT_EQ(dlg.GetRoomInfo(kRoom).roomtype, ROOMTYPE_TABLE);
        dlg.RequestAuthLogin("tester", kDigest);
        ASSERT_TRUE(PumpUntil([&] { return dlg.loggedIn; }));
        ASSERT_EQ(dlg.Self().userNumber, kUser);
    }
    // Entered: the room's lists arrived.
    void Enter(RoomsLobbyDlg& dlg) {
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] { return Count(j, "field SetTablesLoaded") == 1; }));
        ASSERT_TRUE(PumpUntil(
            [&] { return dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).userNumber == kUser; }));
        const auto entered = platform.Journal().WaitFor(Peer::Received("game", 13010), kWait);
        ASSERT_TRUE(entered);
        gameConn = entered->conn;
    }
    // The journal position of the first match, pumping the lobby's events meanwhile; -1.
    long IndexOf(const Peer::CJournal::Match& match) {
        long at = -1;
        PumpUntil([&] {
            at = platform.Journal().WaitForIndex(match, std::chrono::milliseconds(0));
            return at >= 0;
        });
        return at;
    }
    std::string Game(const std::string& call) { return "game 1001 " + call; }
    std::string Module(const std::string& call) { return "module 1001 " + call; }
    std::string Me() const { return "1:" + std::to_string(kUser); }

    Peer::CLocalPlatform platform;
    MsgBoxRecorder boxes;
    Journal j;
    RoomTest::GameViewFactoryRecorder factory{j};
    RoomTest::TableFieldRecorder field{j};
    RoomTest::SidePanelRecorder panel{j};
    RoomTest::RoomPagesRecorder pages{j};
    RoomTest::LobbyPanelsRecorder lobby{j};
    int gameConn = -1;
};

TEST_F(LobbyDlgRooms, EnterSitChatAndLeave) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    // The login went out with the session, then the two lists were asked for, players first.
    const auto login = platform.Journal().WaitFor(Peer::Received("game", 13010), kWait);
    EXPECT_EQ(login->Field("digest"), "ok");
    EXPECT_EQ(login->Field("token"), "ok");
    const long players = platform.Journal().WaitForIndex(
        [](const Peer::JournalEntry& e) {
            return e.server == "game" && e.id == 13020 && e.Field("msgid") == "13060";
        },
        kWait);
    const long tables = platform.Journal().WaitForIndex(
        [](const Peer::JournalEntry& e) {
            return e.server == "game" && e.id == 13020 && e.Field("msgid") == "13050";
        },
        kWait);
    ASSERT_GE(players, 0);
    EXPECT_GT(tables, players);
    // The room's windows: the page, the side panel with the welcome, a hidden game window.
    EXPECT_EQ(Count(j, "pages ShowPage 3 1001"), 1);
    EXPECT_EQ(Count(j, "panel AppendChat 欢迎来到新手房，祝您好运！"), 1);
    EXPECT_EQ(CountPrefix(j, "create 1001 "), 1);
    EXPECT_EQ(Count(j, Game("show")), 0);
    // The bots sit where the world puts them; the locked table is locked.
    EXPECT_EQ(CountPrefix(j, "field SeatPlayer 1:90001 机器人甲 0 0 3 0 0 0"), 1);
    EXPECT_EQ(Count(j, "field SetTableLocked 1 1 0"), 1);
    EXPECT_EQ(Count(j, "field SetTableStake 0 100底"), 1);
    ASSERT_TRUE(
        PumpUntil([&] { return CountPrefix(j, "panel AppendChat [系统]：欢迎光临") == 1; }));

    // Sitting down at table 2.
    j.clear();
    dlg.RequestChangeSeat(kRoom, 2, 1, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return Count(j, Module("EnterTable 2 1 0")) == 1; }));
    EXPECT_EQ(Count(j, Game("show")), 1);
    EXPECT_EQ(Count(j, Module("PlayerJoinGame " + Me())), 1);
    EXPECT_EQ(CountPrefix(j, "field SeatPlayer 1:10001 测试玩家 1 1 "), 1);
    EXPECT_EQ(dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).game.tableIndex, 2);

    // Chatting: the line comes back to the room's game window and the side panel.
    j.clear();
    dlg.RequestChatMsg(kRoom, 1, "测试玩家", "大家好");
    ASSERT_TRUE(PumpUntil([&] { return CountPrefix(j, Game("OnChatMsg 1 测试玩家")) == 1; }));
    EXPECT_EQ(Count(j, "panel AppendChat [测试玩家]：大家好"), 1);

    // Leaving with flags 3: the player action reaches the server before the link closes.
    j.clear();
    Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(kRoom), static_cast<LPARAM>(3));
    const long closed = IndexOf([&](const Peer::JournalEntry& e) {
        return e.server == "game" && e.conn == gameConn && e.name == "CLOSED";
    });
    ASSERT_GE(closed, 0);
    const long act = IndexOf(Peer::Received("game", 13110));
    ASSERT_GE(act, 0);
    EXPECT_LT(act, closed);
    const auto actEntry = platform.Journal().WaitFor(Peer::Received("game", 13110), kWait);
    EXPECT_EQ(actEntry->Field("action"), "0");
    EXPECT_EQ(Count(j, Game("destroyed")), 1);
    EXPECT_EQ(Count(j, "panel hide"), 1);
    EXPECT_FALSE(dlg.Rooms().HasRoomPlayers(kRoom));
    EXPECT_EQ(dlg.Net()->Registry()->GetGameClient(kRoom), nullptr);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRooms, TheServerSayingTheUserLeftClosesTheRoomInsideItsOwnMessage) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    j.clear();
    platform.Send(Peer::Server::kGame, gameConn,
                  Peer::MakeFrame(MSGPLAYERACT, Peer::PlayerActBody(kRoom, 0, 1, kUser)));
    ASSERT_TRUE(PumpUntil([&] { return Count(j, Game("destroyed")) == 1; }));
    EXPECT_EQ(Count(j, "panel RemovePlayerRow " + Me()), 1);
    EXPECT_TRUE(PumpUntil([&] { return dlg.Net()->Registry()->GetGameClient(kRoom) == nullptr; }));
    const long closed = IndexOf([&](const Peer::JournalEntry& e) {
        return e.server == "game" && e.conn == gameConn && e.name == "CLOSED";
    });
    EXPECT_GE(closed, 0);
    // The lobby goes on: the room can be entered again.
    j.clear();
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    EXPECT_EQ(CountPrefix(j, "create 1001 "), 1);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRooms, ARefusedSeatShowsItsReason) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    // Seat 0 of table 0 belongs to a bot; table 1 wants its password.
    struct Case {
        int table, seat;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "座位已经有人了"}, {1, 2, "密码不正确"}, {10, 0, "请求的座位不合法"}};
    for (const Case& c : cases) {
        boxes.boxes.clear();
        dlg.RequestChangeSeat(kRoom, c.table, c.seat, false, false, "");
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); })) << c.text;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].face, 1);
    }
    EXPECT_EQ(dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).game.tableIndex, -1);
    dlg.OnDestroy();
}

}  // namespace
