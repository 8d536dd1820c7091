#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/ConnectPool.h"
#include "base/Dispatcher.h"
#include "testing/TcpPeer.h"

namespace {

using namespace std::chrono_literals;
using Testing::CTcpPeer;
using Testing::WaitUntil;

// Records what happens on one connection; by default consumes everything it is offered.
class Recorder : public Base::IConnectCallback {
  public:
    void OnConnect() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back("connect");
    }
    void OnClose(bool active) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(active ? "close-active" : "close-passive");
        ++m_closes;
    }
    int OnRecv(const char* data, int len) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_offered.emplace_back(data, static_cast<std::size_t>(len));
        if (m_events.empty() || m_events.back() != "data") m_events.push_back("data");
        const int take = m_needAtLeast > 0 && len < m_needAtLeast ? 0 : len;
        m_data.append(data, static_cast<std::size_t>(take));
        return take;
    }

    // OnRecv consumes nothing until at least n bytes are offered; 0 or less: always everything;
    // above 20480: never.
    void NeedAtLeast(int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_needAtLeast = n;
    }
    std::string Data() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> Offered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_offered;
    }
    int Closes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closes;
    }
    bool Connected() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_events.empty();
    }

  private:
    std::mutex m_mutex;
    std::string m_data;
    std::vector<std::string> m_events;
    std::vector<std::string> m_offered;
    int m_closes = 0;
    int m_needAtLeast = 0;
};

class PoolRecorder : public Base::IConnectPoolCallback {
  public:
    void OnAccept(Base::IConnect* connection) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepted.push_back(connection);
        if (m_attach) {
            auto recorder = std::make_unique<Recorder>();
            connection->SetCallback(recorder.get());
            m_recorders.push_back(std::move(recorder));
        }
    }
    void OnClose(Base::IConnect*, bool active) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closes.push_back(active);
    }
    void OnTimer() override { ++timers; }

    // Attach a Recorder to every accepted connection.
    void AttachRecorders() { m_attach = true; }
    int Accepted() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_accepted.size());
    }
    int Closes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_closes.size());
    }
    Recorder* AcceptedRecorder(std::size_t i) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return i < m_recorders.size() ? m_recorders[i].get() : nullptr;
    }

    std::atomic<int> timers{0};

  private:
    std::mutex m_mutex;
    std::vector<Base::IConnect*> m_accepted;
    std::vector<bool> m_closes;
    std::vector<std::unique_ptr<Recorder>> m_recorders;
    bool m_attach = false;
};

class ConnectPool : public ::testing::Test {
  protected:
    void SetUp() override {
        m_pool.reset(Base::CreateConnectPool());
        ASSERT_NE(m_pool, nullptr);
        m_pool->SetCallback(&m_callback);
        m_pool->SetListenAddress("127.0.0.1");
        ASSERT_TRUE(m_peer.Listen());
    }
    void TearDown() override {
        m_pool->Stop();
        m_pool.reset();
    }

    // An outgoing connection to the peer with a Recorder attached and its OnConnect seen.
    Base::IConnect* ConnectAttached(Recorder& recorder) {
        Base::IConnect* connection = m_pool->Connect("127.0.0.1", m_peer.Port());
        if (connection == nullptr) return nullptr;
        connection->SetCallback(&recorder);
        if (!WaitUntil([&] { return recorder.Connected(); })) return nullptr;
        return connection;
    }

    CTcpPeer m_peer;
    PoolRecorder m_callback;
    std::unique_ptr<Base::IConnectPool> m_pool;
};

TEST_F(ConnectPool, LifecycleStartStopConnect) {
    std::unique_ptr<Base::IConnectPool> bare(Base::CreateConnectPool());
    EXPECT_FALSE(bare->Start(0, 1, 1)) << "no callback yet";
    EXPECT_EQ(bare->Connect("127.0.0.1", m_peer.Port()), nullptr) << "not started";

    EXPECT_FALSE(m_pool->Start(70000, 1, 1)) << "listening port out of range";
    ASSERT_TRUE(m_pool->Start(0, 10, 5));
    EXPECT_FALSE(m_pool->Start(0, 10, 5)) << "second Start";
    EXPECT_NE(m_pool->Connect("127.0.0.1", m_peer.Port()), nullptr);
    m_pool->Stop();
    EXPECT_EQ(m_pool->Connect("127.0.0.1", m_peer.Port()), nullptr) << "after Stop";
    ASSERT_TRUE(m_pool->Start(0, 10, 5)) << "again after Stop";
    EXPECT_NE(m_pool->Connect("127.0.0.1", m_peer.Port()), nullptr);
}

TEST_F(ConnectPool, ConnectRefusesBadTargets) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    const struct {
        const char* ip;
        int port;
    } cases[] = {
        {nullptr, m_peer.Port()},
        {"127.0.0.1", 0},
        {"127.0.0.1", 65536 + m_peer.Port()},  // not cut to its low 16 bits
        {"127.0.0.1", -1},
        {"localhost", m_peer.Port()},                // no name resolution
        {"127.0.0.1", Testing::FreeLoopbackPort()},  // nobody listens
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_pool->Connect(c.ip, c.port), nullptr)
            << (c.ip ? c.ip : "null") << ":" << c.port;
    }
    EXPECT_EQ(m_peer.Connections(), 0);
}

