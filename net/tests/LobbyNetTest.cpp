#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <future>
#include <set>

#include "net/LobbyNet.h"
#include "net/MsgSenders.h"
#include "net/tests/NetFixture.h"
#include "protocol/MsgIds.h"

namespace {

using NetTest::Bytes;
using NetTest::Call;
using NetTest::Encode;
using NetTest::Frame;
using NetTest::MessagesOf;
using NetTest::PumpFor;
using NetTest::PumpUntil;
using NetTest::Wire;
using std::chrono::milliseconds;

const std::string kNetworkBox = "notice 1 请检测网络是否异常！";

class LobbyNet : public NetTest::NetFixture {
  protected:
    // A port where nobody listens.
    static std::string Refusing() {
        return "127.0.0.1:" + std::to_string(Testing::FreeLoopbackPort());
    }
};

// Refused, or a host name the name server does not know: the same failed connect.
TEST_F(LobbyNet, AFailedConnectShowsTheNetworkBoxAndOnlyTheLobbyGivesTheLoginButtonBack) {
    const struct {
        const char* why;
        std::string host;  // of every server, each on a port where nobody listens
    } unreachable[] = {{"refused", "127.0.0.1"}, {"unknown name", "nowhere.test"}};
    for (const auto& u : unreachable) {
        SCOPED_TRACE(u.why);
        const auto adress = [&] {
            return u.host + ":" + std::to_string(Testing::FreeLoopbackPort());
        };
        struct Case {
            const char* name;
            std::function<void()> connect;
            std::vector<std::string> shown;
        } cases[] = {
            {"authentication", [this] { Net().ConnectAuthSvr(Svr()); }, {kNetworkBox}},
            {"lobby", [this] { Net().ConnectLobbySvr(Svr()); }, {kNetworkBox, "login button"}},
            {"sign-up", [this] { Net().ConnectSignUpSvr(Svr()); }, {kNetworkBox}},
            {"game",
             [&] { Net().ConnectGameSvr(kRoom, u.host, Testing::FreeLoopbackPort()); },
             {kNetworkBox}},
        };
        WriteSvr(adress(), "1", {adress()}, adress());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            harness->events.clear();
            c.connect();
            ASSERT_TRUE(PumpUntil([&] { return harness->Has(kNetworkBox); }));
            EXPECT_EQ(harness->Shown(), c.shown);
            EXPECT_TRUE(harness->Has("hide wait"));
            // The box comes after the wait window is hidden.
            EXPECT_EQ(harness->events.back(), c.shown.back());
        }
        EXPECT_EQ(Registry().ClientCount(), 0);
    }
    // Only the name went to the name server, once for each connect.
    EXPECT_EQ(names.Asked(), std::vector<std::string>(4, "nowhere.test"));
}

// Each server's host name is looked up by the connector, not on this thread; a dotted address
// needs no look-up.
TEST_F(LobbyNet, HostNamesAreLookedUpOnTheConnectorThread) {
    for (const char* name : {"auth.test", "lobby.test", "signup.test"}) {
        names.SetAnswer(name, "127.0.0.1");
    }
    const auto port = [](const Testing::CTcpPeer& peer) { return std::to_string(peer.Port()); };
    WriteSvr("auth.test:" + port(authPeer), "1", {"lobby.test:" + port(lobbyPeer)},
             "signup.test:" + port(signUpPeer));
    ASSERT_NE(UpAuth(), nullptr);
    ASSERT_NE(UpLobby(), nullptr);
    ASSERT_NE(UpSignUp(), nullptr);
    ASSERT_NE(UpGame(gamePeer), nullptr);
    EXPECT_EQ(names.Asked(), (std::vector<std::string>{"auth.test", "lobby.test", "signup.test"}));
    EXPECT_FALSE(names.AskedOnThisThread());
}

