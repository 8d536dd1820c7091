// The protocol clients on a real link pool against a loopback peer. This thread stands for the
// user-interface thread, with a receiver in place of the main window; the send gate is closed,
// as at shutdown, so that an event of another thread is dropped at once instead of waiting for
// this thread, and only what a client hands on from this thread reaches the receiver.
#include <gtest/gtest.h>
#include <sched.h>

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/LinkPool.h"
#include "net/Pool.h"
#include "net/ProtocolClient.h"
#include "platform/WindowMessage.h"
#include "testing/TcpPeer.h"

namespace {

// This thread, and the threads it starts meanwhile, on the first processor it may use; the old
// set comes back at the end. On one processor the link layer's threads run where this thread is
// interrupted, often on the release of a lock that one of them waits for: inside a client's
// Close as often as anywhere else.
class OneProcessor {
  public:
    OneProcessor() {
        CPU_ZERO(&m_old);
        if (sched_getaffinity(0, sizeof(m_old), &m_old) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_old)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneProcessor() {
        if (m_pinned) sched_setaffinity(0, sizeof(m_old), &m_old);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool Pinned() const { return m_pinned; }

  private:
    cpu_set_t m_old;
    bool m_pinned = false;
};

// Records the link states handed to it, and whether the client it watches still had its link
// when each came (a window may call the client back from its handler).
class StateReceiver : public QObject, public Platform::IMsgReceiver {
  public:
    LRESULT OnMessage(UINT id, WPARAM /*wParam*/, LPARAM lParam) override {
        if (id == WM_LOBBY_LINKSTATE) {
            states.push_back(*reinterpret_cast<const LinkStateInfo*>(lParam));
            hadLink.push_back(watched != nullptr && watched->HasLink());
        }
        return 0;
    }
    std::vector<LinkStateInfo> states;
    std::vector<bool> hadLink;
    CProtocolClient* watched = nullptr;
};

class ProtocolClients : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Listen());
        registry.SetTarget(&receiver);
        Platform::CloseSendGate();
    }
    void TearDown() override {
        if (pool) pool->Stop();
        Platform::OpenSendGate();
    }
    // The link pool, whose threads start on the calling thread's processors; its reconnect
    // interval never passes, since its clock stands still.
    void StartPool() {
        pool = std::make_unique<CLinkPool>();
        ASSERT_TRUE(CreateLinkPool(pool.get()));
        pool->SetTickSource([] { return uint64_t{1000}; });
        pool->SetCallback(&registry, 15);
        ASSERT_TRUE(pool->Start(0, 0, 64));
    }
    // A client of the kind on a new link to the peer, with the link's retries after a loss,
    // once the peer has accepted the connection.
    std::shared_ptr<CProtocolClient> Connect(int kind, int roomId, int retries) {
        const int accepted = peer.Connections();
        ILink* link = pool->Connect("127.0.0.1", peer.Port(), 0);
        EXPECT_NE(link, nullptr);
        if (link == nullptr) return nullptr;
        link->SetRetries(retries);
        std::shared_ptr<CProtocolClient> client =
            registry.Enter(ConnectTask{kind, "127.0.0.1", peer.Port(), roomId}, link);
        EXPECT_TRUE(peer.WaitForConnections(accepted + 1));
        return client;
    }
    bool AllReleased() {
        return Testing::WaitUntil(
            [&] { return registry.ClientCount() == 0 && pool->LinkCount() == 0; });
    }

    Testing::CTcpPeer peer;
    StateReceiver receiver;
    CPool registry;
    std::unique_ptr<CLinkPool> pool;
};

// The peer ends each link while this side closes it over and over: the final OnClose of the
// dispatcher thread frees the link as soon as it returns, and no Close may still be on its way
// into that link then.
TEST_F(ProtocolClients, ClosingALinkThatThePeerEndsAtTheSameTimeNeverUsesItFreed) {
    constexpr int kRounds = 300;
    OneProcessor pinned;
    ASSERT_TRUE(pinned.Pinned());
    ASSERT_NO_FATAL_FAILURE(StartPool());
    for (int round = 0; round < kRounds; ++round) {
        const int room = round + 1;
        std::shared_ptr<CProtocolClient> client = Connect(kGameClient, room, 0);
        ASSERT_TRUE(client);
        // As the main window does once the room is left: the client goes with its link.
        registry.DetachGameClient(room);
        peer.Close(round);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client->HasLink() && std::chrono::steady_clock::now() < end) client->Close();
        ASSERT_FALSE(client->HasLink()) << "round " << round;
    }
    EXPECT_TRUE(AllReleased()) << registry.ClientCount() << " clients, " << pool->LinkCount()
                               << " links";
}

// A lobby link lost by its server waits for its reconnect; closing it then ends it inside the
// Close, on this thread. The end reaches the window before Close returns, with the client free
// to be called again, and the client lives through its Close although the registry held the
// last reference and lets go of it there.
TEST_F(ProtocolClients, ClosingALinkThatWaitsForItsReconnectEndsItInsideTheClose) {
    ASSERT_NO_FATAL_FAILURE(StartPool());
    std::shared_ptr<CProtocolClient> client = Connect(kLobbyClient, 0, 5);
    std::shared_ptr<CProtocolClient> later = Connect(kGameClient, 1, 0);
    ASSERT_TRUE(client && later);
    ASSERT_TRUE(Testing::WaitUntil([&] { return client->IsConnected() && later->IsConnected(); }));
    // Its reconnects are refused, however long this thread takes to get to the Close.
    peer.StopListening();
    peer.Close(0);
    ASSERT_TRUE(Testing::WaitUntil([&] { return !client->IsConnected(); }));
    // The dispatcher thread is telling of the loss; what it ends after comes when it is done.
    peer.Close(1);
    ASSERT_TRUE(Testing::WaitUntil([&] { return !later->HasLink(); }));
    ASSERT_TRUE(client->HasLink()) << "the link waits for its reconnect";
    registry.DetachGameClient(1);
    later.reset();
    const uint64_t id = client->Id();
    ASSERT_TRUE(registry.Forget(kLobbyClient, id));
    std::weak_ptr<CProtocolClient> watch = client;
    CProtocolClient* raw = client.get();
    receiver.watched = raw;
    client.reset();

    raw->Close();
    receiver.watched = nullptr;
    std::string seen;
    for (const LinkStateInfo& state : receiver.states) {
        seen += " (state " + std::to_string(state.state) + ", active " +
                std::to_string(state.active) + ", reconnect " + std::to_string(state.reconnect) +
                ", client " + std::to_string(state.client) + ")";
    }
    ASSERT_EQ(receiver.states.size(), 1u) << "told:" << seen << "; closed client " << id;
    const LinkStateInfo& end = receiver.states[0];
    EXPECT_EQ(end.state, 0);
    EXPECT_EQ(end.active, 1);
    EXPECT_EQ(end.reconnect, 0);
    EXPECT_EQ(end.client, id);
    EXPECT_FALSE(receiver.hadLink[0]);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(AllReleased());
}

}  // namespace