TEST_F(ConnectPool, OutgoingLimitFreesAfterClose) {
    ASSERT_TRUE(m_pool->Start(0, 10, 5));
    Recorder recorders[5];
    Base::IConnect* connections[5];
    for (int i = 0; i < 5; ++i) {
        connections[i] = ConnectAttached(recorders[i]);
        ASSERT_NE(connections[i], nullptr) << i;
    }
    EXPECT_EQ(m_pool->Connect("127.0.0.1", m_peer.Port()), nullptr) << "sixth";
    connections[2]->Close();
    ASSERT_TRUE(WaitUntil([&] { return recorders[2].Closes() == 1; }));
    Base::IConnect* again = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        again = m_pool->Connect("127.0.0.1", m_peer.Port());
        return again != nullptr;
    }));
    EXPECT_EQ(m_pool->Connect("127.0.0.1", m_peer.Port()), nullptr);
}

TEST_F(ConnectPool, BannedAddressClosedBeforeAcceptUntilUnbanned) {
    const uint16_t port = Testing::FreeLoopbackPort();
    ASSERT_TRUE(m_pool->Start(port, 1, 0));
    m_pool->AddBannedIP("127.0.0.1");
    CTcpPeer client;
    const int first = client.Connect(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(client.WaitForPeerClosed(first));
    ASSERT_TRUE(WaitUntil([&] { return m_callback.Closes() == 1; }));
    EXPECT_EQ(m_callback.Accepted(), 0);

    m_pool->RemoveBannedIP(nullptr);
    // The one accept object has been armed again for the next peer.
    const int second = client.Connect(port);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_callback.Accepted() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(client.PeerClosed(second));
}

TEST_F(ConnectPool, AcceptedConnectionEchoesThroughCallback) {
    const uint16_t port = Testing::FreeLoopbackPort();
    m_callback.AttachRecorders();
    ASSERT_TRUE(m_pool->Start(port, 2, 0));
    CTcpPeer client;
    const int index = client.Connect(port);
    ASSERT_GE(index, 0);
    client.Send(index, "ping");
    ASSERT_TRUE(WaitUntil([&] {
        Recorder* r = m_callback.AcceptedRecorder(0);
        return r != nullptr && r->Data() == "ping";
    }));
    client.Close(index);
    Recorder* recorder = m_callback.AcceptedRecorder(0);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Closes() == 1; }));
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"connect", "data", "close-passive"}));
    EXPECT_EQ(m_callback.Closes(), 0) << "told to the connection's callback only";
}

TEST_F(ConnectPool, LargeSendArrivesWholeAndInOrder) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    Base::IConnect* connection = ConnectAttached(recorder);
    ASSERT_NE(connection, nullptr);
    std::string payload(50000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_TRUE(connection->Send(payload.data(), static_cast<int>(payload.size())));
    std::string second(3000, 'z');  // queued behind the first
    ASSERT_TRUE(connection->Send(second.data(), static_cast<int>(second.size())));
    ASSERT_TRUE(m_peer.WaitForReceived(0, payload.size() + second.size()));
    EXPECT_TRUE(m_peer.Received(0) == payload + second);
}

// Both ends in the pool, the accepted one echoing from its callback what it is offered: messages
// of the socket buffer's size and larger go out in several writes and come in in several reads,
// several in flight, and come back whole and in order.
TEST(ConnectPoolEcho, MessagesBeyondTheSocketBufferComeBackWholeAndInOrder) {
    class Echo : public Base::IConnectCallback {
      public:
        explicit Echo(Base::IConnect* connection) : m_connection(connection) {}
        void OnConnect() override {}
        void OnClose(bool) override {}
        int OnRecv(const char* data, int len) override {
            return m_connection->Send(data, len) ? len : 0;
        }

      private:
        Base::IConnect* m_connection;
    };
    class Echoes : public PoolRecorder {
      public:
        void OnAccept(Base::IConnect* connection) override {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_echoes.push_back(std::make_unique<Echo>(connection));
            connection->SetCallback(m_echoes.back().get());
        }

      private:
        std::mutex m_mutex;
        std::vector<std::unique_ptr<Echo>> m_echoes;
    };
    struct Case {
        int socketBuffer;
        int message;
        int messages;
    };
    for (const Case c : {Case{4096, 4096, 150}, Case{4096, 10000, 80}, Case{65536, 4096, 150},
                         Case{65536, 100000, 16}}) {
        SCOPED_TRACE("buffers " + std::to_string(c.socketBuffer) + ", messages " +
                     std::to_string(c.message));
        Echoes callback;
        std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
        ASSERT_NE(pool, nullptr);
        pool->SetCallback(&callback);
        pool->SetListenAddress("127.0.0.1");
        pool->SetSocketBuffers(c.socketBuffer);
        const uint16_t port = Testing::FreeLoopbackPort();
        ASSERT_TRUE(pool->Start(port, 1, 1));
        Recorder recorder;
        Base::IConnect* connection = pool->Connect("127.0.0.1", port);
        ASSERT_NE(connection, nullptr);
        connection->SetCallback(&recorder);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));
        constexpr int kInFlight = 3;
        std::string sent;
        for (int m = 0; m < c.messages; ++m) {
            std::string message(static_cast<std::size_t>(c.message), '\0');
            for (int i = 0; i < c.message; ++i)
                message[i] = static_cast<char>(m * 13 + i + i / 251);
            const std::size_t back = sent.size() >= kInFlight * message.size()
                                         ? sent.size() - (kInFlight - 1) * message.size()
                                         : 0;
            ASSERT_TRUE(WaitUntil([&] { return recorder.Data().size() >= back; }))
                << recorder.Data().size() << " of " << back << " back";
            ASSERT_TRUE(connection->Send(message.data(), c.message));
            sent += message;
        }
        ASSERT_TRUE(WaitUntil([&] { return recorder.Data().size() >= sent.size(); }))
            << recorder.Data().size() << " of " << sent.size() << " back";
        EXPECT_TRUE(recorder.Data() == sent) << "the echo came back changed";
        pool->Stop();  // before the recorder and the echoes go
    }
}

