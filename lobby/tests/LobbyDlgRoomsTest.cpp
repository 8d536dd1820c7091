// The main window's rooms against the local platform: entering a room of its game server,
// seating, chatting and leaving, with recording room windows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "lobby/GameDlgView.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/RoomRecorders.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "room/RoomField.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "skin/Msgbox.h"
#include "skin/PlayerListWnd.h"
#include "skin/WaitDlg.h"
#include "testing/TcpPeer.h"
#include "testing/Wire.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/LocalPlatform.h"
#include "util/CodePage.h"
#include "util/ResourceCache.h"
#include "util/SoundPlayer.h"
#include "util/tests/SoundFiles.h"

namespace {

using NetTest::PumpUntil;
using RoomTest::Count;
using RoomTest::CountPrefix;
using RoomTest::Journal;

constexpr int kRoom = 1001;  // the world's table room: 10 tables of 3 seats, bots at 0 and 1
constexpr int kUser = 10001;
constexpr const char* kDigest = LobbyTest::kTesterDigest;
constexpr auto kWait = std::chrono::seconds(5);

using RoomsLobbyDlg = LobbyTest::AuthOnlyLobbyDlg;

class LobbyDlgRooms : public LobbyTest::PlatformLobbyTest {
  protected:
    // Started, logged in, with recording room windows.
    void Start(RoomsLobbyDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.SetRoomViews(RoomViews{&factory, &field, &panel, &pages, &lobby});
        ASSERT_EQ(dlg.GetRoomInfo(kRoom).roomtype, ROOMTYPE_TABLE);
        ASSERT_NO_FATAL_FAILURE(LogInTester(dlg));
        ASSERT_EQ(dlg.Self().userNumber, kUser);
    }
    // As Start, with the real game windows hosting the test game, installed in the program
    // directory as the build lays it out.
    void StartWithTestGame(RoomsLobbyDlg& dlg) {
        const std::filesystem::path built = std::string(std::getenv("LOBBY_BINARY_DIR")) + "/games";
        ASSERT_TRUE(std::filesystem::exists(built / "testgame" / "testgame.so"));
        std::error_code ec;
        std::filesystem::copy(built, home.File("games"), std::filesystem::copy_options::recursive,
                              ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_NO_FATAL_FAILURE(Start(dlg));
        dlg.SetRoomViews(RoomViews{nullptr, &field, &panel, &pages, &lobby});
    }
    // Entered: the room's lists arrived. afterConnect runs right after the connect is asked for.
    void Enter(RoomsLobbyDlg& dlg, int room = kRoom,
               const std::function<void()>& afterConnect = {}) {
        const int loaded = Count(j, "field SetTablesLoaded");
        const long before = static_cast<long>(platform.Journal().Entries().size());
        dlg.ConnectGameSvr(room);
        if (afterConnect) afterConnect();
        ASSERT_TRUE(PumpUntil([&] { return Count(j, "field SetTablesLoaded") > loaded; }));
        ASSERT_TRUE(PumpUntil(
            [&] { return dlg.GetRoomPlayer(room, dlg.Self().UserId()).userNumber == kUser; }));
        const long entered = IndexOf(
            [&](const Peer::JournalEntry& e) {
                return e.server == "game" && e.id == 13010 &&
                       e.Field("roomid") == std::to_string(room);
            },
            static_cast<size_t>(before));
        ASSERT_GE(entered, 0);
        gameConn = platform.Journal().Entries()[static_cast<size_t>(entered)].conn;
    }
    // The module, seated in the room, is sent a piece of music and its own question before the
    // user may leave, from the room's server.
    void AskBeforeLeaving(int room, CGameDlg& game) {
        const std::string music = home.File("music.wav");
        ASSERT_TRUE(SoundTest::WriteWav(music, 0.2, 440));
        for (const std::string& command : {"music " + music, std::string("confirm ") + kQuestion}) {
            platform.Send(
                Peer::Server::kGame, gameConn,
                Peer::MakeFrame(MSGGAMEMSG, Peer::GameMsgBody(room, Utf8ToAnsi(command))));
        }
        ASSERT_TRUE(PumpUntil([&] { return game.GetLeaveConfirmText() == kQuestion; }));
    }
    static constexpr const char* kQuestion = "牌局未完，确定离开？";
    // The journal position of the first match from a position on, pumping the lobby's events
    // meanwhile; -1.
    long IndexOf(const Peer::CJournal::Match& match, size_t from = 0) {
        long at = -1;
        PumpUntil([&] {
            at = platform.Journal().WaitForIndex(match, std::chrono::milliseconds(0), from);
            return at >= 0;
        });
        return at;
    }
    // What the window left for later is done, then a request behind everything it sent the
    // room's game server (for data the server does not have): once the platform has it, it has
    // every one before.
    void GameServerHasAll(RoomsLobbyDlg& dlg, int room = kRoom) {
        ASSERT_TRUE(dlg.HandlePosted());
        const size_t from = platform.Journal().Count();
        dlg.RequestGetDate(room, 13050);
        ASSERT_GE(IndexOf(
                      [&](const Peer::JournalEntry& e) {
                          return Peer::Received("game", 13020)(e) && e.Field("msgid") == "13050";
                      },
                      from),
                  0);
    }
    static void HideWaitWindow() {
        if (theWaitDlg != nullptr) theWaitDlg->Hide();
    }
    std::string Game(const std::string& call) { return "game 1001 " + call; }
    std::string Module(const std::string& call) { return "module 1001 " + call; }
    std::string Me() const { return "1:" + std::to_string(kUser); }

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

TEST_F(LobbyDlgRooms, TheRoomPagesTableViewShowsTheRoom) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    // The main window's own table field and room page this time.
    dlg.SetRoomViews(RoomViews{&factory, nullptr, &panel, nullptr, &lobby});
    ASSERT_NE(dlg.TableView(), nullptr);
    dlg.ConnectGameSvr(kRoom);
    const CRoomWnd2D* field = dlg.TableView()->Field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return field->Field().TablesLoaded(); }));
    ASSERT_TRUE(PumpUntil([&] {
        return field->Field().TableCount() == 10 && field->Field().Tables()[0].seats[1].occupied;
    }));
    EXPECT_EQ(dlg.RoomWnd()->CurrentPage(), CRoomWnd::kTablePage);
    const RoomTable& locked = field->Field().Tables()[1];
    EXPECT_TRUE(locked.locked);
    EXPECT_EQ(locked.stake, "100底");
    EXPECT_EQ(locked.seats[0].nickname, "锁桌客");
    EXPECT_EQ(field->Field().Tables()[0].seats[0].userId, (int64_t{1} << 32) | 90001);

    // Sitting at table 4 shows the user there; standing up clears the seat again.
    dlg.RequestChangeSeat(kRoom, 4, 2, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return field->Field().Tables()[4].seats[2].occupied; }));
    EXPECT_EQ(field->Field().Tables()[4].seats[2].userId, dlg.Self().UserId());
    dlg.RequestChangeSeat(kRoom, -1, -1, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return !field->Field().Tables()[4].seats[2].occupied; }));

    // Leaving the room returns the page to the room list.
    Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(kRoom), static_cast<LPARAM>(3));
    ASSERT_TRUE(PumpUntil([&] { return dlg.RoomWnd()->CurrentPage() == CRoomWnd::kRoomListPage; }));
    dlg.OnDestroy();
}