// A name server that is slow to answer holds up the connect, not the caller: the connect is
// queued at once, this thread's timers run meanwhile, and the link comes up once it answers.
TEST_F(LobbyNet, ASlowNameServerHoldsUpOnlyTheConnect) {
    names.SetAnswer("slow.test", "127.0.0.1");
    WriteSvr("slow.test:" + std::to_string(authPeer.Port()), "1", {Adress(lobbyPeer)},
             Adress(signUpPeer));
    Net().ConnectAuthSvr(Svr());
    ASSERT_TRUE(PumpUntil([&] { return names.Holding(); }, milliseconds(3000)))
        << "the caller waited for the name server";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 5; }));
    EXPECT_TRUE(names.Holding());
    EXPECT_EQ(authPeer.Connections(), 0);
    EXPECT_EQ(Registry().GetAuthClient(), nullptr);

    names.Release();
    ASSERT_TRUE(PumpUntil([&] {
        auto auth = Registry().GetAuthClient();
        return auth && auth->IsFlushed();
    }));
    EXPECT_TRUE(authPeer.WaitForConnections(1));
    EXPECT_TRUE(names.AnsweredInTime());
    EXPECT_TRUE(harness->Shown().empty());
}

TEST_F(LobbyNet, AddressesThatAreNotHostColonPortQueueNothingAndShowNothing) {
    for (const std::string bad : {"127.0.0.1", "127.0.0.1:1:2", ""}) {
        SCOPED_TRACE(bad);
        WriteSvr(bad, "1", {bad}, bad);
        Net().ConnectAuthSvr(Svr());
        Net().ConnectLobbySvr(Svr());
        Net().ConnectSignUpSvr(Svr());
    }
    // A good address after them: once its link is up, the connector has done all before it.
    WriteSvr(Adress(authPeer), "1", {Adress(lobbyPeer)}, Adress(signUpPeer));
    ASSERT_NE(UpAuth(), nullptr);
    EXPECT_TRUE(harness->Shown().empty());
    EXPECT_EQ(Registry().ClientCount(), 1);
}

TEST_F(LobbyNet, WithoutAPositiveLobbynumTheLoginStopsWithTheNetworkBox) {
    for (const char* lobbynum : {"", "0", "-1"}) {
        SCOPED_TRACE(lobbynum);
        WriteSvr(Adress(authPeer), lobbynum, {Adress(lobbyPeer)}, Adress(signUpPeer));
        harness->events.clear();
        Net().ConnectLobbySvr(Svr());
        EXPECT_EQ(harness->events,
                  (std::vector<std::string>{"hide wait", kNetworkBox, "login button"}));
    }
    // A lobbynum after them: its link is the lobby server's only connection.
    WriteSvr(Adress(authPeer), "1", {Adress(lobbyPeer)}, Adress(signUpPeer));
    ASSERT_NE(UpLobby(), nullptr);
    EXPECT_EQ(lobbyPeer.Connections(), 1);
}

TEST_F(LobbyNet, TheLobbyLoginGivesTheAuthenticationLinkUpAndItCanBeOpenedAgain) {
    auto first = UpAuth();
    ASSERT_TRUE(first);
    ASSERT_TRUE(authPeer.WaitForConnections(1));

    auto lobby = UpLobby();
    ASSERT_TRUE(lobby);
    EXPECT_TRUE(harness->Has("wait 正在加载数据"));
    ASSERT_TRUE(authPeer.WaitForPeerClosed(0));
    // Its close was this side's: the registry forgets it and nobody is told.
    ASSERT_TRUE(PumpUntil([&] { return Registry().GetAuthClient() == nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return Registry().ClientCount() == 1; })) << "freed after OnClose";
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});

    // A new login attempt: a new client on a new link carries the request.
    LoginReq login{};
    login.account = "again";
    harness->afterConnect = [&](const ConnectResult& result) {
        if (result.task.kind != kAuthClient) return;
        EXPECT_TRUE(SendAuthLogin(Registry().GetAuthClient().get(), login));
    };
    Net().ConnectAuthSvr(Svr());
    ASSERT_TRUE(authPeer.WaitForConnections(2));
    ASSERT_TRUE(PumpUntil([&] { return MessagesOf(authPeer, 1).size() == 1; }));
    EXPECT_EQ(MessagesOf(authPeer, 1)[0].body, Encode(WriteAuthLoginReq, login));
    EXPECT_NE(Registry().GetAuthClient(), first);
    EXPECT_TRUE(MessagesOf(authPeer, 0).empty());
}

TEST_F(LobbyNet, ServerLoginsAreDueWhenTheirLinksComeUp) {
    UpLobby();
    UpSignUp();
    UpGame(gamePeer);
    EXPECT_EQ(harness->Count("up 2,0"), 1);
    EXPECT_EQ(harness->Count("up 4,0"), 1);
    EXPECT_EQ(harness->Count("up 3,7"), 1);
    EXPECT_EQ(Registry().ClientCount(), 3);
    EXPECT_EQ(Registry().AreaId(), 3);
}

