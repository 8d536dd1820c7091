#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/LinkPool.h"
#include "testing/TcpPeer.h"
#include "testing/ThreadSwitches.h"

namespace {

using namespace std::chrono_literals;
using Testing::CTcpPeer;
using Testing::WaitUntil;

std::string Frame(int type, const std::string& body, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0,
                  int32_t p4 = 0, int bodyLen = -100000) {
    LinkFrameHeader header;
    header.bodyLen =
        static_cast<int16_t>(bodyLen == -100000 ? static_cast<int>(body.size()) : bodyLen);
    header.type = static_cast<int16_t>(type);
    header.param1 = p1;
    header.param2 = p2;
    header.param3 = p3;
    header.param4 = p4;
    std::string out(LINK_HEADER_SIZE, '\0');
    WriteLinkFrameHeader(header, out.data());
    return out + body;
}

struct Message {
    int type;
    std::string body;
    int params[4];
};

class LinkRecorder : public ILinkCallback {
  public:
    void OnConnect(bool connected) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(connected ? "connect" : "connect(false)");
    }
    void OnClose(bool active, bool reconnect) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::string("close(") + (active ? "active" : "passive") + "," +
                           (reconnect ? "reconnect" : "gone") + ")");
    }
    bool OnMsg(int type, const char* body, int len, int p1, int p2, int p3, int p4) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(
            Message{type, std::string(body, static_cast<std::size_t>(len)), {p1, p2, p3, p4}});
        return m_accept;
    }

    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int Count(const std::string& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& e : m_events) n += e == event;
        return n;
    }
    std::size_t EventCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    std::vector<Message> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    void RefuseMessages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accept = false;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<Message> m_messages;
    bool m_accept = true;
};

class PoolCallback : public ILinkPoolCallback {
  public:
    void OnTimer() override { ++timers; }
    void OnAccept(ILink* link) override {
        std::lock_guard<std::mutex> lock(mutex);
        accepted.push_back(link);
    }
    std::atomic<int> timers{0};
    std::mutex mutex;
    std::vector<ILink*> accepted;
};

constexpr int kInterval = 15;

class LinkPool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CreateLinkPool(&m_pool));
        m_pool.SetTickSource([this] { return m_ticks.load(); });
        m_pool.SetListenAddress("127.0.0.1");
        m_pool.SetCallback(&m_callback, kInterval);
        m_pool.SetReconnectPoll(5);  // the clock is looked at often; attempts follow it
        ASSERT_TRUE(m_peer.Listen());
    }
    void TearDown() override { m_pool.Stop(); }

    // n dispatcher timer calls, one tick each.
    void Tick(int n) {
        for (int i = 0; i < n; ++i) {
            const int before = m_callback.timers.load();
            ++m_ticks;
            ASSERT_TRUE(WaitUntil([&] { return m_callback.timers.load() > before; }));
        }
    }
    // Moves the clock of the reconnect thread on without waiting for timer calls.
    void Advance(int seconds) { m_ticks += static_cast<uint64_t>(seconds); }

    // Counts every connect (first connects and reconnect attempts) and every round of the
    // reconnect thread; notice, when given, runs before every OnClose notice. Before Start.
    void CountDials(std::function<void()> notice = nullptr,
                    std::function<void()> looked = nullptr) {
        LinkTestHooks hooks;
        hooks.dialed = [this] { ++m_dials; };
        hooks.looked = std::move(looked);
        hooks.notice = std::move(notice);
        hooks.polled = [this] { ++m_polls; };
        m_pool.SetTestHooks(std::move(hooks));
    }
    // Waits until the reconnect thread has ended a round that looked at the clock as it is now.
    bool ReconnectThreadLooked() {
        const int seen = m_polls.load();
        return WaitUntil([&] { return m_polls.load() >= seen + 2; });
    }

    ILink* Established(LinkRecorder& recorder, int retries) {
        ILink* link = m_pool.Connect("127.0.0.1", m_peer.Port(), retries);
        if (link == nullptr) return nullptr;
        link->SetCallback(&recorder);
        if (!WaitUntil([&] { return recorder.Count("connect") == 1; })) return nullptr;
        return link;
    }

    std::atomic<uint64_t> m_ticks{1000};
    std::atomic<int> m_dials{0};
    std::atomic<int> m_polls{0};
    CTcpPeer m_peer;
    PoolCallback m_callback;
    CLinkPool m_pool;
};

TEST_F(LinkPool, RefusedConnectWithoutRetriesIsNull) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    EXPECT_EQ(m_pool.Connect("127.0.0.1", Testing::FreeLoopbackPort(), 0), nullptr);
    EXPECT_EQ(m_pool.Connect("127.0.0.1.127.0.0.1.127", m_peer.Port(), 0), nullptr) << "over 20";
    EXPECT_EQ(m_pool.Connect("127.0.0.1", -1, 3), nullptr);
    EXPECT_EQ(m_pool.LinkCount(), 0);
}

TEST_F(LinkPool, RefusedConnectWithTwoRetriesGivesUpAfterTwoIntervals) {
    CountDials();
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    CTcpPeer refusing;
    ASSERT_TRUE(refusing.Listen());
    const uint16_t port = refusing.Port();
    refusing.StopListening();
    ILink* link = m_pool.Connect("127.0.0.1", port, 2);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(m_dials.load(), 1);
    LinkRecorder recorder;
    link->SetCallback(&recorder);
    Advance(kInterval);
    ASSERT_TRUE(WaitUntil([&] { return m_dials.load() == 2; })) << "first attempt";
    Advance(kInterval - 1);
    ASSERT_TRUE(ReconnectThreadLooked());
    EXPECT_EQ(m_dials.load(), 2) << "no attempt before the interval has passed";
    EXPECT_EQ(recorder.EventCount(), 0u) << "one attempt left";
    Advance(1);  // second attempt, then the give-up
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 1; }));
    EXPECT_EQ(m_dials.load(), 3);
    EXPECT_EQ(recorder.Events()[0], "close(passive,gone)");
    // The owner is told first; the link goes right after that call has returned.
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
    Advance(kInterval);
    ASSERT_TRUE(ReconnectThreadLooked());
    EXPECT_EQ(m_dials.load(), 3) << "no attempt after the give-up";
}

