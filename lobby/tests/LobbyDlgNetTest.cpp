#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "account/LoginDlg.h"
#include "lobby/LobbyApp.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/MsgSenders.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "skin/WaitDlg.h"
#include "testing/HttpHost.h"
#include "testing/TempDir.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using NetTest::Encode;
using NetTest::Frame;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::Wire;

// The main window with the handlers of one concern: what reached them is kept.
class NetLobbyDlg : public LobbyTest::TestLobbyDlg {
  public:
    void OnMSGAUTHLOGINRE(const AuthLoginResult& r) override { authResults.push_back(r); }
    void OnMSGCHAT(const ChatInfo& r, int roomId) override {
        chats.push_back(r.text.Str() + "@" + std::to_string(roomId));
    }
    std::vector<AuthLoginResult> authResults;
    std::vector<std::string> chats;
};

class LobbyDlgNet : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(authPeer.Listen());
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n");
        WriteSvr("127.0.0.1:" + std::to_string(authPeer.Port()), "");
    }
    void WriteSvr(const std::string& auth, const std::string& lobby) {
        home.Write("svr.ini", "[authsvr]\r\nadress=" + auth +
                                  "\r\n[lobbysvr]\r\nlobbynum=1\r\nadress0=" + lobby +
                                  "\r\n[signupsvr]\r\nadress=" + lobby + "\r\n");
    }
    Testing::CTcpPeer authPeer;
};

TEST_F(LobbyDlgNet, StartUpConnectsTheAuthenticationServerAndHandsItsMessagesOn) {
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_NE(dlg.Net(), nullptr);
    EXPECT_TRUE(dlg.Net()->HasNetwork());
    EXPECT_EQ(dlg.Net()->Registry()->AreaId(), 3);
    ASSERT_TRUE(authPeer.WaitForConnections(1));
    ASSERT_TRUE(PumpUntil([&] {
        auto auth = dlg.Net()->Registry()->GetAuthClient();
        return auth && auth->IsFlushed();
    }));

    // A request goes out on the link, and the answer reaches the window's handler.
    LoginReq login{};
    login.account = "player1";
    auto auth = dlg.Net()->Registry()->GetAuthClient();
    ASSERT_TRUE(SendAuthLogin(auth.get(), login));
    ASSERT_TRUE(PumpUntil([&] { return MessagesOf(authPeer, 0).size() == 1; }));
    EXPECT_EQ(MessagesOf(authPeer, 0)[0].type, MSGAUTHLOGIN);

    AuthLoginResult answer{};
    answer.userNumber = 1001;
    answer.text = "欢迎";
    authPeer.Send(0, Frame(MSGAUTHLOGINRE, Encode(WriteAuthLoginResult, answer)));
    // Not the authentication server's: dropped.
    ChatInfo chat{};
    chat.text = "x";
    authPeer.Send(0, Frame(MSGCHAT, Encode(WriteChatInfo, chat)));
    ASSERT_TRUE(PumpUntil([&] { return !dlg.authResults.empty() && !dlg.chats.empty(); }));
    EXPECT_TRUE(dlg.authResults[0] == answer);
    EXPECT_EQ(dlg.chats, std::vector<std::string>{"x@0"}) << "a common id from any server";

    dlg.OnDestroy();
    EXPECT_TRUE(authPeer.WaitForPeerClosed(0));
}

// A window dropped without its OnDestroy while the dispatcher waits in a send to it: the
// destructor closes the gate first and returns instead of joining a thread that waits for it.
TEST_F(LobbyDlgNet, DroppingTheWindowWithoutOnDestroyDoesNotWaitForABlockedSend) {
    auto dlg = std::make_unique<NetLobbyDlg>();
    ASSERT_TRUE(dlg->OnInitDialog());
    ASSERT_TRUE(authPeer.WaitForConnections(1));
    ASSERT_TRUE(PumpUntil([&] {
        auto auth = dlg->Net()->Registry()->GetAuthClient();
        return auth && auth->IsFlushed();
    }));
    ChatInfo chat{};
    chat.text = "x";
    authPeer.Send(0, Frame(MSGCHAT, Encode(WriteChatInfo, chat)));
    // Nothing pumps this thread now: the hand-off of the chat line waits for it.
    ASSERT_TRUE(Testing::WaitUntil([] { return Platform::PendingSendCount() == 1; }));
    dlg.reset();
    EXPECT_TRUE(authPeer.WaitForPeerClosed(0));
}

