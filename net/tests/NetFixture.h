// A real CLobbyNet in a harness, against four scripted servers on loopback (authentication,
// lobby, sign-up, one game server), with the link pool's clock and the name server in the
// test's hand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/tests/HeldResolver.h"
#include "net/tests/NetSupport.h"
#include "testing/ProgramDir.h"
#include "testing/TcpPeer.h"
#include "util/Random.h"

namespace NetTest {

class NetFixture : public ::testing::Test {
  protected:
    static constexpr int kRoom = 7;

    void SetUp() override {
        for (Testing::CTcpPeer* peer : {&authPeer, &lobbyPeer, &signUpPeer, &gamePeer}) {
            ASSERT_TRUE(peer->Listen());
        }
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n");
        WriteSvr(Adress(authPeer), "1", {Adress(lobbyPeer)}, Adress(signUpPeer));
        NetOptions options;
        options.ticks = [this] {
            std::lock_guard lock(tickMutex);
            ++tickReads[std::this_thread::get_id()];
            return ticks.load();
        };
        options.reconnectPollMs = 5;
        options.linkHooks.ended = [this] { ++ended; };
        // Held until the end of the connection just made has reached the pool: before the
        // connecting thread has looked at the connect, or after it.
        options.linkHooks.dialed = [this] {
            if (holdDial.exchange(false)) {
                EXPECT_TRUE(Testing::WaitUntil([&] { return ended > 0; }));
            }
        };
        options.linkHooks.looked = [this] {
            if (holdLook.exchange(false)) {
                EXPECT_TRUE(Testing::WaitUntil([&] { return ended > 0; }));
            }
        };
        options.random = &random;
        options.resolve = names.Resolver();
        harness = std::make_unique<NetHarness>(options);
        ASSERT_TRUE(harness->net.InitNet(home.File("config.ini")));
    }
    void TearDown() override { harness.reset(); }

    static std::string Adress(const Testing::CTcpPeer& peer) {
        return "127.0.0.1:" + std::to_string(peer.Port());
    }
    void WriteSvr(const std::string& auth, const std::string& lobbynum,
                  const std::vector<std::string>& lobbies, const std::string& signUp) {
        std::string ini = "[authsvr]\r\nadress=" + auth + "\r\n[lobbysvr]\r\n";
        if (!lobbynum.empty()) ini += "lobbynum=" + lobbynum + "\r\n";
        for (size_t i = 0; i < lobbies.size(); ++i) {
            ini += "adress" + std::to_string(i) + "=" + lobbies[i] + "\r\n";
        }
        ini += "[signupsvr]\r\nadress=" + signUp + "\r\n";
        home.Write("svr.ini", ini);
    }
    std::string Svr() const { return home.File("svr.ini"); }
    CLobbyNet& Net() { return harness->net; }
    CPool& Registry() { return *harness->net.Registry(); }

    // Each server's client, connected and known to be up on this thread, and its connection
    // known to its server (which may accept it after the lobby's side is up: the peer's Send and
    // Close only reach connections it has accepted).
    std::shared_ptr<CAuthClient> UpAuth() {
        const int connections = authPeer.Connections();
        Net().ConnectAuthSvr(Svr());
        EXPECT_TRUE(PumpUntil([&] {
            auto auth = Registry().GetAuthClient();
            return auth && auth->IsFlushed();
        }));
        EXPECT_TRUE(authPeer.WaitForConnections(connections + 1));
        return Registry().GetAuthClient();
    }
    std::shared_ptr<CLobbyClient> UpLobby() {
        const int ups = harness->Count("up 2,0");
        const int connections = lobbyPeer.Connections();
        Net().ConnectLobbySvr(Svr());
        EXPECT_TRUE(PumpUntil([&] { return harness->Count("up 2,0") > ups; }));
        EXPECT_TRUE(lobbyPeer.WaitForConnections(connections + 1));
        return Registry().GetLobbyClient();
    }
    std::shared_ptr<CSignUpClient> UpSignUp() {
        const int ups = harness->Count("up 4,0");
        const int connections = signUpPeer.Connections();
        Net().ConnectSignUpSvr(Svr());
        EXPECT_TRUE(PumpUntil([&] { return harness->Count("up 4,0") > ups; }));
        EXPECT_TRUE(signUpPeer.WaitForConnections(connections + 1));
        return Registry().GetSignUpClient();
    }
    std::shared_ptr<CGameClient> UpGame(Testing::CTcpPeer& peer, int room = kRoom,
                                        bool again = false) {
        const std::string up = "up 3," + std::to_string(room);
        const int ups = harness->Count(up);
        const int connections = peer.Connections();
        Net().ConnectGameSvr(room, "127.0.0.1", peer.Port(), again);
        EXPECT_TRUE(PumpUntil([&] { return harness->Count(up) > ups; }));
        EXPECT_TRUE(peer.WaitForConnections(connections + 1));
        return Registry().GetGameClient(room);
    }
    // Moves the link pool's clock on by seconds and waits until each of its threads has read
    // the clock twice since: the reconnect thread's pass that the first read started is over,
    // and a dispatcher that was telling of a lost link has queued its reconnect (Advance(0)).
    void Advance(int seconds) {
        // Both readers of the clock (the dispatcher and the reconnect thread) have read it.
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard lock(tickMutex);
            size_t others = tickReads.size();
            if (tickReads.count(std::this_thread::get_id()) != 0) --others;
            return others >= 2;
        }));
        std::map<std::thread::id, uint64_t> before;
        {
            std::lock_guard lock(tickMutex);
            before = tickReads;
        }
        before.erase(std::this_thread::get_id());
        ticks += static_cast<uint64_t>(seconds);
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard lock(tickMutex);
            for (const auto& [thread, reads] : before) {
                if (tickReads[thread] < reads + 2) return false;
            }
            return true;
        }));
    }

    LobbyTest::ProgramDir home;
    Testing::CTcpPeer authPeer, lobbyPeer, signUpPeer, gamePeer;
    std::atomic<uint64_t> ticks{1000};
    // Ends of connections that the pool took in before their links were in an owner's hand.
    std::atomic<int> ended{0};
    // The next connect's thread waits until a connection has ended: after the connect, or after
    // its look at the connect.
    std::atomic<bool> holdDial{false};
    std::atomic<bool> holdLook{false};
    std::mutex tickMutex;
    std::map<std::thread::id, uint64_t> tickReads;  // who read the clock, how often
    Utility::CRandom random{1};
    // The servers' host names; "slow.test" answers when the test releases it.
    LobbyTest::HeldResolver names{{}, "slow.test"};
    std::unique_ptr<NetHarness> harness;
};

}  // namespace NetTest