// A stream of many reads reaches the callback whole and in order.
TEST_F(ConnectPool, AStreamOfManyReadsArrivesWholeAndInOrder) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    ASSERT_NE(ConnectAttached(recorder), nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    std::string payload;
    for (int chunk = 0; chunk < 400; ++chunk) {
        std::string part(2500, '\0');
        for (std::size_t i = 0; i < part.size(); ++i)
            part[i] = static_cast<char>(chunk * 31 + i * 7 + i / 253);
        payload += part;
        m_peer.Send(0, part);
        // Spread over many reads, not one kernel buffer's worth.
        std::this_thread::sleep_for(100us);
    }
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data().size() >= payload.size(); }))
        << recorder.Data().size() << " of " << payload.size();
    EXPECT_TRUE(recorder.Data() == payload) << "the stream arrived changed";
}

TEST_F(ConnectPool, EarlyDataFollowsConnectNoticeInOrder) {
    std::string greeting(3000, '\0');
    for (std::size_t i = 0; i < greeting.size(); ++i) greeting[i] = static_cast<char>('a' + i % 26);
    m_peer.SetGreeting(greeting);
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* connection = m_pool->Connect("127.0.0.1", m_peer.Port());
    ASSERT_NE(connection, nullptr);
    // The greeting arrives with no callback attached.
    auto* waiting = static_cast<Base::CConnect*>(connection);
    ASSERT_TRUE(WaitUntil(
        [&] { return waiting->EarlyBytesForTest() == static_cast<int>(greeting.size()); }));
    Recorder recorder;
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data().size() == greeting.size(); }));
    EXPECT_EQ(recorder.Data(), greeting);
    const auto events = recorder.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "connect");
    EXPECT_EQ(events[1], "data");
}

TEST_F(ConnectPool, UnconsumedBytesAreOfferedAgainExtended) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    recorder.NeedAtLeast(6);
    ASSERT_NE(ConnectAttached(recorder), nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Send(0, "abc");
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Offered().empty(); }));
    m_peer.Send(0, "def");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data() == "abcdef"; }));
    const auto offered = recorder.Offered();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "abc");
    EXPECT_EQ(offered[1], "abcdef");
}

TEST_F(ConnectPool, OneCloseNoticeActiveOrPassive) {
    // The double close is made in a callback: the pool may release the connection right after
    // its close notice, so a pointer held by the test thread would not stay valid.
    class CloseTwiceOnData : public Recorder {
      public:
        std::atomic<Base::IConnect*> connection{nullptr};
        int OnRecv(const char* data, int len) override {
            if (Base::IConnect* c = connection.exchange(nullptr)) {
                c->Send("bye", 3);
                c->Close();
                c->Close();
            }
            return Recorder::OnRecv(data, len);
        }
    } activeSide;
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* active = ConnectAttached(activeSide);
    ASSERT_NE(active, nullptr);
    activeSide.connection = active;
    Recorder passiveSide;
    ASSERT_NE(ConnectAttached(passiveSide), nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(2));

    m_peer.Send(0, "go");
    m_peer.Close(1);
    ASSERT_TRUE(WaitUntil([&] { return activeSide.Closes() == 1 && passiveSide.Closes() == 1; }));
    EXPECT_TRUE(m_peer.WaitForPeerClosed(0));
    EXPECT_EQ(m_peer.Received(0), "bye") << "bytes queued before Close still go out";
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(activeSide.Events().back(), "close-active");
    EXPECT_EQ(passiveSide.Events().back(), "close-passive");
    EXPECT_EQ(activeSide.Closes(), 1);
    EXPECT_EQ(passiveSide.Closes(), 1);
    EXPECT_EQ(m_callback.Closes(), 0);
}

// Holds the next send step of one connection: the action runs on the thread that decided the
// step, with the connection's lock left, before the step goes to the I/O thread. One at a time.
class LaunchPause {
  public:
    LaunchPause(Base::IConnect* connection, std::function<void()> action) {
        s_action = std::move(action);
        s_target = static_cast<Base::CConnect*>(connection);
        Base::CConnect::SetLaunchPauseForTest(&Run);
    }
    ~LaunchPause() {
        Base::CConnect::SetLaunchPauseForTest(nullptr);
        s_target = nullptr;
    }
    LaunchPause(const LaunchPause&) = delete;
    LaunchPause& operator=(const LaunchPause&) = delete;
    bool Ran() const { return s_ran.load(); }

  private:
    static void Run(Base::CConnect* connection) {
        Base::CConnect* expected = connection;
        if (!s_target.compare_exchange_strong(expected, nullptr)) return;
        s_action();
        s_ran = true;
    }
    static inline std::atomic<Base::CConnect*> s_target{nullptr};
    static inline std::function<void()> s_action;
    static inline std::atomic<bool> s_ran{false};
};