TEST_F(LobbyDlgNet, AgainstTheLocalPlatformTheAuthenticationLoginIsAnsweredAndTheLobbyConnected) {
    Peer::CLocalPlatform platform;
    ASSERT_TRUE(platform.Start());
    ASSERT_TRUE(platform.WriteHome(home.Path()));
    home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CPool& registry = *dlg.Net()->Registry();
    ASSERT_TRUE(PumpUntil([&] { return registry.GetAuthClient() != nullptr; }));

    // Made as soon as the client exists: it waits for the link if need be.
    LoginReq login{};
    login.account = "tester";
    login.areaId = registry.AreaId();
    login.digest = "300B1CE707EFCC2C8F6BAD8FAF60357E";
    login.mac = "00-11-22-33-44-55";
    ASSERT_TRUE(SendAuthLogin(registry.GetAuthClient().get(), login));
    ASSERT_TRUE(PumpUntil([&] { return !dlg.authResults.empty(); }));
    EXPECT_EQ(dlg.authResults[0].result, 0);
    EXPECT_EQ(dlg.authResults[0].userNumber, 10001);
    const auto received =
        platform.Journal().WaitFor(Peer::Received("auth", MSGAUTHLOGIN), std::chrono::seconds(5));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->Field("account"), "tester");

    // The lobby server next; the authentication link is given up.
    dlg.ConnectLobbySvr();
    ASSERT_TRUE(PumpUntil([&] {
        auto lobby = registry.GetLobbyClient();
        return lobby && lobby->IsConnected() && registry.GetAuthClient() == nullptr;
    }));
    dlg.OnDestroy();
}

TEST_F(LobbyDlgNet, ARefusedLobbyConnectShowsTheNetworkBoxAndGivesTheLoginButtonBack) {
    WriteSvr("127.0.0.1:" + std::to_string(authPeer.Port()),
             "127.0.0.1:" + std::to_string(Testing::FreeLoopbackPort()));
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    MsgBoxRecorder recorder;
    dlg.SetMsgBoxTarget(&recorder);
    // The player logs in: the login window shows its logging-in button.
    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    ASSERT_NO_FATAL_FAILURE(LobbyTest::LogIn(*login, "tester", "123456"));
    ASSERT_EQ(login->State(), CLoginDlg::LoginState::LoggingIn);

    dlg.ConnectLobbySvr();
    ASSERT_NE(theWaitDlg, nullptr);
    EXPECT_TRUE(theWaitDlg->isVisible());
    EXPECT_EQ(theWaitDlg->Text(), "正在加载数据");
    ASSERT_TRUE(PumpUntil([&] { return !recorder.boxes.empty(); }));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(recorder.boxes[0].face, 1);
    EXPECT_EQ(recorder.boxes[0].buttons, MsgBoxButtons::Ok);
    EXPECT_EQ(recorder.boxes[0].text, "请检测网络是否异常！");
    EXPECT_FALSE(theWaitDlg->isVisible());
    EXPECT_EQ(login->State(), CLoginDlg::LoginState::Idle);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgNet, AGameLinkLostByItsServerShowsTheRoomsBoxAndClosesTheRoom) {
    struct Case {
        int room;
        int roomtype;
        const char* box;
    } cases[] = {
        {7, 2, "与游戏服务失去连接,\n请检测您的网络！"},
        {8, 0, "与比赛服务失去连接,\n请检测您的网络！"},
    };
    Testing::CTcpPeer game;
    ASSERT_TRUE(game.Listen());
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    MsgBoxRecorder recorder;
    dlg.SetMsgBoxTarget(&recorder);
    int connection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        RoomInfo room;
        room.roomid = c.room;
        room.roomtype = c.roomtype;
        room.roomsvrip = "127.0.0.1";
        room.roomsvrport = game.Port();
        ASSERT_TRUE(dlg.AddRoomInfo(c.room, room));
        recorder.boxes.clear();
        dlg.messages.clear();
        // Entering the room connects the server of its catalogue record.
        dlg.ConnectGameSvr(c.room);
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetGameClient(c.room);
            return client && client->IsConnected();
        }));
        ASSERT_TRUE(game.WaitForConnections(connection + 1));
        // A message of the room carries its room id.
        ChatInfo chat{};
        chat.text = "桌上";
        dlg.chats.clear();
        game.Send(connection, Frame(MSGCHAT, Encode(WriteChatInfo, chat)));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.chats.empty(); }));
        EXPECT_EQ(dlg.chats[0], "桌上@" + std::to_string(c.room));

        game.Close(connection++);
        ASSERT_TRUE(PumpUntil([&] { return dlg.Count(WM_LOBBY_LEAVEROOM) == 1; }));
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, c.box);
        for (const auto& m : dlg.messages) {
            if (m.id == WM_LOBBY_LEAVEROOM) {
                EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.room));
            }
        }
        EXPECT_EQ(dlg.Net()->Registry()->GetGameClient(c.room), nullptr);
    }
    dlg.OnDestroy();
}