// The calls the test game module recorded, and forgets them.
std::vector<std::string> TakeModuleCalls() {
    using CallsFn = const std::vector<std::string>* (*)();
    using ClearFn = void (*)();
    void* module = GetGameModule("testgame");
    if (module == nullptr) return {};
    std::vector<std::string> calls = *reinterpret_cast<CallsFn>(dlsym(module, "TestGameCalls"))();
    reinterpret_cast<ClearFn>(dlsym(module, "TestGameClearCalls"))();
    return calls;
}

TEST_F(LobbyDlgRooms, TheRealGameWindowHostsTheModuleAtTheUsersTable) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartWithTestGame(dlg));
    TakeModuleCalls();
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    IGameView* view = dlg.Rooms().GetGameDlg(kRoom);
    ASSERT_NE(view, nullptr);
    CGameDlg& game = static_cast<CGameDlgView*>(view)->Dlg();
    ASSERT_NE(game.GameWnd(), nullptr);
    EXPECT_EQ(game.Title(), "测试游戏 - 新手房");
    EXPECT_FALSE(game.isVisible());

    // The user joins the bots' table 0 at its free seat 2.
    dlg.RequestChangeSeat(kRoom, 0, 2, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return game.isVisible(); }));
    const std::vector<std::string> calls = TakeModuleCalls();
    const std::string prefix = std::to_string(kRoom) + " ";
    auto at = [&](const std::string& call) {
        const auto it = std::find(calls.begin(), calls.end(), prefix + call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    };
    EXPECT_GE(at("ResetTable"), 0);
    EXPECT_GT(at("EnterTable 0 2 0"), at("ResetTable"));
    EXPECT_GT(at("PlayerJoinGame 1:90001 0 0"), at("EnterTable 0 2 0"));
    EXPECT_GE(at("PlayerJoinGame 1:90002 0 1"), 0);
    EXPECT_GE(at("PlayerJoinGame 1:" + std::to_string(kUser) + " 0 2"), 0);
    ASSERT_NE(game.ChatPane(), nullptr);
    ASSERT_NE(game.ChatPane()->PlayerList(), nullptr);
    EXPECT_EQ(game.ChatPane()->PlayerList()->Order().size(), 3u);

    // Leaving destroys the window with its module window.
    Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(kRoom), static_cast<LPARAM>(3));
    ASSERT_TRUE(PumpUntil([&] { return dlg.Rooms().GetGameDlg(kRoom) == nullptr; }));
    const std::vector<std::string> last = TakeModuleCalls();
    EXPECT_NE(std::find(last.begin(), last.end(), "0 DestroyGameWnd"), last.end());
    dlg.OnDestroy();
}