// The peer closes while an attach is on its way to the I/O thread: the attach still reaches the
// dispatcher before the close, so the callback hears the connect and then the close, and nothing
// reaches the connection after the pool has released it.
TEST_F(ConnectPool, PeerCloseWhileAnAttachIsOnItsWayEndsAfterTheAttach) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* connection = m_pool->Connect("127.0.0.1", m_peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    bool seen = false;
    Recorder recorder;
    {
        LaunchPause pause(connection, [&] {
            m_peer.Close(0);
            // Closed by the receive that saw the end: its socket close is then queued on the
            // I/O thread ahead of the attach step.
            auto* c = static_cast<Base::CConnect*>(connection);
            seen = WaitUntil([&] { return c->GetStatus() == Base::CConnect::STATUS_CLOSED; });
        });
        connection->SetCallback(&recorder);
        ASSERT_TRUE(pause.Ran()) << "the attach was not launched by SetCallback";
    }
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Closes() == 1; }));
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"connect", "close-passive"}));
    EXPECT_EQ(m_callback.Closes(), 0) << "the close overtook the attach";
}

// One record of a sender: its thread, its number, and a body whose bytes follow from both.
std::string Record(int thread, int seq, int length) {
    std::string record(7 + static_cast<std::size_t>(length), '\0');
    record[0] = static_cast<char>(thread);
    std::memcpy(record.data() + 1, &seq, 4);
    const uint16_t len = static_cast<uint16_t>(length);
    std::memcpy(record.data() + 5, &len, 2);
    for (int i = 0; i < length; ++i) record[7 + i] = static_cast<char>(thread * 31 + seq + i);
    return record;
}

// Cuts a stream into records; false at the first record that is not whole and well formed.
bool ParseRecords(const std::string& bytes, std::vector<std::vector<int>>& seqs, bool allowCut) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 7) return allowCut;
        const int thread = static_cast<unsigned char>(bytes[at]);
        int seq;
        uint16_t len;
        std::memcpy(&seq, bytes.data() + at + 1, 4);
        std::memcpy(&len, bytes.data() + at + 5, 2);
        if (thread >= static_cast<int>(seqs.size())) return false;
        if (bytes.size() - at - 7 < len) return allowCut;
        if (bytes.compare(at, 7u + len, Record(thread, seq, len)) != 0) return false;
        seqs[thread].push_back(seq);
        at += 7u + len;
    }
    return true;
}

// A peer of the test's own on loopback whose reading the test drives: one accepted connection,
// with a small receive buffer so that bytes sent to it pile up in the sender's kernel.
class ManualPeer {
  public:
    ManualPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 1);
        socklen_t size = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~ManualPeer() {
        if (m_fd >= 0) ::close(m_fd);
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    int Fd() const { return m_fd; }
    bool Accept() {
        m_fd = ::accept(m_listener, nullptr, nullptr);
        return m_fd >= 0;
    }
    void Send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything it sent has been taken in by the other side's kernel.
    bool Delivered() {
        return WaitUntil([&] {
            int unacknowledged = -1;
            return ::ioctl(m_fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
        });
    }
    // The other side has closed the connection (what came before it is read and dropped).
    bool Closed() {
        return WaitUntil([&] {
            char buffer[256];
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        });
    }
    // Reads until `total` bytes have come in all, or the stream ends or fails.
    void ReadUpTo(std::string& into, std::size_t total) {
        char buffer[16384];
        while (into.size() < total) {
            const ssize_t n =
                ::recv(m_fd, buffer, std::min(sizeof(buffer), total - into.size()), 0);
            if (n <= 0) return;
            into.append(buffer, static_cast<std::size_t>(n));
        }
    }

  private:
    int m_listener = -1;
    int m_fd = -1;
    int m_port = 0;
};

// A burst far larger than the socket buffers, sent while the peer reads nothing: the bytes pile
// up behind a write that waits for room, and all of them reach the peer whole and in order once
// it reads, also from several threads at once.
TEST_F(ConnectPool, BurstBeyondTheSocketBuffersArrivesWholeAndInOrder) {
    ManualPeer peer;
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    Base::IConnect* connection = m_pool->Connect("127.0.0.1", peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));
    constexpr int kThreads = 3;
    constexpr int kRecords = 400;
    std::vector<std::thread> senders;
    std::atomic<bool> refused{false};
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int seq = 0; seq < kRecords; ++seq) {
                const std::string record = Record(t, seq, 900 + (seq * 37 + t) % 1400);
                if (!connection->Send(record.data(), static_cast<int>(record.size())))
                    refused = true;
            }
        });
    }
    for (auto& sender : senders) sender.join();
    ASSERT_FALSE(refused.load());
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int seq = 0; seq < kRecords; ++seq) total += 7 + 900 + (seq * 37 + t) % 1400;
    }
    std::string atPeer;
    peer.ReadUpTo(atPeer, total);
    ASSERT_EQ(atPeer.size(), total);
    std::vector<std::vector<int>> arrived(kThreads);
    ASSERT_TRUE(ParseRecords(atPeer, arrived, false)) << "a record arrived torn or twice";
    std::vector<int> all(kRecords);
    for (int seq = 0; seq < kRecords; ++seq) all[seq] = seq;
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(arrived[t], all) << "thread " << t;
    m_pool->Stop();  // before the peer and the recorder go
}

// A Recorder that runs an action once, inside the first OnRecv.
class FirstData : public Recorder {
  public:
    std::function<void()> onData;
    int OnRecv(const char* data, int len) override {
        const int taken = Recorder::OnRecv(data, len);
        if (onData) std::exchange(onData, nullptr)();
        return taken;
    }
};