TEST_F(LinkPool, NeverEstablishedLinkClosedAtDeadline) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    ILink* link = m_pool.Connect("127.0.0.1", m_peer.Port(), 3);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    Tick(180);  // thirty deadline steps bring the countdown to 0
    EXPECT_FALSE(m_peer.PeerClosed(0));
    Tick(6);  // the thirty-first closes it
    EXPECT_TRUE(m_peer.WaitForPeerClosed(0));
    // Its owner hears of it when it takes the link, and no reconnect follows an active close.
    LinkRecorder recorder;
    link->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 1; }));
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"close(active,gone)"});
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
    EXPECT_EQ(m_peer.Connections(), 1);
}

TEST_F(LinkPool, HeartbeatEveryThirtyTimerCallsIsExactly22Bytes) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 0);
    ASSERT_NE(link, nullptr);
    Tick(29);
    // A frame of ours behind whatever those calls sent: once it has come, nothing went before.
    const std::string ours = Frame(11001, "m");
    ASSERT_TRUE(link->Send(11001, "m", 1, 0, 0, 0, 0));
    ASSERT_TRUE(m_peer.WaitForReceived(0, ours.size()));
    EXPECT_EQ(m_peer.Received(0), ours);
    Tick(1);
    ASSERT_TRUE(m_peer.WaitForReceived(0, ours.size() + 22));
    const std::string expected =
        std::string("\x02\x00\x01\x00", 4) + std::string(16, '\0') + std::string("\xB4\x00", 2);
    EXPECT_EQ(m_peer.Received(0), ours + expected);
    EXPECT_TRUE(recorder.Messages().empty());
}

// The header's fields go out in their order, each little-endian whatever the host, and come back
// as they were, signs included.
TEST(LinkFrameHeaderBytes, FieldsAreLittleEndianInOrderAndReadBackAsWritten) {
    struct Case {
        LinkFrameHeader header;
        std::string bytes;
    };
    const Case cases[] = {
        {{0x0201, 0x0403, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x14131211},
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"
                     "\x11\x12\x13\x14",
                     20)},
        {{-1, -2, -1, INT32_MIN, INT32_MAX, -256},
         std::string("\xFF\xFF\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x80\xFF\xFF\xFF\x7F"
                     "\x00\xFF\xFF\xFF",
                     20)},
        {{MAX_LINK_BODY, LINK_CHECKACT, 0, 0, 0, 1},
         std::string("\xD8\x27\x01\x00", 4) + std::string(12, '\0') + std::string("\x01\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        std::string out(LINK_HEADER_SIZE + 2, '\x5A');
        WriteLinkFrameHeader(c.header, out.data() + 1);
        EXPECT_EQ(out.substr(1, LINK_HEADER_SIZE), c.bytes);
        EXPECT_EQ(out.front(), '\x5A');
        EXPECT_EQ(out.back(), '\x5A') << "a write past the header";
        const LinkFrameHeader back = ReadLinkFrameHeader(c.bytes.data());
        EXPECT_EQ(back.bodyLen, c.header.bodyLen);
        EXPECT_EQ(back.type, c.header.type);
        EXPECT_EQ(back.param1, c.header.param1);
        EXPECT_EQ(back.param2, c.header.param2);
        EXPECT_EQ(back.param3, c.header.param3);
        EXPECT_EQ(back.param4, c.header.param4);
    }
}

TEST_F(LinkPool, FramesAreCutAcrossReads) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ASSERT_NE(Established(recorder, 0), nullptr);
    const std::string third = Frame(11003, "third body", 7, 8, 9, 10);
    ASSERT_TRUE(m_peer.WaitForConnections(1));  // bytes for one not accepted yet are dropped
    m_peer.Send(0, Frame(11001, "", -1, 2, 3, 4) +
                       Frame(LINK_CHECKACT, std::string("\xB4\x00", 2)) + Frame(-5, "second") +
                       third.substr(0, 25));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Messages().size() == 2; }));
    EXPECT_EQ(recorder.Messages().size(), 2u) << "the half frame waits";
    m_peer.Send(0, third.substr(25));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Messages().size() == 3; }));
    const auto messages = recorder.Messages();
    EXPECT_EQ(messages[0].type, 11001);
    EXPECT_EQ(messages[0].body, "");
    EXPECT_EQ(messages[0].params[0], -1);
    EXPECT_EQ(messages[0].params[3], 4);
    EXPECT_EQ(messages[1].type, -5) << "the type is widened with its sign";
    EXPECT_EQ(messages[1].body, "second");
    EXPECT_EQ(messages[2].body, "third body");
    EXPECT_EQ(messages[2].params[2], 9);
}

TEST_F(LinkPool, BodyLimitOnSend) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 0);
    ASSERT_NE(link, nullptr);
    const std::string body(MAX_LINK_BODY + 1, 'b');
    EXPECT_FALSE(link->Send(11001, body.data(), MAX_LINK_BODY + 1, 0, 0, 0, 0));
    EXPECT_TRUE(link->Send(11001, body.data(), MAX_LINK_BODY, 1, 2, 3, 4));
    ASSERT_TRUE(m_peer.WaitForReceived(0, MAX_LINK_BODY + 20));
    const std::string got = m_peer.Received(0);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(MAX_LINK_BODY + 20));
    EXPECT_EQ(got, Frame(11001, body.substr(0, MAX_LINK_BODY), 1, 2, 3, 4));
}

