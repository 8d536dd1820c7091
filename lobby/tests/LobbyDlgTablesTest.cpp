// The table view inside the main window, with a game server on loopback: the seat clicks and
// the password prompt end as seat-change requests at the server, quick join as its request.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "lobby/RoomState.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "room/PsdDlg.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "skin/Msgbox.h"
#include "testing/LogCapture.h"
#include "testing/TcpPeer.h"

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
constexpr int64_t kBob = (int64_t{kAreaId} << 32) | 1002;

class LobbyDlgTables : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        for (Testing::CTcpPeer* peer : {&auth, &lobby, &game}) ASSERT_TRUE(peer->Listen());
        // The test game's table pictures and the heads, beside the default skin.
        const std::string build = std::getenv("LOBBY_BINARY_DIR");
        for (const char* folder : {"games/testgame/room", "head"}) {
            std::error_code ec;
            std::filesystem::create_directories(home.File(folder), ec);
            std::filesystem::copy(build + "/" + folder, home.File(folder),
                                  std::filesystem::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << folder;
        }
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
    }
    // Started, logged in, in a table room of 10 tables whose game link is up, its table view
    // shown with Bob at table 2 seat 1 and the table list arrived.
    void Enter(TestLobbyDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.Self().areaId = kAreaId;
        dlg.Self().userNumber = kUser;
        RoomInfo room;
        room.roomid = kRoom;
        room.roomtype = 2;
        room.tablenum = 10;
        room.playernum = 3;
        room.gamekey = "testgame";
        room.gamename = "测试游戏";
        room.roomname = "新手房";
        room.roomsvrip = "127.0.0.1";
        room.roomsvrport = game.Port();
        ASSERT_TRUE(dlg.AddRoomInfo(kRoom, room));
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetGameClient(kRoom);
            return client && client->IsConnected();
        }));
        // The room login the connect sends comes first on the link.
        ASSERT_TRUE(PumpUntil([&] {
            const auto frames = MessagesOf(game, 0);
            return !frames.empty() && frames[0].type == MSGGSCLIENTENTER;
        }));
        // The window shows itself once the lobby login succeeded.
        dlg.resize(1024, 738);
        dlg.show();
        dlg.RoomWnd()->ShowPage(CRoomWnd::kTablePage, GameClassInfo{}, room);
        view = dlg.TableView();
        ASSERT_NE(view, nullptr);
        field = view->Field();
        field->SeatPlayer(kBob, "bob", 1, false, 4, false, 2, 1);
        field->SetTablesLoaded(true);
        field->Rebuild();
        Testing::ScreenImage(field);  // the field's first paint builds its tables
    }
    // A click on a chair of table 2.
    void ClickChair(int seat) { LobbyTest::ClickChair(*field, 2, seat); }
    void QuickJoin() { LobbyTest::ClickButton(view, view->Buttons(), CTableWnd::kJoinButton); }
    std::optional<ReceivedFrame> Next(size_t before) {
        if (!PumpUntil([&] { return MessagesOf(game, 0).size() > before; })) return std::nullopt;
        return MessagesOf(game, 0)[before];
    }
    static SeatChangeInfo Seat(int table, int seat, bool watch, bool psd, const char* password) {
        SeatChangeInfo info{};
        info.roomId = kRoom;
        info.areaId = kAreaId;
        info.userNumber = kUser;
        info.fromTable = -1;
        info.fromSeat = -1;
        info.toTable = table;
        info.toSeat = seat;
        info.flag2 = psd ? 1 : 0;
        info.password.Set(password);
        info.flag3 = watch ? 1 : 0;
        return info;
    }

    Testing::CTcpPeer auth, lobby, game;
    MsgBoxRecorder boxes;
    CTableWnd* view = nullptr;
    CRoomWnd2D* field = nullptr;
};