TEST_F(LobbyDlgNet, TheLobbyLoginTurnsTheWindowIntoTheMainScreenAndConnectsTheSignUpServer) {
    Testing::CTcpPeer signUp;
    ASSERT_TRUE(signUp.Listen());
    WriteSvr("127.0.0.1:" + std::to_string(authPeer.Port()),
             "127.0.0.1:" + std::to_string(signUp.Port()));
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.size(), QSize(0, 0));
    dlg.ConnectSignUpSvr();
    EXPECT_EQ(dlg.size(), QSize(1024, 738)) << "the default background is 1023 x 737";
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_PLAYERDATA), 120000);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_PLAYERDATA2), 1200000);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_ONLINETIME), 60000);
    ASSERT_TRUE(PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetSignUpClient();
        return client && client->IsConnected();
    }));
    EXPECT_TRUE(signUp.WaitForConnections(1));
    dlg.OnDestroy();
}

TEST_F(LobbyDlgNet, RestartStartsTheLobbyProgramWithoutOurDescriptorsAndQuits) {
    // A descriptor the restarted program must not inherit. It sits far above the descriptors
    // the shell opens for itself (dash keeps its script at 10 or above), and the script asks
    // whether that number is still a socket, so a file of the shell's own cannot pass for it.
    const int opened = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(opened, 0);
    const int inherited = fcntl(opened, F_DUPFD, 200);
    close(opened);
    ASSERT_GE(inherited, 200);
    ASSERT_EQ(fcntl(inherited, F_GETFD) & FD_CLOEXEC, 0);
    setenv("LOBBY_TEST_FD", std::to_string(inherited).c_str(), 1);
    home.Write("Lobby",
               "#!/bin/sh\n"
               "case $(readlink /proc/$$/fd/$LOBBY_TEST_FD) in socket:*) r=kept;; *) r=closed;; esac\n"
               "echo \"$r $#\" > \"$LOBBY_HOME/restarted.tmp\"\n"
               "mv \"$LOBBY_HOME/restarted.tmp\" \"$LOBBY_HOME/restarted\"\n");
    std::filesystem::permissions(home.File("Lobby"), std::filesystem::perms::owner_all);

    std::vector<int> exits;
    CLobbyApp::SetExitFunction([&](int code) { exits.push_back(code); });
    NetLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.SetRestartProgram(home.File("Lobby"));
    dlg.RestartLobby();
    EXPECT_FALSE(CLobbyApp::Instance().HoldsInstanceLock());
    ASSERT_TRUE(PumpUntil([&] { return home.Exists("restarted"); }));
    EXPECT_EQ(home.Read("restarted"), "closed 0\n");
    ASSERT_TRUE(PumpUntil([&] { return dlg.Count(WM_LOBBY_QUIT) == 1; }));
    EXPECT_EQ(exits, std::vector<int>{0});
    close(inherited);
    unsetenv("LOBBY_TEST_FD");
    dlg.OnDestroy();
}