// A lost lobby or sign-up link: nothing is shown while its 5 reconnects run; after the last has
// failed, its box, and the registry forgets the client. The server closes the link, or breaks
// it with a frame of body length -1.
struct LostLink {
    int kind;
    const char* box;
    bool badFrame = false;
};

class LostServerLink : public LobbyNet, public ::testing::WithParamInterface<LostLink> {};

TEST_P(LostServerLink, ShowsNothingDuringItsRetriesAndItsBoxAfterTheLast) {
    const LostLink& p = GetParam();
    Testing::CTcpPeer& peer = p.kind == kLobbyClient ? lobbyPeer : signUpPeer;
    std::shared_ptr<CProtocolClient> client;
    if (p.kind == kLobbyClient) {
        client = UpLobby();
    } else {
        client = UpSignUp();
    }
    ASSERT_TRUE(client);
    harness->events.clear();
    peer.StopListening();
    if (p.badFrame) {
        // Body length -1, type 11001, no parameters.
        peer.Send(0, std::string("\xFF\xFF\xF9\x2A", 4) + std::string(16, '\0'));
    } else {
        peer.Close(0);
    }
    const std::string kind = std::to_string(p.kind);
    ASSERT_TRUE(PumpUntil([&] {
        return !harness->states.empty() && harness->states.back() == kind + " down again";
    }));
    Advance(0);  // the reconnect is queued once the loss has been told
    for (int attempt = 1; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        Advance(15);
        EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
        EXPECT_TRUE(client->HasLink());
    }
    Advance(14);
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{})
        << "the last attempt is an interval away";
    ticks += 1;
    ASSERT_TRUE(PumpUntil([&] { return harness->Has(p.box); }));
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{p.box});
    EXPECT_EQ(harness->states.back(), kind + " down");
    EXPECT_EQ(p.kind == kLobbyClient
                  ? std::shared_ptr<CProtocolClient>(Registry().GetLobbyClient())
                  : std::shared_ptr<CProtocolClient>(Registry().GetSignUpClient()),
              nullptr);
    EXPECT_FALSE(client->HasLink());
    EXPECT_EQ(harness->Count("up " + kind + ",0"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    LobbyNet, LostServerLink,
    ::testing::Values(LostLink{kLobbyClient, "notice 0 失去连接，请检测您的网络"},
                      LostLink{kSignUpClient, "notice 0 与报名服务失去连接\n请检测您的网络！"},
                      LostLink{kLobbyClient, "notice 0 失去连接，请检测您的网络", true},
                      LostLink{kSignUpClient, "notice 0 与报名服务失去连接\n请检测您的网络！",
                               true}));

// A lobby or sign-up server that closes the link right after accepting it, before the main
// window has taken the link: the link is made again on its retries, as any lost one, and nothing
// is shown. The close comes after the connector's look at its connect, or before it.
struct EarlyClose {
    int kind;
    bool beforeTheLook;
};

class EarlyClosedServerLink : public LobbyNet, public ::testing::WithParamInterface<EarlyClose> {};

TEST_P(EarlyClosedServerLink, IsMadeAgainOnItsRetries) {
    const EarlyClose& p = GetParam();
    Testing::CTcpPeer& peer = p.kind == kLobbyClient ? lobbyPeer : signUpPeer;
    const auto client = [&]() -> std::shared_ptr<CProtocolClient> {
        if (p.kind == kLobbyClient) return Registry().GetLobbyClient();
        return Registry().GetSignUpClient();
    };
    peer.SetCloseOnAccept(true);
    (p.beforeTheLook ? holdDial : holdLook) = true;
    if (p.kind == kLobbyClient) {
        Net().ConnectLobbySvr(Svr());
    } else {
        Net().ConnectSignUpSvr(Svr());
    }
    // This thread handles no event meanwhile: the connect's result waits for it until the
    // close has reached the link pool.
    ASSERT_TRUE(Testing::WaitUntil([&] { return ended > 0; }));
    ASSERT_TRUE(peer.WaitForConnections(1));
    peer.SetCloseOnAccept(false);
    ASSERT_TRUE(PumpUntil([&] { return client() != nullptr || !harness->Shown().empty(); }));
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
    ASSERT_NE(client(), nullptr);
    const std::string up = "up " + std::to_string(p.kind) + ",0";
    Advance(0);
    Advance(15);
    ASSERT_TRUE(PumpUntil([&] { return harness->Has(up) || !harness->Shown().empty(); }));
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
    EXPECT_EQ(harness->Count(up), 1);
    EXPECT_TRUE(peer.WaitForConnections(2));
    EXPECT_TRUE(client()->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(LobbyNet, EarlyClosedServerLink,
                         ::testing::Values(EarlyClose{kLobbyClient, false},
                                           EarlyClose{kLobbyClient, true},
                                           EarlyClose{kSignUpClient, false},
                                           EarlyClose{kSignUpClient, true}));

TEST_F(LobbyNet, ALostLobbyLinkThatComesBackLogsInAgainOnTheSameClient) {
    auto lobby = UpLobby();
    ASSERT_TRUE(lobby);
    lobbyPeer.Close(0);
    ASSERT_TRUE(PumpUntil([&] { return harness->states.back() == "2 down again"; }));
    Advance(0);
    Advance(15);
    ASSERT_TRUE(PumpUntil([&] { return harness->Count("up 2,0") == 2; }));
    EXPECT_EQ(Registry().GetLobbyClient(), lobby);
    EXPECT_TRUE(lobbyPeer.WaitForConnections(2));
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
}

TEST_F(LobbyNet, AGameLinkLostByItsServerShowsTheRoomsBoxAndClosesTheRoom) {
    struct Case {
        int matchRoom;
        const char* box;
    } cases[] = {
        {-1, "notice 0 与游戏服务失去连接,\n请检测您的网络！"},
        {kRoom, "notice 0 与比赛服务失去连接,\n请检测您的网络！"},
    };
    int connection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        harness->matchRoom = c.matchRoom;
        harness->events.clear();
        ASSERT_TRUE(UpGame(gamePeer));
        gamePeer.Close(connection++);
        ASSERT_TRUE(PumpUntil([&] { return harness->Has("leave 7"); }));
        EXPECT_EQ(harness->Shown(), (std::vector<std::string>{c.box, "leave 7"}));
        EXPECT_EQ(Registry().GetGameClient(kRoom), nullptr);
    }
}

TEST_F(LobbyNet, ClosingARoomsGameLinkShowsNothing) {
    auto game = UpGame(gamePeer);
    ASSERT_TRUE(game);
    harness->events.clear();
    Registry().CloseGameClient(kRoom);
    EXPECT_EQ(Registry().GetGameClient(kRoom), nullptr);
    ASSERT_TRUE(gamePeer.WaitForPeerClosed(0));
    ASSERT_TRUE(PumpUntil([&] { return harness->states.back() == "3 down active"; }));
    ASSERT_TRUE(PumpUntil([&] { return Registry().ClientCount() == 0; }));
    // The room entered again: what the close brings comes before the new link is up.
    ASSERT_NE(UpGame(gamePeer), nullptr);
    EXPECT_EQ(harness->events,
              (std::vector<std::string>{"wait 正在加载数据", "up 3," + std::to_string(kRoom)}));
}

TEST_F(LobbyNet, AReEnteredRoomSurvivesTheOldLinksClose) {
    Testing::CTcpPeer second;
    ASSERT_TRUE(second.Listen());
    auto old = UpGame(gamePeer);
    ASSERT_TRUE(old);
    harness->events.clear();
    // Leave and enter again at once: the old link's close may come before or after the new
    // link is up.
    Registry().CloseGameClient(kRoom);
    auto fresh = UpGame(second);
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(PumpUntil([&] { return Registry().ClientCount() == 1; }));
    // The old link's close is told.
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(harness->states.begin(), harness->states.end(), "3 down active") == 1;
    }));
    EXPECT_EQ(Registry().GetGameClient(kRoom), fresh);
    EXPECT_TRUE(fresh->IsConnected());
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
    EXPECT_FALSE(second.PeerClosed(0));
}