// A callback that waits for another thread (as the protocol clients wait for the user-interface
// thread) inside CDispatcher::Away: what that thread sent just before the wait, which it handed
// to the loop, goes out as the wait starts, and what it sends during the wait goes out on its own
// thread; both reach the peer while the callback still waits, not once the loop is back.
TEST_F(ConnectPool, SendsOfOtherThreadsGoOutWhileACallbackWaits) {
    FirstData recorder;
    std::atomic<int> step{0};
    std::atomic<bool> before{false};
    std::atomic<bool> during{false};
    recorder.onData = [&] {
        step = 1;
        WaitUntil([&] { return step.load() == 2; });
        Base::CDispatcher::Away away;
        before = m_peer.WaitForReceived(0, 6);
        step = 3;
        during = m_peer.WaitForReceived(0, 12);
        step = 4;
    };
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* connection = ConnectAttached(recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    std::thread other([&] {
        WaitUntil([&] { return step.load() == 1; });
        // The dispatcher is in a callback but not away: the step goes to the loop.
        connection->Send("before", 6);
        step = 2;
        WaitUntil([&] { return step.load() == 3; });
        connection->Send("during", 6);
    });
    m_peer.Send(0, "go");
    ASSERT_TRUE(WaitUntil([&] { return step.load() == 4; }, std::chrono::seconds(15)));
    other.join();
    EXPECT_TRUE(before.load()) << "a send handed to the loop waited for the callback to return";
    EXPECT_TRUE(during.load()) << "a send made during the wait waited for the callback to return";
    EXPECT_EQ(m_peer.Received(0), "beforeduring");
}

// A callback sends more than one write takes (the socket buffer's worth) and then waits inside
// CDispatcher::Away: the rest, which the step left to the loop's next pass, goes out as the wait
// starts, not once the callback returns.
TEST_F(ConnectPool, TheRestOfALargeSendFromACallbackGoesOutWhenTheCallbackWaits) {
    FirstData recorder;
    constexpr int kBytes = Base::CConnect::kSocketBufferSize + 1904;  // both fit in the kernel
    std::string message(kBytes, '\0');
    for (int i = 0; i < kBytes; ++i) message[i] = static_cast<char>(i * 7 + i / 251);
    std::size_t beforeAway = 0;
    std::atomic<bool> whole{false};
    std::atomic<bool> done{false};
    Base::IConnect* connection = nullptr;
    recorder.onData = [&] {
        connection->Send(message.data(), kBytes);
        // One write of the socket buffer's worth; the loop, held here, writes no more.
        m_peer.WaitForReceived(0, Base::CConnect::kSocketBufferSize);
        beforeAway = m_peer.Received(0).size();
        Base::CDispatcher::Away away;
        whole = m_peer.WaitForReceived(0, kBytes);
        done = true;
    };
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    connection = ConnectAttached(recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Send(0, "go");
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, std::chrono::seconds(15)));
    EXPECT_EQ(beforeAway, static_cast<std::size_t>(Base::CConnect::kSocketBufferSize));
    EXPECT_TRUE(whole.load()) << "the rest waited for the callback to return";
    ASSERT_TRUE(m_peer.WaitForReceived(0, kBytes));
    EXPECT_TRUE(m_peer.Received(0) == message) << "the message arrived torn";
}

// Senders that keep sending while the peer reads in small pieces and, now and then, waits until
// they have sent more: the I/O loop goes on from one write to the next while bytes are queued,
// the ring grows under writes that are out (the rings they read are let go only once they are
// over), and the stream arrives whole and in order.
TEST_F(ConnectPool, RingThatGrowsUnderOngoingWritesKeepsTheStreamWhole) {
    ManualPeer peer;
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    Base::IConnect* connection = m_pool->Connect("127.0.0.1", peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));
    constexpr int kThreads = 3;
    constexpr int kRecords = 600;
    auto length = [](int t, int seq) { return 100 + (seq * 53 + t * 11) % 2900; };
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int seq = 0; seq < kRecords; ++seq)
            total += 7 + static_cast<std::size_t>(length(t, seq));
    }
    std::atomic<std::size_t> sent{0};
    std::string atPeer;
    std::thread reader([&] {
        char buffer[1500];
        std::size_t lagAt = 64 * 1024;
        while (atPeer.size() < total) {
            const ssize_t n = ::recv(peer.Fd(), buffer, sizeof(buffer), 0);
            if (n <= 0) return;
            atPeer.append(buffer, static_cast<std::size_t>(n));
            if (atPeer.size() >= lagAt) {
                // Lag behind: the senders get ahead by far more than the ring holds.
                lagAt += 256 * 1024;
                WaitUntil([&] { return sent.load() >= std::min(total, lagAt + 512 * 1024); });
            }
        }
    });
    std::vector<std::thread> senders;
    std::atomic<bool> refused{false};
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int seq = 0; seq < kRecords; ++seq) {
                const std::string record = Record(t, seq, length(t, seq));
                if (!connection->Send(record.data(), static_cast<int>(record.size())))
                    refused = true;
                sent += record.size();
            }
        });
    }
    for (auto& sender : senders) sender.join();
    reader.join();
    ASSERT_FALSE(refused.load());
    ASSERT_EQ(atPeer.size(), total);
    std::vector<std::vector<int>> arrived(kThreads);
    ASSERT_TRUE(ParseRecords(atPeer, arrived, false)) << "a record arrived torn or twice";
    std::vector<int> all(kRecords);
    for (int seq = 0; seq < kRecords; ++seq) all[seq] = seq;
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(arrived[t], all) << "thread " << t;
    m_pool->Stop();  // before the peer and the recorder go
}