// The game window's leave question is the main window's box, answered there with a click. In a
// table room OK stands the user up: the stand-up goes to the server, the room's music stops, the
// module hears that the user left and the window hides, whether or not the server's seat change
// ever comes; when it comes, the module is not told again. Cancel does nothing.
TEST_F(LobbyDlgRooms, TheLeaveQuestionOfATableRoomStandsTheUserUp) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartWithTestGame(dlg));
    boxes.forward = &dlg.MsgBoxes();
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    CGameDlg& game = static_cast<CGameDlgView*>(dlg.Rooms().GetGameDlg(kRoom))->Dlg();
    dlg.RequestChangeSeat(kRoom, 0, 2, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return game.isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    Utility::CSoundPlayer* player = dlg.SoundPlayer();
    ASSERT_NE(player, nullptr) << "no audio device";
    ASSERT_NO_FATAL_FAILURE(AskBeforeLeaving(kRoom, game));
    ASSERT_EQ(player->GroupSize(kRoom), 1);
    // The server keeps its answer to a stand-up back, so that what the answer does shows alone.
    platform.SetOverride(Peer::Server::kGame, MSGPLAYERCHANGESEAT,
                         [](const Peer::Incoming& in) -> std::optional<Peer::Reply> {
                             if (in.body.Int("totable") == -1) return Peer::Reply{};
                             return std::nullopt;
                         });
    const auto standUp = [](const Peer::JournalEntry& e) {
        return e.server == "game" && e.id == MSGPLAYERCHANGESEAT && e.Field("totable") == "-1";
    };
    const std::string left =
        std::to_string(kRoom) + " PlayerLeaveGame " + std::to_string(dlg.Self().UserId());
    TakeModuleCalls();

    LobbyTest::ClickButton(&game, game.Buttons(), CGameDlg::kCloseButton);
    ASSERT_NO_FATAL_FAILURE(LobbyTest::AnswerBox(dlg, kQuestion, CMsgbox::kCancel));
    ASSERT_NO_FATAL_FAILURE(GameServerHasAll(dlg));
    EXPECT_LT(platform.Journal().WaitForIndex(standUp, std::chrono::milliseconds(0)), 0);
    EXPECT_TRUE(game.isVisible());
    EXPECT_EQ(player->GroupSize(kRoom), 1);

    LobbyTest::ClickButton(&game, game.Buttons(), CGameDlg::kCloseButton);
    ASSERT_NO_FATAL_FAILURE(LobbyTest::AnswerBox(dlg, kQuestion, CMsgbox::kOk));
    EXPECT_GE(IndexOf(standUp), 0);
    EXPECT_TRUE(PumpUntil([&] { return !game.isVisible(); }));
    EXPECT_EQ(player->GroupSize(kRoom), 0);
    std::vector<std::string> calls = TakeModuleCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), left), 1)
        << "the module is not told while the server's seat change is held back";
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].code, MsgBoxCode::StandUp);
    EXPECT_EQ(boxes.boxes[1].param, kRoom);

    // The server's seat change, when it comes, tells the module nothing more; the room stays.
    platform.ClearOverrides();
    dlg.RequestChangeSeat(kRoom, -1, -1, false, false, "");
    ASSERT_TRUE(PumpUntil(
        [&] { return dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).game.tableIndex == -1; }));
    ASSERT_TRUE(dlg.HandlePosted());
    calls = TakeModuleCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), left), 0) << "told twice";
    EXPECT_NE(dlg.Rooms().GetGameDlg(kRoom), nullptr);
    dlg.OnDestroy();
}