// A peer that sends what is no frame has broken the link: it is lost, not closed by this side,
// so that its owner hears of a loss and a link with retries is made again.
TEST_F(LinkPool, ABadBodyLengthLosesTheLinkAsThePeersEnd) {
    const int lengths[] = {-1, MAX_LINK_BODY + 1, 32767};
    const struct {
        int retries;
        const char* end;
    } owners[] = {{5, "close(passive,reconnect)"}, {0, "close(passive,gone)"}};
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    int connections = 0;
    for (const auto& owner : owners) {
        for (const int length : lengths) {
            SCOPED_TRACE(std::to_string(length) + " with retries " + std::to_string(owner.retries));
            LinkRecorder recorder;
            ILink* link = Established(recorder, owner.retries);
            ASSERT_NE(link, nullptr);
            ASSERT_TRUE(m_peer.WaitForConnections(++connections));
            m_peer.Send(connections - 1, Frame(11001, "", 0, 0, 0, 0, length));
            ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
            EXPECT_EQ(recorder.Events()[1], owner.end);
            EXPECT_TRUE(m_peer.WaitForPeerClosed(connections - 1));
            if (owner.retries == 0) continue;
            // The lost link is made again on the same ILink.
            Advance(kInterval);
            ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 3; }));
            EXPECT_EQ(recorder.Events()[2], "connect");
            ASSERT_TRUE(m_peer.WaitForConnections(++connections));
            link->Close();
            ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 4; }));
            EXPECT_EQ(recorder.Events()[3], "close(active,gone)");
        }
    }
}

// The body of frame seq of sender thread t: its bytes follow from both.
std::string SenderBody(int thread, int seq, int length) {
    std::string body(static_cast<std::size_t>(length), '\0');
    for (int i = 0; i < length; ++i) body[i] = static_cast<char>(thread * 53 + seq * 7 + i);
    return body;
}

// Checks the frames of one connection's bytes: each whole and as its sender made it, each
// sender's in order; a frame cut by the end of the stream may close it. Returns the frames seen.
int ExpectWholeFrames(const std::string& bytes, int threads) {
    std::vector<int> last(static_cast<std::size_t>(threads), -1);
    int frames = 0;
    const LinkCutResult cut = CutLinkFrames(
        bytes.data(), static_cast<int>(bytes.size()),
        [&](const LinkFrameHeader& header, const char* body) {
            const int t = header.param1;
            const int seq = header.param2;
            EXPECT_TRUE(t >= 0 && t < threads) << "frame of no sender";
            if (t < 0 || t >= threads) return false;
            EXPECT_GT(seq, last[t]) << "sender " << t << " out of order";
            last[t] = seq;
            EXPECT_TRUE(std::string(body, header.bodyLen) == SenderBody(t, seq, header.bodyLen))
                << "frame " << seq << " of sender " << t << " torn";
            ++frames;
            return true;
        });
    EXPECT_FALSE(cut.bad) << "a header out of place after " << frames << " frames";
    const std::size_t rest = bytes.size() - static_cast<std::size_t>(cut.consumed);
    if (rest >= LINK_HEADER_SIZE) {
        const LinkFrameHeader header = ReadLinkFrameHeader(bytes.data() + cut.consumed);
        EXPECT_GT(LINK_HEADER_SIZE + header.bodyLen, static_cast<int>(rest));
    }
    return frames;
}

// Several threads send frames on one link while the peer drops its connection: what reaches the
// peer is whole frames, each sender's in order, the last one perhaps cut by the drop; the link
// comes back and carries frames again.
TEST_F(LinkPool, FramesFromSeveralThreadsStayWholeAcrossADrop) {
    constexpr int kThreads = 3;
    constexpr int kFrames = 600;
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, -1);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    std::atomic<int> progress{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(7 + t));
            // On until a send after the owner heard of the drop, which must fail.
            for (int seq = 0; seq < 20 * kFrames; ++seq) {
                const bool down = recorder.Count("close(passive,reconnect)") == 1;
                const std::string body = SenderBody(t, seq, static_cast<int>(random() % 1500));
                if (!link->Send(11001, body.data(), static_cast<int>(body.size()), t, seq, 0, 0))
                    ++refused;
                ++progress;
                if (down && seq >= kFrames) break;
            }
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return progress.load() >= kThreads * kFrames / 3; }));
    // Bytes enough for a whole frame have reached the peer before it drops the connection.
    ASSERT_TRUE(m_peer.WaitForReceived(0, 2 * (LINK_HEADER_SIZE + 1500)));
    m_peer.Close(0);
    for (auto& sender : senders) sender.join();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("close(passive,reconnect)") == 1; }));
    EXPECT_GT(ExpectWholeFrames(m_peer.Received(0), kThreads), 0);
    EXPECT_GT(refused.load(), 0) << "a send on the link without its connection succeeded";

    Advance(kInterval);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == 2; }));
    ASSERT_TRUE(m_peer.WaitForConnections(2));
    const std::string body = SenderBody(1, 0, 300);
    ASSERT_TRUE(link->Send(11001, body.data(), 300, 1, 0, 0, 0));
    ASSERT_TRUE(m_peer.WaitForReceived(1, LINK_HEADER_SIZE + 300));
    EXPECT_EQ(ExpectWholeFrames(m_peer.Received(1), kThreads), 1);
}

TEST_F(LinkPool, RefusedMessageClosesActively) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ASSERT_NE(Established(recorder, 5), nullptr);
    recorder.RefuseMessages();
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Send(0, Frame(11001, "x") + Frame(11002, "never"));
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
    EXPECT_EQ(recorder.Events()[1], "close(active,gone)");
    EXPECT_EQ(recorder.Messages().size(), 1u);
}