TEST_F(LobbyNet, AReplacedGameClientHasItsLinkClosedAndIsFreedAfterItsClose) {
    Testing::CTcpPeer second;
    ASSERT_TRUE(second.Listen());
    auto old = UpGame(gamePeer);
    ASSERT_TRUE(old);
    harness->events.clear();
    // The room's server again (a reconnection), while the old client is still entered.
    auto fresh = UpGame(second, kRoom, true);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    ASSERT_TRUE(gamePeer.WaitForPeerClosed(0));
    ASSERT_TRUE(PumpUntil([&] { return Registry().ClientCount() == 1; }));
    EXPECT_FALSE(old->HasLink());
    EXPECT_EQ(Registry().GetGameClient(kRoom), fresh);
    EXPECT_TRUE(fresh->IsConnected());
    EXPECT_EQ(harness->Shown(), std::vector<std::string>{});
    // Its messages no longer count: only the new server's reach the handler.
    old.reset();
    second.Send(0, Frame(MSGTABLESTATUS, Wire().i32(kRoom).i32(1).i32(2).bytes()));
    ASSERT_TRUE(PumpUntil([&] { return harness->handler.calls.size() == 1; }));
    EXPECT_EQ(harness->handler.calls[0].name, "TABLESTATUS");
}

TEST_F(LobbyNet, ReceivedMessagesReachTheDispatcherWithTheirClientsKindAndRoom) {
    auto lobby = UpLobby();
    auto game = UpGame(gamePeer);
    auto auth = UpAuth();
    ASSERT_TRUE(lobby && game && auth);

    const Bytes result = Encode(WriteResultInfo, ResultInfo{11001, 0, 0, 0, 0, "ok"});
    ChatInfo chat{};
    chat.text = "房间里";
    AuthLoginResult login{};
    login.userNumber = 1001;
    // A lobby-login result from a game server does not count.
    gamePeer.Send(0, Frame(MSGRESULT, result, 5, 6, 7, 8));
    gamePeer.Send(0, Frame(MSGCHAT, Encode(WriteChatInfo, chat)));
    lobbyPeer.Send(0, Frame(MSGRESULT, result));
    authPeer.Send(0, Frame(MSGAUTHLOGINRE, Encode(WriteAuthLoginResult, login)));
    // The game server's chat follows its result on the same link: once the chat and the other
    // two are in, the result has been handled too.
    const std::multiset<std::string> want{"CHAT 7", "RESULT 0", "AUTHLOGINRE 0"};
    std::multiset<std::string> got;
    ASSERT_TRUE(PumpUntil([&] {
        got.clear();
        for (const Call& call : harness->handler.calls) {
            got.insert(call.name + " " + std::to_string(call.room));
        }
        return std::includes(got.begin(), got.end(), want.begin(), want.end());
    }));
    EXPECT_EQ(got, want);
}