// In a room without tables the same question has its own code, and OK leaves the room.
TEST_F(LobbyDlgRooms, TheLeaveQuestionOfARoomWithoutTablesLeavesIt) {
    constexpr int kQuickRoom = 1002;
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartWithTestGame(dlg));
    ASSERT_EQ(dlg.GetRoomInfo(kQuickRoom).roomtype, ROOMTYPE_NOTABLE);
    boxes.forward = &dlg.MsgBoxes();
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Enter(dlg, kQuickRoom));
    CGameDlg& game = static_cast<CGameDlgView*>(dlg.Rooms().GetGameDlg(kQuickRoom))->Dlg();
    dlg.RequestChangeSeat(kQuickRoom, 0, 0, false, false, "");
    ASSERT_TRUE(PumpUntil([&] { return game.isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    ASSERT_NO_FATAL_FAILURE(AskBeforeLeaving(kQuickRoom, game));

    LobbyTest::ClickButton(&game, game.Buttons(), CGameDlg::kCloseButton);
    ASSERT_NO_FATAL_FAILURE(LobbyTest::AnswerBox(dlg, kQuestion, CMsgbox::kOk));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::LeaveRoom);
    EXPECT_EQ(boxes.boxes[0].param, kQuickRoom);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Rooms().GetGameDlg(kQuickRoom) == nullptr; }));
    EXPECT_GE(IndexOf([&](const Peer::JournalEntry& e) {
                  return e.server == "game" && e.conn == gameConn && e.name == "CLOSED";
              }),
              0);
    dlg.OnDestroy();
}