TEST_F(LobbyDlgTables, ClickingAPlayersChairAtAPlayingTableWatches) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    EXPECT_EQ(view->Title(), "测试游戏 > 新手房");
    field->SetTableStatus(2, 2, true);
    const size_t before = MessagesOf(game, 0).size();
    ClickChair(1);
    const std::optional<ReceivedFrame> got = Next(before);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, MSGPLAYERCHANGESEAT);
    EXPECT_EQ(got->body, Encode(WriteSeatChangeInfo, Seat(2, 1, true, false, "")));
    EXPECT_TRUE(boxes.boxes.empty());

    // At a table that is not playing the chair is only refused.
    field->SetTableStatus(2, 1, true);
    ClickChair(1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "该座位已有人，请选择其他座位");
    // The next message on the link is the quick join that follows: no seat change between.
    QuickJoin();
    const std::optional<ReceivedFrame> after = Next(before + 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->type, MSGGSQUICKJOIN);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTables, ALockedTableAsksForThePasswordAndSendsItWithTheSeat) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    LobbyTest::LogCapture log(home.Path());  // everything, debug lines included
    field->SetTableLocked(2, true, true);
    ClickChair(2);
    CPsdDlg* prompt = dlg.PsdDlg();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->Pending().table, 2);
    EXPECT_EQ(prompt->Pending().seat, 2);
    EXPECT_FALSE(prompt->Pending().watch);

    // A short password is refused with the main window's notice, and nothing is sent.
    const size_t before = MessagesOf(game, 0).size();
    Testing::Click(prompt->Edit());
    Testing::Type(prompt->Edit(), "abc");
    LobbyTest::ClickButton(prompt, prompt->Buttons(), 1002);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "密码少于6个字符，请重新输入！");
    Testing::Type(prompt->Edit(), "defg");
    Testing::Key(prompt->Edit(), Qt::Key_Return);
    const std::optional<ReceivedFrame> got = Next(before);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, MSGPLAYERCHANGESEAT);
    EXPECT_EQ(got->body, Encode(WriteSeatChangeInfo, Seat(2, 2, false, true, "abcdefg")));
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(log.Count("abcdefg"), 0);  // the password is never logged

    // Leaving the room page hides an open prompt.
    ClickChair(2);
    ASSERT_TRUE(prompt->isVisible());
    dlg.RoomWnd()->ShowPage(CRoomWnd::kRoomListPage, GameClassInfo{}, RoomInfo{});
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(field->RoomId(), 0);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTables, TheUsersStoredStatusRefusesASeatChange) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    RoomPlayerInfo me{};
    me.areaId = kAreaId;
    me.userNumber = kUser;
    me.game.status = 11;
    me.game.tableIndex = -1;
    me.game.seatIndex = -1;
    me.game.value9 = kRoom;
    dlg.Rooms().SetRoomPlayer(kRoom, dlg.Self().UserId(), me);
    const size_t before = MessagesOf(game, 0).size();
    ClickChair(0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "您已托管，请稍后再试");
    // Nothing went to the server: the next message is the quick join that follows.
    QuickJoin();
    const std::optional<ReceivedFrame> after = Next(before);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->type, MSGGSQUICKJOIN);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTables, OkToTheLeaveQuestionLeavesTheRoomOnce) {
    LobbyTest::LeaveRecorder dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    // Straight to the answer handler: two answers to one question, which one box on the
    // screen never gives (it hides at the first).
    MsgboxContext question{MsgBoxCode::LeaveTable, kRoom, {}};
    for (WPARAM button : {1003, 1002}) {
        Platform::SendMsg(&dlg, WM_LOBBY_MSGBOXRESULT, button, reinterpret_cast<LPARAM>(&question));
    }
    ASSERT_TRUE(PumpUntil([&] { return !dlg.leaves.empty(); }));
    // Then the next post, a marker of ours, arrives with nothing between.
    Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, WPARAM{0}, LPARAM{0});
    ASSERT_TRUE(PumpUntil([&] { return dlg.leaves.size() > 1; }));
    EXPECT_EQ(dlg.leaves, (std::vector<std::pair<int, int>>{{kRoom, 3}, {0, 0}}));
    EXPECT_TRUE(boxes.boxes.empty());  // no second question
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTables, QuickJoinAsksTheRoomsServer) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    const size_t before = MessagesOf(game, 0).size();
    QuickJoin();
    const std::optional<ReceivedFrame> got = Next(before);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, MSGGSQUICKJOIN);
    EXPECT_EQ(got->body, Encode(WriteRoomIdReq, RoomIdReq{kRoom}));
    dlg.OnDestroy();
}

}  // namespace