// While the pool's OnIdle asks for another pass at once, the sockets are still read but nothing
// reaches a callback and no timer call is made; once it stops asking, the bytes held back come
// first, then those that arrive later, whole and in order.
TEST(ConnectPoolIdle, BusyOnIdleHoldsReceivedBytesBackInOrder) {
    class BusyIdle : public PoolRecorder {
      public:
        bool OnIdle() override {
            passes.fetch_add(1);
            return busy.load();
        }
        std::atomic<bool> busy{false};
        std::atomic<int64_t> passes{0};
    } callback;
    ManualPeer peer;
    std::atomic<uint64_t> ticks{100};
    std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
    pool->SetCallback(&callback);
    pool->SetTickSource([&] { return ticks.load(); });
    ASSERT_TRUE(pool->Start(0, 0, 1));
    Base::IConnect* connection = pool->Connect("127.0.0.1", peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    Recorder recorder;
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));

    // Passes that began after a moment: the dispatcher has looked at the sockets since then.
    const auto passesAfter = [&](int64_t from, int64_t more) {
        return WaitUntil([&] { return callback.passes.load() >= from + more; });
    };
    callback.busy = true;
    ASSERT_TRUE(passesAfter(callback.passes.load(), 2));
    const int timers = callback.timers.load();
    peer.Send("first,");
    ASSERT_TRUE(peer.Delivered());
    ++ticks;
    ASSERT_TRUE(passesAfter(callback.passes.load(), 3));
    EXPECT_EQ(recorder.Data(), "") << "bytes reached the callback while OnIdle asked for a pass";
    EXPECT_EQ(callback.timers.load(), timers) << "a timer call while OnIdle asked for a pass";

    callback.busy = false;
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data() == "first,"; })) << recorder.Data();
    peer.Send("second");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data().size() >= 12; }));
    EXPECT_EQ(recorder.Data(), "first,second");
    EXPECT_EQ(callback.timers.load(), timers + 1);
    pool->Stop();  // the tick source reads ticks, which ends with this scope
}

// A callback that throws from OnRecv ends the dispatcher thread, as any callback that throws
// does; the pool still stops cleanly.
TEST(ConnectPoolIdle, CallbackThatThrowsEndsTheDispatcher) {
    class Throwing : public Recorder {
      public:
        int OnRecv(const char* data, int len) override {
            Recorder::OnRecv(data, len);
            throw std::runtime_error("callback fault");
        }
    } recorder;
    PoolRecorder callback;
    ManualPeer peer;
    std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
    pool->SetCallback(&callback);
    ASSERT_TRUE(pool->Start(0, 0, 1));
    Base::IConnect* connection = pool->Connect("127.0.0.1", peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));
    testing::internal::CaptureStderr();
    peer.Send("boom");
    // The dispatcher closes every socket as it ends; Stop waits for the thread to have ended.
    const bool ended = peer.Closed();
    pool->Stop();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended) << "the dispatcher went on after the callback threw";
    EXPECT_NE(errors.find("Error: thread dispatcher run catch a err"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("CIOCP::IOCP_IO catch"), std::string::npos) << errors;
    EXPECT_EQ(recorder.Data(), "boom");
}

// A close after queued bytes while received bytes lie unread at the socket: closing the socket
// then resets the connection, which throws away what the kernel still holds to send, so the
// close waits until the peer has taken every byte.
TEST_F(ConnectPool, CloseWithReceivedBytesUnreadStillDeliversTheQueuedBytes) {
    ManualPeer peer;
    m_pool->SetSocketBuffers(200000);  // the whole payload fits in the kernel's buffers
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* connection = m_pool->Connect("127.0.0.1", peer.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    Recorder recorder;
    connection->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));
    std::string payload(98304, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 13 + i / 509);
    // The peer does not read yet: past its small window the payload waits, unsent, in the
    // connection's kernel once the write has completed (only the receive is then outstanding).
    ASSERT_TRUE(connection->Send(payload.data(), static_cast<int>(payload.size())));
    auto* c = static_cast<Base::CConnect*>(connection);
    ASSERT_TRUE(WaitUntil([&] { return c->Outstanding() == 1; })) << "the write did not complete";
    peer.Send("one");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Data() == "one"; }));
    bool unread = false;
    {
        LaunchPause pause(connection, [&] {
            peer.Send("two");  // taken by the receive still posted at the close
            if (!WaitUntil([&] { return recorder.Data() == "onetwo"; })) return;
            peer.Send("three");  // nothing reads this any more
            unread = peer.Delivered();
        });
        connection->Close();
        ASSERT_TRUE(pause.Ran()) << "the close step was not launched by Close";
    }
    ASSERT_TRUE(unread);
    // Before the peer reads: a close that does not wait for the bytes comes within this.
    WaitUntil([&] { return recorder.Closes() == 1; }, 500ms);
    std::string got;
    peer.ReadUpTo(got, payload.size());
    EXPECT_EQ(got.size(), payload.size());
    EXPECT_TRUE(got == payload) << "the stream arrived changed";
    EXPECT_TRUE(WaitUntil([&] { return recorder.Closes() == 1; }));
    EXPECT_EQ(recorder.Events().back(), "close-active");
}