// A room entry whose answer never comes, or cannot be read, is told after the wait (here a
// short, injected one) and what was being entered is closed; the room can be entered after.
TEST_F(LobbyDlgRooms, AnEntryWithoutAnAnswerIsToldAndClosed) {
    RoomsLobbyDlg dlg;
    NetOptions quick;
    quick.answerTimeoutMs = 500;
    dlg.SetNetOptions(quick);
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    const auto stall = [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(Peer::Reply{});
    };
    // The answer ends inside its result code.
    const auto truncated = [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(
            Peer::Reply{{Peer::MakeFrame(MSGRESULT, Peer::ResultBody(13010, 0).substr(0, 6))}});
    };
    // The player list claims three players and holds none.
    const auto lyingList = [](const Peer::Incoming& in) -> std::optional<Peer::Reply> {
        if (in.body.Int("msgid") != MSGPLAYERLIST) return std::nullopt;
        std::string body = Peer::PlayerListBody(1, 1, {});
        body[12] = 3;
        return Peer::Reply{{Peer::MakeFrame(MSGPLAYERLIST, body)}};
    };
    const struct {
        const char* fault;
        int id;
        Peer::Override script;
    } cases[] = {
        {"a stalled entry", MSGGSCLIENTENTER, stall},
        {"a truncated entry answer", MSGGSCLIENTENTER, truncated},
        {"a player list whose count lies", MSGGSGETDATA, lyingList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        boxes.boxes.clear();
        j.clear();
        platform.SetOverride(Peer::Server::kGame, c.id, c.script);
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(boxes.boxes[0].text, "进入房间失败，请检测您的网络");
        EXPECT_TRUE(
            PumpUntil([&] { return dlg.Net()->Registry()->GetGameClient(kRoom) == nullptr; }));
        EXPECT_FALSE(dlg.Rooms().HasRoomPlayers(kRoom));
        EXPECT_EQ(dlg.Rooms().GetGameDlg(kRoom), nullptr);
        EXPECT_EQ(CountPrefix(j, "create 1001 "), Count(j, Game("destroyed")));
        EXPECT_FALSE(theWaitDlg != nullptr && theWaitDlg->isVisible());
        platform.ClearOverrides();
    }
    // An entry that is answered is not told anything, also after the wait (long enough for the
    // entry to be answered first on a busy machine).
    boxes.boxes.clear();
    j.clear();
    NetOptions patient;
    patient.answerTimeoutMs = 1900;  // a precise timer, as the entry's
    dlg.SetNetOptions(patient);
    bool waited = false;
    QTimer entryWait;
    entryWait.setSingleShot(true);
    entryWait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&entryWait, &QTimer::timeout, [&] { waited = true; });
    ASSERT_NO_FATAL_FAILURE(Enter(dlg, kRoom, [&] { entryWait.start(patient.answerTimeoutMs); }));
    // A wait as long as the entry's, started after it: when it ends, so has the entry's.
    ASSERT_TRUE(PumpUntil([&] { return waited; }));
    EXPECT_FALSE(boxes.Has("进入房间失败，请检测您的网络"));
    EXPECT_NE(dlg.Rooms().GetGameDlg(kRoom), nullptr);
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

TEST_F(LobbyDlgRooms, SignUpForAMatchAndWithdrawByLeaving) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    ASSERT_EQ(dlg.GetRoomInfo(7).roomtype, ROOMTYPE_MATCH);
    dlg.ConnectSignUpSvr();
    ASSERT_TRUE(PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetSignUpClient();
        return client && client->IsConnected();
    }));
    dlg.RequestSignUpLogin();
    ASSERT_TRUE(IndexOf(Peer::Received("signup", MSGSSLOGIN)) >= 0);
    // The item's matches: the world's one, shown on the match page.
    dlg.RequestMatchPlayerData(7);
    ASSERT_TRUE(PumpUntil([&] { return dlg.RoomStore().HasRoom(100007); }));
    EXPECT_EQ(dlg.GetMatchList(7), (std::vector<int32_t>{100007}));
    EXPECT_EQ(Count(j, "pages ShowPage 2 0"), 1);
    EXPECT_FALSE(dlg.GetRoomInfo(100007).bsignup);

    struct Step {
        std::function<void()> act;
        const char* box;
        bool signedUp;
    };
    const Step steps[] = {
        {[&] { dlg.RequestMatchIO(100007, true); }, "报名成功", true},
        // A refused sign-up leaves the stored flag signed out, whatever the reason...
        {[&] { dlg.RequestMatchIO(100007, true); }, "报名失败，已经报名", false},
        // ...and leaving (4 with 1) still withdraws: the server has him signed up.
        {[&] {
             Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(100007),
                               static_cast<LPARAM>(5));
         },
         "退赛成功", false},
    };
    for (const Step& step : steps) {
        boxes.boxes.clear();
        step.act();
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); })) << step.box;
        EXPECT_EQ(boxes.boxes[0].text, step.box);
        EXPECT_EQ(dlg.GetRoomInfo(100007).bsignup, step.signedUp) << step.box;
    }
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRooms, AStartedMatchIsJoinedAndLeft) {
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    dlg.ConnectSignUpSvr();
    ASSERT_TRUE(PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetSignUpClient();
        return client && client->IsConnected();
    }));
    dlg.RequestSignUpLogin();
    const long login = IndexOf(Peer::Received("signup", MSGSSLOGIN));
    ASSERT_GE(login, 0);
    const int signUpConn = platform.Journal().Entries()[static_cast<size_t>(login)].conn;
    dlg.RequestMatchPlayerData(7);
    ASSERT_TRUE(PumpUntil([&] { return dlg.RoomStore().HasRoom(100007); }));
    dlg.RequestMatchIO(100007, true);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    ASSERT_TRUE(dlg.GetRoomInfo(100007).bsignup);
    // The connects' wait window has gone by then (it hides on its own after a while); while it
    // shows, no reconnection is queued.
    HideWaitWindow();

    // The match starts: the lobby joins its game server and opens the match window at once.
    platform.Send(Peer::Server::kSignUp, signUpConn,
                  Peer::MakeFrame(MSGSSJOINMS, Testing::CWire().i32(100007).String()));
    ASSERT_TRUE(PumpUntil([&] { return Count(j, "module 100007 EnterTable 0 0 0") == 1; }));
    EXPECT_EQ(Count(j, "game 100007 show"), 1);
    const auto entered = platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) {
            return e.server == "game" && e.id == MSGGSCLIENTENTER && e.Field("roomid") == "100007";
        },
        kWait);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->Field("token"), "ok");

    // Leaving the match window: withdraw, the player action, then the close.
    Platform::PostMsg(&dlg, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(100007),
                      static_cast<LPARAM>(7));
    const long closed = IndexOf([&](const Peer::JournalEntry& e) {
        return e.server == "game" && e.conn == entered->conn && e.name == "CLOSED";
    });
    ASSERT_GE(closed, 0);
    const long withdraw = IndexOf([](const Peer::JournalEntry& e) {
        return e.server == "signup" && e.id == MSGSSREQMATCHIO && e.Field("signup") == "0";
    });
    const long act = IndexOf(Peer::Received("game", MSGPLAYERACT));
    ASSERT_GE(withdraw, 0);
    ASSERT_GE(act, 0);
    EXPECT_LT(act, closed);
    EXPECT_EQ(Count(j, "game 100007 destroyed"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.GetRoomInfo(100007).bsignup; }));
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRooms, GameWindowsSaveScreenshotsInTheUsersFolder) {
    RoomsLobbyDlg dlg;
    dlg.Self().account = "tester";
    const std::string shots = home.File("shots");
    std::filesystem::create_directories(shots);
    struct Case {
        std::string stored, folder;
    };
    const Case cases[] = {{shots, shots}, {home.File("none"), ""}, {"shots", ""}, {"", ""}};
    for (const Case& c : cases) {
        home.Write("UserSet/tester.ini", "[set]\r\ncutpath=" + c.stored + "\r\n");
        EXPECT_EQ(dlg.GameDlgOwner().ScreenshotFolder(), c.folder) << c.stored;
    }
}