TEST_F(LinkPool, ActiveCloseIsFinalWhateverTheRetries) {
    CountDials();
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 5);
    ASSERT_NE(link, nullptr);
    link->Close();
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
    EXPECT_EQ(recorder.Events()[1], "close(active,gone)");
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
    Advance(kInterval);
    ASSERT_TRUE(ReconnectThreadLooked());
    EXPECT_EQ(m_dials.load(), 1) << "no reconnect";
    // The peer may take the connection only after the link has gone.
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    EXPECT_EQ(m_peer.Connections(), 1);
}

TEST_F(LinkPool, LostLinkReconnectsOnTheSameLink) {
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 5);
    ASSERT_NE(link, nullptr);
    // The link is established once the connect is made, which can be before the peer has
    // taken the connection; only a taken one can be closed from the peer's side.
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Close(0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
    EXPECT_EQ(recorder.Events()[1], "close(passive,reconnect)");
    EXPECT_FALSE(link->Send(11001, "x", 1, 0, 0, 0, 0)) << "no connection while waiting";
    Advance(kInterval);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 3; }));
    EXPECT_EQ(recorder.Events()[2], "connect");
    ASSERT_TRUE(m_peer.WaitForConnections(2));
    EXPECT_EQ(m_peer.Connections(), 2);
    EXPECT_TRUE(link->Send(11001, "x", 1, 0, 0, 0, 0));
    EXPECT_TRUE(m_peer.WaitForReceived(1, 21));
}

TEST_F(LinkPool, AcceptedLinkWithoutHeartbeatClosedAtSecondCheck) {
    const uint16_t port = Testing::FreeLoopbackPort();
    ASSERT_TRUE(m_pool.Start(port, 2, 0));
    CTcpPeer client;
    const int index = client.Connect(port);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m_callback.mutex);
        return m_callback.accepted.size() == 1;
    }));
    LinkRecorder recorder;
    m_callback.accepted[0]->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 1; }));
    Tick(180);  // first check: the flag starts set
    // Frames are cut in order: once the frame behind it has arrived, the heartbeat has been seen.
    client.Send(index,
                Frame(LINK_CHECKACT, std::string("\xB4\x00", 2)) + Frame(11001, "after beat"));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Messages().size() == 1; }));
    Tick(180);  // second check: a heartbeat came
    // A frame behind the check: a close it made would have been told before it arrives.
    client.Send(index, Frame(11001, "after check"));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Messages().size() == 2; }));
    EXPECT_EQ(recorder.EventCount(), 1u);
    Tick(180);  // third check: none since
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
    EXPECT_EQ(recorder.Events()[1], "close(active,gone)");
    EXPECT_TRUE(client.WaitForPeerClosed(index));
}

// A connection that ends before Connect has returned, or before the link is taken, never
// leaves a link behind that points at a released connection.
TEST_F(LinkPool, ConnectionClosedBeforeTheLinkIsTaken) {
    m_peer.SetCloseOnAccept(true);
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    for (int i = 0; i < 20; ++i) {
        ILink* link = m_pool.Connect("127.0.0.1", m_peer.Port(), 0);
        if (link == nullptr) continue;
        if (i % 2 == 0) std::this_thread::sleep_for(5ms);
        LinkRecorder recorder;
        link->SetCallback(&recorder);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count("close(passive,gone)") == 1; })) << i;
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(recorder.Count("close(passive,gone)"), 1);
    }
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
}

// The connection ends after the connecting thread has attached it to its link but before
// Connect has returned: the caller still gets the link, hears of the end once it takes it, and
// the link does not stay behind.
TEST_F(LinkPool, ConnectionEndedJustBeforeConnectReturnsIsToldToTheOwner) {
    std::atomic<bool> armed{true};
    std::atomic<bool> released{false};
    LinkRecorder second;
    CountDials(nullptr, [&] {
        if (!armed.exchange(false) || !m_peer.WaitForConnections(1)) return;
        m_peer.Close(0);
        // With room for one connection only, a second link is made once the pool has released
        // the first connection, which is after the link layer has handled its end.
        released = WaitUntil([&] {
            ILink* link = m_pool.Connect("127.0.0.1", m_peer.Port(), 0);
            if (link == nullptr) return false;
            link->SetCallback(&second);
            link->Close();
            return true;
        });
    });
    ASSERT_TRUE(m_pool.Start(0, 0, 1));
    testing::internal::CaptureStderr();
    ILink* link = m_pool.Connect("127.0.0.1", m_peer.Port(), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(released.load());
    ASSERT_NE(link, nullptr) << "the connect was made; its end is for the owner to hear";
    LinkRecorder recorder;
    link->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 1; }));
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"close(passive,gone)"});
    ASSERT_TRUE(WaitUntil([&] { return second.Count("close(active,gone)") == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
}

// A connection that is made and ends before its connecting thread has looked at it is a loss
// of the new link: ConnectRetryingLosses makes the link again by the link's own retries, and
// gives null for a refused connect whatever they are.
TEST_F(LinkPool, ALinkLostBeforeItsConnectReturnsIsMadeAgainOnItsRetries) {
    std::atomic<bool> hold{true};
    std::atomic<int> ended{0};
    LinkTestHooks hooks;
    hooks.dialed = [&] {
        ++m_dials;
        if (hold.exchange(false)) {
            EXPECT_TRUE(WaitUntil([&] { return ended.load() > 0; }));
        }
    };
    hooks.ended = [&] { ++ended; };
    m_pool.SetTestHooks(std::move(hooks));
    m_peer.SetCloseOnAccept(true);
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    ILink* link = m_pool.ConnectRetryingLosses("127.0.0.1", m_peer.Port(), 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ended.load(), 1);
    m_peer.SetCloseOnAccept(false);
    LinkRecorder recorder;
    link->SetCallback(&recorder);
    Advance(kInterval);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == 1; }));
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"connect"});
    EXPECT_EQ(m_dials.load(), 2);
    EXPECT_TRUE(m_peer.WaitForConnections(2));
    EXPECT_FALSE(m_peer.PeerClosed(1));

    CTcpPeer refusing;
    ASSERT_TRUE(refusing.Listen());
    const uint16_t port = refusing.Port();
    refusing.StopListening();
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_pool.ConnectRetryingLosses("127.0.0.1", port, 3), nullptr);
    EXPECT_EQ(m_pool.ConnectRetryingLosses("127.0.0.1", port, -1), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_pool.LinkCount(), 1);
}