TEST_F(ConnectPool, SendAfterCloseFailsWithWarning) {
    // The send is made in the close notice: after that the pool releases the connection, so a
    // pointer kept by the test would no longer be valid.
    class SendOnClose : public Recorder {
      public:
        std::atomic<Base::IConnect*> connection{nullptr};
        std::atomic<int> sent{-1};
        void OnClose(bool active) override {
            if (Base::IConnect* c = connection.load()) sent = c->Send("x", 1) ? 1 : 0;
            Recorder::OnClose(active);
        }
    } recorder;
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Base::IConnect* connection = ConnectAttached(recorder);
    ASSERT_NE(connection, nullptr);
    recorder.connection = connection;
    testing::internal::CaptureStderr();
    connection->Close();
    const bool closed = WaitUntil([&] { return recorder.Closes() == 1; });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed);
    EXPECT_EQ(recorder.sent.load(), 0);
    EXPECT_NE(err.find("Warning: CConnect::Send send message at invalid m_status\n"),
              std::string::npos);
}

TEST_F(ConnectPool, ReassemblyOverflowClosesAndTellsOwner) {
    ASSERT_TRUE(m_pool->Start(0, 0, 5));
    Recorder recorder;
    recorder.NeedAtLeast(1 << 20);  // never consumes: the buffer fills up
    ASSERT_NE(ConnectAttached(recorder), nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    testing::internal::CaptureStderr();
    m_peer.Send(0, std::string(Base::CConnect::kBufferSize + 1, 'q'));
    const bool closed = WaitUntil([&] { return recorder.Closes() == 1; });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed);
    EXPECT_NE(err.find("Error: CConnect::OnMsg recv client errmsg, deal errmsglen="),
              std::string::npos);
    EXPECT_EQ(recorder.Events().back(), "close-passive");
    EXPECT_TRUE(m_peer.WaitForPeerClosed(0));
    // Nothing after the overflow was offered as a fresh start of the stream.
    for (const auto& bytes : recorder.Offered()) EXPECT_LE(bytes.size(), 20480u);
}

TEST_F(ConnectPool, StopWithTrafficInFlightReleasesSafely) {
    m_peer.SetReply([](int, std::string_view bytes) { return std::string(bytes); });
    const uint16_t port = Testing::FreeLoopbackPort();
    m_callback.AttachRecorders();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(m_pool->Start(port, 4, 8));
        Recorder recorders[4];
        std::vector<Base::IConnect*> connections;
        for (auto& recorder : recorders) {
            Base::IConnect* connection = ConnectAttached(recorder);
            ASSERT_NE(connection, nullptr);
            connections.push_back(connection);
        }
        CTcpPeer client;
        ASSERT_GE(client.Connect(port), 0);
        const std::string chunk(8000, 'w');
        for (int i = 0; i < 20; ++i) {
            for (auto* connection : connections)
                connection->Send(chunk.data(), static_cast<int>(chunk.size()));
        }
        m_pool->Stop();
        // No notice after Stop; a send on a released connection is not possible, so none is made.
        EXPECT_EQ(m_callback.Closes(), 0);
    }
}

TEST_F(ConnectPool, TimerCallsFollowTheTickSource) {
    std::atomic<uint64_t> ticks{100};
    std::atomic<int> reads{0};
    m_pool->SetTickSource([&] {
        ++reads;
        return ticks.load();
    });
    // Two more reads of the ticks: the dispatcher's pass that made the first is over, with the
    // timer call it would have made.
    const auto passed = [&] {
        const int from = reads.load();
        return WaitUntil([&] { return reads.load() >= from + 2; });
    };
    ASSERT_TRUE(m_pool->Start(0, 0, 1));
    ASSERT_TRUE(passed());
    EXPECT_EQ(m_callback.timers.load(), 0);
    for (int i = 1; i <= 3; ++i) {
        ++ticks;
        ASSERT_TRUE(WaitUntil([&] { return m_callback.timers.load() == i; })) << i;
    }
    ticks += 10;  // a jump gives one call, not ten
    ASSERT_TRUE(WaitUntil([&] { return m_callback.timers.load() == 4; }));
    ASSERT_TRUE(passed());
    EXPECT_EQ(m_callback.timers.load(), 4);
    m_pool->Stop();  // the tick source reads ticks, which ends with this scope
}

// On the steady clock an idle dispatcher waits without a time-out: the timer of the next second
// still wakes it for OnTimer, again and again, and Stop wakes it at once. Stopped just after a
// timer call, a Stop that had to wait for the next second would time out and leave the pool
// refusing Start.
TEST_F(ConnectPool, AnIdlePoolOnTheSteadyClockTicksEverySecondAndStopsAtOnce) {
    ASSERT_TRUE(m_pool->Start(0, 0, 1));
    ASSERT_TRUE(WaitUntil([&] { return m_callback.timers.load() >= 2; }, 10s));
    testing::internal::CaptureStderr();
    m_pool->Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("did not stop"), std::string::npos) << err;
    EXPECT_TRUE(m_pool->Start(0, 0, 1)) << "the dispatcher had not ended within Stop";
}

}  // namespace

namespace {

// On a timer call, when armed: waits until its dispatcher has been told to stop (Stop is under
// way), then either connects or waits for a latch.
class StopProbe : public PoolRecorder {
  public:
    void OnTimer() override {
        PoolRecorder::OnTimer();
        if (!armed.exchange(false)) return;
        entered = true;
        if (holdUntilReleased) {
            WaitUntil([&] { return released.load(); }, std::chrono::seconds(10));
        } else {
            Base::CDispatcher* dispatcher = Base::CDispatcher::Current();
            WaitUntil([&] { return !dispatcher->IsRunning(); });
            connected = pool->Connect("127.0.0.1", port) != nullptr;
        }
        left = true;
    }