// The room requests' bodies, byte for byte, at a game server of a table room.
TEST_F(LobbyDlgRooms, RoomRequestsSendTheirBodiesOnTheRoomsLink) {
    Testing::CTcpPeer game;
    ASSERT_TRUE(game.Listen());
    RoomsLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    RoomInfo room = dlg.GetRoomInfo(kRoom);
    room.roomid = 55;
    room.roomsvrport = game.Port();
    ASSERT_TRUE(dlg.AddRoomInfo(55, room));
    dlg.ConnectGameSvr(55);
    auto next = [&](size_t before) -> std::optional<NetTest::ReceivedFrame> {
        if (!PumpUntil([&] { return NetTest::MessagesOf(game, 0).size() > before; })) {
            return std::nullopt;
        }
        return NetTest::MessagesOf(game, 0)[before];
    };
    // The link up: the login with the session.
    ClientEnterReq login{55, 1, kUser, kDigest, {}};
    std::memcpy(login.token, dlg.Self().token.data(), 16);
    const auto first = next(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, MSGGSCLIENTENTER);
    EXPECT_EQ(first->body, NetTest::Encode(WriteClientEnterReq, login));

    // The user sits at table 3 seat 2 of a locked table: his own table, seat and lock go along.
    RoomPlayerInfo me{};
    me.areaId = 1;
    me.userNumber = kUser;
    me.game.tableIndex = 3;
    me.game.seatIndex = 2;
    me.game.value9 = 55;
    dlg.Rooms().SetRoomPlayer(55, dlg.Self().UserId(), me);
    field.lockedTable = 3;
    SeatChangeInfo seat{};
    seat.roomId = 55;
    seat.areaId = 1;
    seat.userNumber = kUser;
    seat.fromTable = 3;
    seat.fromSeat = 2;
    seat.flag1 = 1;  // his table is locked
    seat.toTable = 6;
    seat.toSeat = 0;
    seat.flag2 = 1;
    seat.password = "8888";
    seat.flag3 = 1;
    struct Case {
        const char* name;
        std::function<void()> request;
        int id;
        NetTest::Bytes body;
    };
    const Case cases[] = {
        {"seat", [&] { dlg.RequestChangeSeat(55, 6, 0, true, true, "8888"); }, MSGPLAYERCHANGESEAT,
         NetTest::Encode(WriteSeatChangeInfo, seat)},
        {"act", [&] { dlg.RequestPlayerAct(55, 2, (int64_t{1} << 32) | 10002); }, MSGPLAYERACT,
         NetTest::Encode(WritePlayerActInfo, PlayerActInfo{55, 2, 1, kUser, 1, 10002, 0})},
        {"ready", [&] { dlg.RequestGameReady(55); }, MSGGSGAMEREADY,
         NetTest::Encode(WriteRoomIdReq, RoomIdReq{55})},
    };
    size_t before = 1;
    for (const Case& c : cases) {
        c.request();
        const auto got = next(before++);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->type, c.id) << c.name;
        EXPECT_EQ(got->body, c.body) << c.name;
    }
    // A room without a client: nothing anywhere.
    dlg.RequestChangeSeat(56, 1, 1, false, false, "");
    dlg.RequestPlayerAct(56, 0, 0);
    dlg.RequestLoginGS(56);
    // What the window left for later is done, then a request on room 55's link behind them.
    ASSERT_TRUE(dlg.HandlePosted());
    dlg.RequestGetDate(55, 13050);
    const auto marker = next(before);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->type, MSGGSGETDATA) << "something went before it";
    dlg.OnDestroy();
}

}  // namespace