// Close from another thread while the reconnect thread keeps retrying the same link.
TEST_F(LinkPool, CloseWhileReconnecting) {
    CLinkPool pool;
    ASSERT_TRUE(CreateLinkPool(&pool));
    pool.SetCallback(&m_callback, 0);  // a pass every poll
    ASSERT_TRUE(pool.Start(0, 0, 10));
    const uint16_t refused = Testing::FreeLoopbackPort();
    for (int i = 0; i < 5; ++i) {
        ILink* link = pool.Connect("127.0.0.1", refused, -1);
        ASSERT_NE(link, nullptr);
        LinkRecorder recorder;
        link->SetCallback(&recorder);
        std::this_thread::sleep_for(std::chrono::milliseconds(60 * i));
        link->Close();
        // Told at once, or, when the reconnect thread was delivering notices of the link just
        // then, by that thread right after.
        ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() > 0; }));
        EXPECT_EQ(recorder.Events(), std::vector<std::string>{"close(active,gone)"});
    }
    // A link stays registered until a connect of it that was under way has returned.
    EXPECT_TRUE(WaitUntil([&] { return pool.LinkCount() == 0; }));
    pool.Stop();
}

// A connect that hangs stalls neither the dispatcher nor Stop.
TEST_F(LinkPool, HangingConnectStallsNothing) {
    // A listener with a full backlog that never accepts: the kernel drops further SYNs.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int hangingPort = ntohs(address.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(50ms);

    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ASSERT_NE(Established(recorder, 0), nullptr);
    std::atomic<bool> connecting{true};
    ILink* hung = reinterpret_cast<ILink*>(1);
    std::thread connector([&] {
        hung = m_pool.Connect("127.0.0.1", hangingPort, 3);
        connecting = false;
    });
    Tick(30);  // the dispatcher goes on meanwhile: the heartbeat of the established link
    EXPECT_TRUE(m_peer.WaitForReceived(0, 22));
    EXPECT_TRUE(connecting.load()) << "the connect did not hang";
    const auto start = std::chrono::steady_clock::now();
    m_pool.Stop();
    connector.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(hung, nullptr);
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

// A hook that, once armed, marks that it was reached and waits until go is set.
std::function<void()> PauseOnce(std::atomic<bool>& armed, std::atomic<bool>& reached,
                                std::atomic<bool>& go) {
    return [&] {
        if (!armed.exchange(false)) return;
        reached = true;
        WaitUntil([&] { return go.load(); }, 10s);
    };
}

// Stop while a connect of Connect has returned but its result is not looked at yet: the pool
// releases the connection, and the connecting thread must not touch it afterwards.
TEST_F(LinkPool, StopDuringAnInFlightConnectNeverTouchesItsConnection) {
    std::atomic<bool> armed{true};
    std::atomic<bool> dialed{false};
    std::atomic<bool> stopped{false};
    LinkTestHooks hooks;
    hooks.dialed = PauseOnce(armed, dialed, stopped);
    m_pool.SetTestHooks(std::move(hooks));
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    ILink* link = reinterpret_cast<ILink*>(1);
    std::thread connector([&] { link = m_pool.Connect("127.0.0.1", m_peer.Port(), 3); });
    ASSERT_TRUE(WaitUntil([&] { return dialed.load(); }));
    m_pool.Stop();
    stopped = true;
    connector.join();
    EXPECT_EQ(link, nullptr) << "no link from a pool that stopped";
    EXPECT_EQ(m_pool.LinkCount(), 0);
}

// The same for a reconnect attempt of the reconnect thread.
TEST_F(LinkPool, StopDuringAReconnectAttemptNeverTouchesItsConnection) {
    std::atomic<bool> armed{false};
    std::atomic<bool> dialed{false};
    std::atomic<bool> stopped{false};
    LinkTestHooks hooks;
    hooks.dialed = PauseOnce(armed, dialed, stopped);
    m_pool.SetTestHooks(std::move(hooks));
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ASSERT_NE(Established(recorder, 5), nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Close(0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
    armed = true;
    Advance(kInterval);
    ASSERT_TRUE(WaitUntil([&] { return dialed.load(); }));
    testing::internal::CaptureStderr();
    m_pool.Stop();
    stopped = true;
    testing::internal::GetCapturedStderr();
    // The reconnect thread goes on by itself; nothing more reaches the owner.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.EventCount(), 2u);
}

// The owner closes a link while the notice of its reconnect is on its way: it is told of the
// reconnect first and of the end after it, never the other way round.
TEST_F(LinkPool, OwnerCloseDuringAReconnectNoticeIsToldAfterIt) {
    std::atomic<bool> armed{false};
    std::atomic<bool> inNotice{false};
    std::atomic<bool> closed{false};
    CountDials(PauseOnce(armed, inNotice, closed));
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 5);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    armed = true;
    m_peer.Close(0);
    ASSERT_TRUE(WaitUntil([&] { return inNotice.load(); }));
    link->Close();
    closed = true;
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 3; }));
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"connect", "close(passive,reconnect)",
                                                           "close(active,gone)"}));
    EXPECT_TRUE(WaitUntil([&] { return m_pool.LinkCount() == 0; }));
    Advance(kInterval);
    ASSERT_TRUE(ReconnectThreadLooked());
    EXPECT_EQ(m_dials.load(), 1) << "no reconnect of a closed link";
    EXPECT_EQ(m_peer.Connections(), 1);
}