TEST_F(LobbyNet, ShutdownWhileTheDispatcherIsBlockedInASendEnds) {
    auto lobby = UpLobby();
    ASSERT_TRUE(lobby);
    // This thread stops handling events: the dispatcher blocks in its send of the message.
    lobbyPeer.Send(0, Frame(MSGSYSSYNC, Wire().i32(1).bytes()));
    ASSERT_TRUE(Testing::WaitUntil([] { return Platform::PendingSendCount() == 1; }));
    Platform::CloseSendGate();
    auto stopped = std::async(std::launch::async, [&] { Net().Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    stopped.wait();
    Platform::OpenSendGate();
    EXPECT_EQ(Platform::PendingSendCount(), 0);
    EXPECT_TRUE(harness->handler.calls.empty());
    EXPECT_TRUE(lobbyPeer.WaitForPeerClosed(0));
}

TEST_F(LobbyNet, NoListeningSocketWhateverConfigSays) {
    const uint16_t port = Testing::FreeLoopbackPort();
    home.Write("listen.ini", "[config]\r\nport=" + std::to_string(port) +
                                 "\r\nclientcnt=10\r\nconnectcnt=20\r\nareaid=9\r\n");
    NetTest::NetHarness other;
    ASSERT_TRUE(other.net.InitNet(home.File("listen.ini")));
    EXPECT_EQ(other.net.Registry()->AreaId(), 9);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST_F(LobbyNet, WithoutAStartedPoolEveryConnectDoesNothing) {
    // InitNet never ran: no registry, no pool.
    NetTest::NetHarness bare;
    bare.net.ConnectAuthSvr(Svr());
    bare.net.ConnectLobbySvr(Svr());
    bare.net.ConnectSignUpSvr(Svr());
    bare.net.ConnectGameSvr(kRoom, "127.0.0.1", gamePeer.Port());
    PumpFor(milliseconds(200));
    EXPECT_FALSE(bare.net.HasNetwork());
    EXPECT_EQ(authPeer.Connections() + lobbyPeer.Connections() + gamePeer.Connections(), 0);
}

}  // namespace