// A restart whose program cannot be started ends nothing: the lobby stays as it was, holds its
// lock again and tells the player; the running program's own file is what it tried.
TEST_F(LobbyDlgNet, ARestartThatCannotStartTheLobbyTellsThePlayerAndStays) {
    const struct {
        const char* what;
        bool real;  // the real start of a program that is not there, else a starter that fails
    } cases[] = {{"no such program", true}, {"a start that fails", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> exits;
        CLobbyApp::SetExitFunction([&](int code) { exits.push_back(code); });
        ASSERT_TRUE(CLobbyApp::Instance().ReacquireInstanceLock());
        NetLobbyDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        MsgBoxRecorder boxes;
        boxes.forward = &dlg.MsgBoxes();
        dlg.SetMsgBoxTarget(&boxes);
        std::string started;
        if (c.real) {
            dlg.SetRestartProgram(home.File("Lobby"));
        } else {
            dlg.SetProgramStarter([&](const std::string& program) {
                started = program;
                return false;
            });
        }
        dlg.RestartLobby();
        if (!c.real) {
            // The running program's own file, which the program directory need not hold.
            EXPECT_EQ(started, std::filesystem::read_symlink("/proc/self/exe").string());
        }
        EXPECT_TRUE(CLobbyApp::Instance().HoldsInstanceLock());
        const std::string text = "切换帐号失败，请重新启动大厅";
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, text);
        EXPECT_EQ(boxes.boxes[0].face, 1);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::Ok);
        EXPECT_NE(LobbyTest::ShownBox(dlg, text), nullptr);
        // Nothing posted before a later message: no quit is on its way.
        Platform::PostMsg(&dlg, WM_LOBBY_FACE, 0, static_cast<LPARAM>(0));
        ASSERT_TRUE(PumpUntil([&] { return dlg.Count(WM_LOBBY_FACE) == 1; }));
        EXPECT_EQ(dlg.Count(WM_LOBBY_QUIT), 0);
        EXPECT_TRUE(exits.empty());
        dlg.OnDestroy();
        CLobbyApp::Instance().CloseInstanceLock();
    }
}

#ifdef LOBBY_PROGRAM
TEST_F(LobbyDlgNet, TheLobbyProgramConnectsTheAuthenticationServerAtStartUp) {
    // The program downloads its configuration first: the host hands out the same files.
    testdir::TempDir hostRoot;
    Testing::CHttpHost host{hostRoot.path()};
    ASSERT_TRUE(host.Start());
    const std::string base = host.Url("/");
    const std::string config = "[config]\r\ndownlink=" + base + "\r\nstandby=" + base +
                               "\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n";
    host.PutFile("/config.ini", config);
    host.PutFile("/svr.ini", home.Read("svr.ini"));
    host.PutFile("/gamelist.lua", "classnum = 0\n");
    host.PutFile("/Update/versioncombine.zip", "not read without the updater");
    host.PutFile("/shop.lua", "goodsnum = 0\n");
    host.PutFile("/task.lua", "tasknum = 0\n");
    home.Write("config.ini", config);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOBBY_HOME", QString::fromStdString(home.Path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.RuntimeFolder()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.remove("LOBBY_TEST_PROGRAM_DIR");
    QProcess lobby;
    lobby.setProcessEnvironment(env);
    lobby.start(LOBBY_PROGRAM, {});
    ASSERT_TRUE(lobby.waitForStarted(10000));
    EXPECT_TRUE(authPeer.WaitForConnections(1, std::chrono::seconds(60)));
    // The lobby holds the link: a request made on it would go out.
    EXPECT_FALSE(authPeer.WaitForPeerClosed(0, std::chrono::milliseconds(300)));
    // Its downloads are over and it has played nothing: it holds neither libcurl nor the audio
    // libraries.
    std::ifstream maps("/proc/" + std::to_string(lobby.processId()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.find("/libcurl"), std::string::npos);
    EXPECT_EQ(mapped.find("/libSDL2"), std::string::npos);
    lobby.terminate();
    EXPECT_TRUE(lobby.waitForFinished(30000));
    EXPECT_TRUE(authPeer.WaitForPeerClosed(0));
}
#endif

}  // namespace