// Deleting the link pool while the dispatcher is held inside a callback (as by a cross-thread
// SendMsg) waits for the callback: the link states are not freed under it.
TEST_F(LinkPool, DeletingThePoolWaitsForABusyDispatcher) {
    class Blocking : public LinkRecorder {
      public:
        bool OnMsg(int type, const char* body, int len, int p1, int p2, int p3, int p4) override {
            inside = true;
            WaitUntil([&] { return release.load(); }, 10s);
            const bool result = LinkRecorder::OnMsg(type, body, len, p1, p2, p3, p4);
            deletedBeforeReturn = deleted.load();
            return result;
        }
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        std::atomic<bool> deleted{false};
        std::atomic<bool> deletedBeforeReturn{false};
    } recorder;
    auto* pool = new CLinkPool;
    ASSERT_TRUE(CreateLinkPool(pool));
    pool->SetCallback(&m_callback, kInterval);
    ASSERT_TRUE(pool->Start(0, 0, 10));
    ILink* link = pool->Connect("127.0.0.1", m_peer.Port(), 0);
    ASSERT_NE(link, nullptr);
    link->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == 1; }));
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    m_peer.Send(0, Frame(11001, "hold"));
    ASSERT_TRUE(WaitUntil([&] { return recorder.inside.load(); }));
    testing::internal::CaptureStderr();
    std::thread deleter([&] {
        delete pool;
        recorder.deleted = true;
    });
    // Long enough for a pool that does not wait to have freed everything.
    EXPECT_FALSE(WaitUntil([&] { return recorder.deleted.load(); }, 2s));
    recorder.release = true;
    deleter.join();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(recorder.deletedBeforeReturn.load());
}

// Where a link held by its owner stands when the pool stops.
enum class HeldAt {
    Established,   // connected, nothing under way
    Waiting,       // lost by the peer, its reconnect queued
    Reconnecting,  // lost by the peer, a reconnect attempt under way that ends after Stop
};

class LinkPoolStop : public LinkPool, public ::testing::WithParamInterface<HeldAt> {};

// Stop closes everything without notice: a link in its owner's hand stays registered, fails
// every send and ignores Close until the pool is deleted, wherever it stood.
TEST_P(LinkPoolStop, LinkInHandStaysUntilThePoolIsDeleted) {
    std::atomic<bool> armed{false};
    std::atomic<bool> dialed{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> looked{0};
    LinkTestHooks hooks;
    hooks.dialed = PauseOnce(armed, dialed, stopped);
    hooks.looked = [&] { ++looked; };
    m_pool.SetTestHooks(std::move(hooks));
    ASSERT_TRUE(m_pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = Established(recorder, 3);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(m_peer.WaitForConnections(1));
    if (GetParam() != HeldAt::Established) {
        m_peer.Close(0);
        ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 2; }));
        ASSERT_EQ(recorder.Events()[1], "close(passive,reconnect)");
    }
    const std::size_t events = recorder.EventCount();
    const int looks = looked.load();
    if (GetParam() == HeldAt::Reconnecting) {
        armed = true;
        Advance(kInterval);
        ASSERT_TRUE(WaitUntil([&] { return dialed.load(); }));
    }
    testing::internal::CaptureStderr();
    m_pool.Stop();  // waits for the held reconnect thread in vain, and leaves it
    stopped = true;
    if (GetParam() == HeldAt::Reconnecting) {
        ASSERT_TRUE(WaitUntil([&] { return looked.load() > looks; })) << "the attempt ended";
    }
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(m_pool.LinkCount(), 1) << "its owner holds it and was never told it is gone";
    EXPECT_FALSE(link->Send(11001, "x", 1, 0, 0, 0, 0));
    EXPECT_EQ(link->GetIP(), "");
    EXPECT_EQ(link->GetIPNumber(), 0u);
    link->SetRetries(5);
    link->Close();
    link->Close();
    EXPECT_FALSE(link->Send(11001, "x", 1, 0, 0, 0, 0));
    EXPECT_EQ(m_pool.LinkCount(), 1);
    Advance(kInterval);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(recorder.EventCount(), events) << "no notice after Stop";
    EXPECT_EQ(m_pool.LinkCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Held, LinkPoolStop,
                         ::testing::Values(HeldAt::Established, HeldAt::Waiting,
                                           HeldAt::Reconnecting),
                         [](const ::testing::TestParamInfo<HeldAt>& info) {
                             switch (info.param) {
                                 case HeldAt::Established:
                                     return "Established";
                                 case HeldAt::Waiting:
                                     return "Waiting";
                                 case HeldAt::Reconnecting:
                                     return "Reconnecting";
                             }
                             return "Unknown";
                         });