    Base::IConnectPool* pool = nullptr;
    int port = 0;
    bool holdUntilReleased = false;
    std::atomic<bool> armed{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> left{false};
    std::atomic<bool> connected{true};
};

// A dispatcher callback that connects while Stop waits for the dispatcher is refused at once:
// Stop holds the process-wide lock only for its state changes.
TEST(ConnectPoolStop, CallbackConnectingDuringStopDoesNotStallIt) {
    CTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    StopProbe probe;
    std::atomic<uint64_t> ticks{100};
    std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
    pool->SetCallback(&probe);
    pool->SetTickSource([&] { return ticks.load(); });
    probe.pool = pool.get();
    probe.port = peer.Port();
    ASSERT_TRUE(pool->Start(0, 0, 4));
    probe.armed = true;
    ++ticks;
    ASSERT_TRUE(WaitUntil([&] { return probe.entered.load(); }));
    testing::internal::CaptureStderr();
    pool->Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(probe.left.load()) << "the dispatcher ended within Stop";
    EXPECT_FALSE(probe.connected.load()) << "a connect while stopping is refused";
    EXPECT_EQ(err.find("still busy"), std::string::npos) << err;
}

// A Stop whose dispatcher is still busy in a callback when the time-out ends leaves the pool
// refusing Start until the dispatcher has ended; then Start works with its full limits.
TEST(ConnectPoolStop, StopThatTimesOutRefusesStartUntilTheDispatcherEnds) {
    CTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    StopProbe probe;
    probe.holdUntilReleased = true;
    std::atomic<uint64_t> ticks{100};
    std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
    pool->SetCallback(&probe);
    pool->SetTickSource([&] { return ticks.load(); });
    ASSERT_TRUE(pool->Start(0, 0, 1));
    ASSERT_NE(pool->Connect("127.0.0.1", peer.Port()), nullptr);
    probe.armed = true;
    ++ticks;
    ASSERT_TRUE(WaitUntil([&] { return probe.entered.load(); }));
    testing::internal::CaptureStderr();
    pool->Stop();
    EXPECT_FALSE(pool->Start(0, 0, 1)) << "the dispatcher of the last run is still busy";
    EXPECT_EQ(pool->Connect("127.0.0.1", peer.Port()), nullptr);
    probe.released = true;
    EXPECT_TRUE(WaitUntil([&] { return pool->Start(0, 0, 1); }));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(pool->Connect("127.0.0.1", peer.Port()), nullptr)
        << "the old connection was released";
    pool->Stop();
}

}  // namespace

namespace {

// Several threads send records on one connection while its peer echoes them and another
// thread closes it: every record whose Send succeeded reaches the peer whole, once and in its
// thread's order; what comes back is the peer's stream, in order, up to the close, which is
// reported once.
TEST(ConnectPoolConcurrency, SendsFromSeveralThreadsAndACloseInterleaveWithReceives) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        CTcpPeer peer;
        peer.SetReply([](int, std::string_view bytes) { return std::string(bytes); });
        ASSERT_TRUE(peer.Listen());
        PoolRecorder callback;
        std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
        pool->SetCallback(&callback);
        ASSERT_TRUE(pool->Start(0, 0, 2));
        // The pool releases the connection once its close notice has been handled: the notice
        // waits until the senders are done, so that their late sends meet a live connection.
        class HoldingRecorder : public Recorder {
          public:
            void OnClose(bool active) override {
                WaitUntil([&] { return sendersDone.load(); }, std::chrono::seconds(10));
                Recorder::OnClose(active);
            }
            std::atomic<bool> sendersDone{false};
        } recorder;
        Base::IConnect* connection = pool->Connect("127.0.0.1", peer.Port());
        ASSERT_NE(connection, nullptr);
        connection->SetCallback(&recorder);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Connected(); }));

        std::atomic<int> progress{0};
        std::vector<std::vector<int>> accepted(kThreads);
        testing::internal::CaptureStderr();
        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t) {
            senders.emplace_back([&, t] {
                std::mt19937 random(static_cast<unsigned>(round * 100 + t));
                for (int seq = 0; seq < kRecords; ++seq) {
                    const std::string record = Record(t, seq, static_cast<int>(random() % 3000));
                    if (connection->Send(record.data(), static_cast<int>(record.size()))) {
                        accepted[t].push_back(seq);
                    }
                    ++progress;
                }
            });
        }
        std::thread closer([&] {
            WaitUntil([&] { return progress.load() >= kThreads * kRecords / 3 + round * 40; });
            connection->Close();
        });
        for (auto& sender : senders) sender.join();
        closer.join();
        recorder.sendersDone = true;
        ASSERT_TRUE(WaitUntil([&] { return recorder.Closes() == 1; }, std::chrono::seconds(10)));
        ASSERT_TRUE(peer.WaitForPeerClosed(0));
        testing::internal::GetCapturedStderr();

        std::vector<std::vector<int>> arrived(kThreads);
        const std::string atPeer = peer.Received(0);
        ASSERT_TRUE(ParseRecords(atPeer, arrived, false)) << "a record arrived torn or twice";
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(arrived[t], accepted[t]) << "thread " << t;
        }
        const std::string back = recorder.Data();
        EXPECT_LE(back.size(), atPeer.size());
        EXPECT_TRUE(atPeer.compare(0, back.size(), back) == 0) << "the echo came back out of order";
        EXPECT_EQ(recorder.Events().back(), "close-active");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(recorder.Closes(), 1);
        pool->Stop();
    }
}

}  // namespace
