// The connector thread on a real link pool against a loopback peer: it looks a task's host name
// up on its own thread before the connect, connects nowhere for a name that does not resolve,
// and connects nothing once a stop is asked during a look-up. The results go to a target that
// takes no messages (a link it cannot hand on is closed), so that nothing crosses through Qt's
// event queue, which the thread sanitizer does not see into; the window tests check the results.
#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/LinkPool.h"
#include "net/ConnectSvr.h"
#include "net/Pool.h"
#include "net/tests/HeldResolver.h"
#include "testing/PoolSeconds.h"
#include "testing/TcpPeer.h"
#include "testing/ThreadSwitches.h"

namespace {

using LobbyTest::HeldResolver;

class Connector : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Listen());
        ASSERT_TRUE(CreateLinkPool(&pool));
        pool.SetCallback(&registry, 15);
        ASSERT_TRUE(pool.Start(0, 0, 8));
    }
    void TearDown() override { pool.Stop(); }

    Testing::CTcpPeer peer;
    QObject target;
    CPool registry;
    CLinkPool pool;
};

TEST_F(Connector, LooksNamesUpOnItsThreadAndConnectsNowhereForUnknownOnes) {
    HeldResolver names({{"game.test", "127.0.0.1"}}, "");
    CConnectSvr connector(&pool, &target, names.Resolver());
    connector.Start();
    connector.AddConnect(kGameClient, "game.test", peer.Port(), 7);
    connector.AddConnect(kAuthClient, "nowhere.test", peer.Port(), 0);
    connector.AddConnect(kSignUpClient, "127.0.0.1", peer.Port(), 0);
    // The tasks run in order: the last one's connection comes after the others are done.
    ASSERT_TRUE(peer.WaitForConnections(2));
    connector.StopAndWait();
    EXPECT_EQ(peer.Connections(), 2) << "an unknown name connects nowhere";
    // Dotted addresses never reach the resolver, and no name is looked up on this thread.
    EXPECT_EQ(names.Asked(), (std::vector<std::string>{"game.test", "nowhere.test"}));
    EXPECT_FALSE(names.AskedOnThisThread());
    // Its diagnostics name it ("thread connector is running").
    EXPECT_EQ(connector.Name(), "connector");
}

TEST_F(Connector, AStopAskedDuringALookUpConnectsNothingMore) {
    HeldResolver names({{"slow.test", "127.0.0.1"}}, "slow.test");
    CConnectSvr connector(&pool, &target, names.Resolver());
    connector.Start();
    connector.AddConnect(kLobbyClient, "slow.test", peer.Port(), 0);
    connector.AddConnect(kSignUpClient, "127.0.0.1", peer.Port(), 0);
    const auto end = std::chrono::steady_clock::now() + HeldResolver::kBound;
    while (!names.Holding() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(names.Holding());
    connector.RequestStop();
    names.Release();
    connector.StopAndWait();
    EXPECT_TRUE(names.AnsweredInTime());
    EXPECT_EQ(peer.Connections(), 0);
}

// A connector without a task sleeps until one comes or its stop: it is not switched in while
// the seconds pass, a task given to it then is connected at once, and a stop ends it at once.
TEST_F(Connector, AnIdleConnectorSleepsUntilATaskComes) {
    Testing::CPoolSeconds seconds;
    HeldResolver names({}, "");
    const std::set<long> before = Testing::ThreadIds();
    CConnectSvr connector(&pool, &target, names.Resolver());
    connector.Start();
    const long id = Testing::NewThread(before);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(id); }));
    ASSERT_TRUE(seconds.WaitForCalls(1));
    const long asleep = Testing::Switches(id);
    ASSERT_TRUE(seconds.WaitForCalls(2));
    EXPECT_LE(Testing::Switches(id) - asleep, 1);
    connector.AddConnect(kGameClient, "127.0.0.1", peer.Port(), 7);
    ASSERT_TRUE(peer.WaitForConnections(1));
    const auto stopping = std::chrono::steady_clock::now();
    connector.Stop(20000);
    // A stop that waited for the thread's own time would take the whole bound.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::Switches(id) < 0; }));
}

}  // namespace