// On the steady clock the reconnect thread sleeps while no request waits: its only round is the
// pass that a waiting request's interval brings, and the stop still ends it at once.
TEST(LinkPoolSteadyClock, TheReconnectThreadWakesOnlyForAPass) {
    PoolCallback callback;
    CLinkPool pool;
    ASSERT_TRUE(CreateLinkPool(&pool));
    pool.SetCallback(&callback, 1);
    std::atomic<int> rounds{0};
    std::atomic<int> dials{0};
    std::atomic<long> reconnectThread{0};
    LinkTestHooks hooks;
    hooks.dialed = [&] { ++dials; };
    hooks.polled = [&] {
        ++rounds;
        reconnectThread = static_cast<long>(::gettid());
    };
    pool.SetTestHooks(std::move(hooks));
    ASSERT_TRUE(pool.Start(0, 0, 10));
    // The dispatcher's timer calls, a second apart, pass; the reconnect thread makes no round.
    const auto seconds = [&](int n) {
        const int until = callback.timers.load() + n;
        return WaitUntil([&] { return callback.timers.load() >= until; });
    };
    ASSERT_TRUE(seconds(2));
    EXPECT_EQ(rounds.load(), 0);
    // A refused link with one retry: one pass makes the attempt, and the link is gone.
    CTcpPeer refusing;
    ASSERT_TRUE(refusing.Listen());
    const uint16_t port = refusing.Port();
    refusing.StopListening();
    testing::internal::CaptureStderr();
    ILink* link = pool.Connect("127.0.0.1", port, 1);
    ASSERT_NE(link, nullptr);
    LinkRecorder recorder;
    link->SetCallback(&recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventCount() == 1; }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"close(passive,gone)"});
    EXPECT_EQ(dials.load(), 2);
    EXPECT_TRUE(WaitUntil([&] { return rounds.load() == 1; }));  // it ends after the notice
    ASSERT_TRUE(seconds(2));
    EXPECT_EQ(rounds.load(), 1);
    pool.Stop();
    // Stop has woken the sleeping thread, which has ended.
    ASSERT_NE(reconnectThread.load(), 0);
    EXPECT_TRUE(WaitUntil([&] { return Testing::Switches(reconnectThread.load()) < 0; }));
}

}  // namespace

namespace {

// Every frame received by the peer on one connection, by its first parameter.
std::vector<int> Sequence(const std::string& bytes) {
    std::vector<int> seqs;
    CutLinkFrames(bytes.data(), static_cast<int>(bytes.size()),
                  [&](const LinkFrameHeader& header, const char*) {
                      seqs.push_back(header.param1);
                      return true;
                  });
    return seqs;
}

// A peer that drops the link at random 200 times: the link comes back each time, and every frame
// queued is delivered at most once, in order; a refused send never arrives.
TEST(LinkSoak, RandomDropsNeverDuplicateFrames) {
    CTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    PoolCallback callback;
    CLinkPool pool;
    ASSERT_TRUE(CreateLinkPool(&pool));
    pool.SetCallback(&callback, 0);
    pool.SetReconnectPoll(2);
    ASSERT_TRUE(pool.Start(0, 0, 10));
    LinkRecorder recorder;
    ILink* link = pool.Connect("127.0.0.1", peer.Port(), -1);
    ASSERT_NE(link, nullptr);
    link->SetCallback(&recorder);

    std::mt19937 random(20261215);
    std::set<int> queued;
    std::set<int> refused;
    int seq = 0;
    const auto started = std::chrono::steady_clock::now();
    constexpr int kDrops = 200;
    for (int drop = 0; drop < kDrops; ++drop) {
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == drop + 1; })) << drop;
        ASSERT_TRUE(peer.WaitForConnections(drop + 1));
        const int frames = static_cast<int>(random() % 20);
        for (int i = 0; i < frames; ++i) {
            const std::string body(random() % 300, 'f');
            ++seq;
            if (link->Send(11001, body.data(), static_cast<int>(body.size()), seq, 0, 0, 0)) {
                queued.insert(seq);
            } else {
                refused.insert(seq);
            }
        }
        if (random() % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3));
        peer.Close(drop);
        ASSERT_TRUE(WaitUntil([&] {
            return recorder.Count("close(passive,reconnect)") == drop + 1;
        })) << drop;
    }
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count("connect") == kDrops + 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);

    std::set<int> delivered;
    for (int index = 0; index < peer.Connections(); ++index) {
        const std::vector<int> seqs = Sequence(peer.Received(index));
        for (std::size_t i = 0; i < seqs.size(); ++i) {
            EXPECT_TRUE(delivered.insert(seqs[i]).second) << "frame " << seqs[i] << " twice";
            EXPECT_TRUE(queued.count(seqs[i])) << "frame " << seqs[i] << " was never queued";
            if (i > 0) {
                EXPECT_LT(seqs[i - 1], seqs[i]);
            }
        }
    }
    EXPECT_FALSE(delivered.empty());
    EXPECT_EQ(recorder.Count("close(passive,gone)"), 0);
    pool.Stop();
}

}  // namespace

namespace {

// An owner as the protocol clients are: it uses its link from its own thread under a lock that
// its OnClose(_, false) takes too, so that no use overlaps the link being freed after that call.
class LinkOwner : public LinkRecorder {
  public:
    void OnClose(bool active, bool reconnect) override {
        std::lock_guard<std::recursive_mutex> lock(m_use);
        if (!reconnect) m_gone = true;
        LinkRecorder::OnClose(active, reconnect);
    }
    // Runs use on the link unless its owner was told it is gone; false then.
    bool Use(const std::function<void(ILink*)>& use) {
        std::lock_guard<std::recursive_mutex> lock(m_use);
        if (m_gone || link == nullptr) return false;
        use(link);
        return true;
    }
    bool Held() {
        std::lock_guard<std::recursive_mutex> lock(m_use);
        return link != nullptr && !m_gone;
    }
    ILink* link = nullptr;

  private:
    std::recursive_mutex m_use;  // Close on a link that waits calls OnClose inside
    bool m_gone = false;
};

// What a link in hand must do once the pool has stopped.
void ExpectInert(ILink* link) {
    EXPECT_FALSE(link->Send(11001, "x", 1, 0, 0, 0, 0));
    EXPECT_EQ(link->GetIP(), "");
    link->SetRetries(1);
    link->Close();
}

// Three owners connect, send and close at random while the peer drops connections and Stop
// comes at a random moment, in half the rounds while a reconnect attempt is under way. Every
// link whose owner was not told it is gone stays registered and inert after Stop.
TEST(LinkStress, RandomClosesAndStopNeverFreeALinkInHand) {
    constexpr int kRounds = 60;
    constexpr auto kBudget = 3s;
    constexpr int kOwners = 3;
    std::mt19937 random(20260117);
    const uint16_t refused = Testing::FreeLoopbackPort();
    const auto started = std::chrono::steady_clock::now();
    int rounds = 0;
    int stoppedInADial = 0;
    int heldAfterStop = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() - started < kBudget; ++rounds) {
        CTcpPeer peer;
        ASSERT_TRUE(peer.Listen());
        PoolCallback callback;
        CLinkPool pool;
        ASSERT_TRUE(CreateLinkPool(&pool));
        pool.SetCallback(&callback, 0);  // a reconnect pass every poll
        pool.SetReconnectPoll(1);
        const bool holdADial = random() % 2 == 0;
        std::atomic<bool> hold{false};  // armed once every first connect has returned
        std::atomic<bool> holding{false};
        std::atomic<bool> stopping{false};
        std::atomic<bool> dialMet{false};
        LinkTestHooks hooks;
        hooks.dialed = [&] {
            if (hold.exchange(false)) {
                holding = true;
                WaitUntil([&] { return stopping.load(); }, 2s);
            }
            if (stopping.load()) dialMet = true;
        };
        pool.SetTestHooks(std::move(hooks));
        ASSERT_TRUE(pool.Start(0, 0, 30));
        // Refused connects and dropped links are reported there, many times a round.
        testing::internal::CaptureStderr();

        LinkOwner owners[kOwners];
        std::atomic<bool> stopped{false};
        std::atomic<int> connected{0};
        std::atomic<int> parked{0};
        std::atomic<int> verdict{0};  // 1: the count is right and the links may be used
        std::vector<std::thread> threads;
        for (int i = 0; i < kOwners; ++i) {
            const unsigned seed = static_cast<unsigned>(random());
            threads.emplace_back([&, i, seed] {
                std::mt19937 r(seed);
                LinkOwner& owner = owners[i];
                // In a round that holds a dial, the first owner's link keeps the reconnect
                // thread dialing.
                const bool toPeer = !(holdADial && i == 0) && r() % 3 != 0;
                const int retries[] = {-1, 0, 2};
                ILink* link = pool.Connect("127.0.0.1", toPeer ? peer.Port() : refused,
                                           toPeer ? retries[r() % 3] : -1);
                ++connected;
                if (link != nullptr) {
                    owner.link = link;  // before SetCallback, which may tell the end
                    link->SetCallback(&owner);
                    for (int step = 0; step < 40 && !stopped.load(); ++step) {
                        switch (r() % 5) {
                            case 0:
                            case 1:
                                owner.Use([](ILink* l) { l->Send(11001, "s", 1, 0, 0, 0, 0); });
                                break;
                            case 2:
                                // The link that keeps the reconnect thread dialing stays until
                                // an attempt is held.
                                if (r() % 3 == 0 && (toPeer || holding.load()))
                                    owner.Use([](ILink* l) { l->Close(); });
                                break;
                            case 3:
                                owner.Use([](ILink* l) { l->GetIP(); });
                                break;
                            default:
                                WaitUntil([&] { return stopped.load(); },
                                          std::chrono::milliseconds(r() % 3));
                                break;
                        }
                    }
                }
                WaitUntil([&] { return stopped.load(); }, 5s);
                ++parked;
                WaitUntil([&] { return verdict.load() != 0; }, 10s);
                if (verdict.load() == 1) owner.Use(ExpectInert);
            });
        }
        // The peer drops connections meanwhile.
        const int drops = static_cast<int>(random() % 4);
        for (int d = 0; d < drops; ++d) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
            const int connections = peer.Connections();
            if (connections > 0) peer.Close(static_cast<int>(random() % connections));
        }
        if (holdADial) {
            // Only reconnect attempts come after the first connects.
            // No assertion stops the round here: its threads are joined below.
            EXPECT_TRUE(WaitUntil([&] { return connected.load() == kOwners; }));
            hold = true;
            EXPECT_TRUE(WaitUntil([&] { return holding.load(); }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 6));
        }
        stopping = true;
        pool.Stop();
        stopped = true;
        EXPECT_TRUE(WaitUntil([&] { return parked.load() == kOwners; }, 10s));
        int held = 0;
        for (LinkOwner& owner : owners) held += owner.Held() ? 1 : 0;
        // A reconnect thread left behind by Stop may still be ending its attempt.
        const bool counted = WaitUntil([&] { return pool.LinkCount() == held; }, 2s);
        EXPECT_TRUE(counted) << "round " << rounds << ": " << held << " links in hand, "
                             << pool.LinkCount() << " registered";
        verdict = counted ? 1 : 2;
        for (std::thread& thread : threads) thread.join();
        testing::internal::GetCapturedStderr();
        if (!counted) break;
        // Still registered and inert after every owner used its link once more.
        for (LinkOwner& owner : owners) owner.Use(ExpectInert);
        EXPECT_EQ(pool.LinkCount(), held);
        for (LinkOwner& owner : owners) {
            const std::vector<std::string> events = owner.Events();
            int gone = 0;
            for (const std::string& event : events)
                gone += event.find(",gone)") != std::string::npos;
            EXPECT_LE(gone, 1) << "round " << rounds;
            if (gone == 1) {
                EXPECT_NE(events.back().find(",gone)"), std::string::npos) << "nothing after it";
            }
        }
        stoppedInADial += dialMet.load() ? 1 : 0;
        heldAfterStop += held;
    }
    std::printf("%d rounds, %d stopped during a dial, %d links in hand after Stop\n", rounds,
                stoppedInADial, heldAfterStop);
    EXPECT_GT(stoppedInADial, 0);
}

}  // namespace
