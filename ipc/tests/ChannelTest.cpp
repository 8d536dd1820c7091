/*
 * Exercises IPC channels over real local sockets, with both ends in this process except where
 * another user is needed. A listener records the events that arrive on the I/O thread, and the
 * test thread waits for a count before it looks at them. RawPeer stands in for one end where the
 * exact bytes on the wire matter, or where a peer must misbehave, stall or hang up. Checks that
 * nothing more happens sleep briefly and then compare the count again.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "IpcTestSupport.h"
#include "ipc/Channel.h"
#include "ipc/PipePath.h"

namespace {

using namespace IpcTest;
using namespace std::chrono_literals;

// Releases a channel when the test ends, also on an early return.
struct ChannelDeleter {
    void operator()(IPC::Channel* c) const {
        if (c) c->Release();
    }
};
using ChannelPtr = std::unique_ptr<IPC::Channel, ChannelDeleter>;

// Mode 0 makes the server end and mode 1 the client. Declare the listener before the ChannelPtr,
// so that the channel is released before its listener is destroyed.
ChannelPtr Make(const std::string& name, IPC::IListener* listener, int mode) {
    return ChannelPtr(IPC::CreateChannel(name.c_str(), listener, mode));
}

uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Reads little-endian, highest byte first: the bytes 01 F0 02 00 grow as 0x00, 0x02, 0x02F0,
    // 0x02F001. The cast to uint8_t keeps a byte such as 0xF0 from being sign-extended.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

using ChannelTest = IpcFixture;

TEST_F(ChannelTest, ServerAndClientGreetAndTalk) {
    const std::string name = Name();
    RecordingListener serverEvents, clientEvents;
    ChannelPtr server = Make(name, &serverEvents, 0);
    ASSERT_TRUE(server->IsServer());
    // Connect succeeds on a server that has no client yet; IsConnected turns 1 only after the
    // greeting.
    ASSERT_EQ(server->Connect(), 1);
    EXPECT_EQ(server->IsConnected(), 0);

    ChannelPtr client = Make(name, &clientEvents, 1);
    ASSERT_FALSE(client->IsServer());
    ASSERT_EQ(client->Connect(), 1);
    ASSERT_TRUE(serverEvents.WaitCount(1));
    ASSERT_TRUE(clientEvents.WaitCount(1));
    EXPECT_EQ(server->IsConnected(), 1);
    EXPECT_EQ(client->IsConnected(), 1);

    ASSERT_EQ(client->Send("ping", 4), 1);
    // An empty payload is a valid message and must be delivered. The client therefore sees three
    // events: connected, the empty message and "pong!".
    ASSERT_EQ(server->Send("", 0), 1);
    ASSERT_EQ(server->Send("pong!", 5), 1);
    ASSERT_TRUE(serverEvents.WaitCount(2));
    ASSERT_TRUE(clientEvents.WaitCount(3));

    const auto s = serverEvents.Events();
    EXPECT_EQ(s[0].kind, Event::kConnected);
    // Both ends live in this process, so each one must report our own pid for its peer.
    EXPECT_EQ(s[0].value, ::getpid());
    EXPECT_EQ(s[0].channel, server.get());
    EXPECT_NE(s[0].thread, std::this_thread::get_id());  // the I/O thread
    EXPECT_EQ(s[1].kind, Event::kMessage);
    EXPECT_EQ(s[1].data, "ping");
    const auto c = clientEvents.Events();
    EXPECT_EQ(c[0].kind, Event::kConnected);
    EXPECT_EQ(c[0].value, ::getpid());
    EXPECT_EQ(c[1].data, "");
    EXPECT_EQ(c[2].data, "pong!");
    EXPECT_EQ(c[2].channel, client.get());

    // The socket file is private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(IPC::SocketPath(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    server->Close();
    EXPECT_EQ(server->IsConnected(), 0);
    EXPECT_NE(::access(IPC::SocketPath(name).c_str(), F_OK), 0);  // removed by Close
}

TEST_F(ChannelTest, SendBeforeConnectionIsQueuedBehindTheHelloAndPidComesFromTheSocket) {
    const std::string name = Name();
    RecordingListener events;
    ChannelPtr server = Make(name, &events, 0);
    ASSERT_EQ(server->Connect(), 1);
    // No client exists yet, so both frames have to wait in the queue and keep their order.
    ASSERT_EQ(server->Send("early", 5), 1);
    ASSERT_EQ(server->Send("second", 6), 1);

    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    // A hello is a 16-byte header and a 4-byte payload, 20 bytes in all. The first word is the
    // payload length, 4, and the pid is the payload at 16.
    const std::string hello = peer.Read(20);
    ASSERT_EQ(hello.size(), 20u);
    EXPECT_EQ(U32At(hello, 0), 4u);
    EXPECT_EQ(U32At(hello, 4), 0xFFFFFFFEu);
    EXPECT_EQ(U32At(hello, 8), 0x0002FFFFu);  // type 0xFFFF, priority 2
    EXPECT_EQ(U32At(hello, 16), static_cast<uint32_t>(::getpid()));
    const std::string first = peer.Read(16 + 5);
    const std::string second = peer.Read(16 + 6);
    ASSERT_EQ(first.size(), 21u);
    ASSERT_EQ(second.size(), 22u);  // exactly the payload, no padding on the wire
    // The low half, 0xF001, is the type of a data frame; the high half is priority 2, the same as
    // the hello's.
    EXPECT_EQ(U32At(first, 8), 0x0002F001u);
    EXPECT_EQ(first.substr(16), "early");
    EXPECT_EQ(second.substr(16), "second");
    // The word at 12 must grow from frame to frame. Only the order is checked, not the values.
    EXPECT_LT(U32At(hello, 12), U32At(first, 12));
    EXPECT_LT(U32At(first, 12), U32At(second, 12));

    // A hello that claims another process is reported with the pid the socket tells.
    ASSERT_TRUE(peer.Write(Hello(999999) + Frame(0xF001, "data") + Hello(888888)));
    // The three events are connected, data and connected again: a second hello in mid-stream is
    // reported like the first.
    ASSERT_TRUE(events.WaitCount(3));
    const auto e = events.Events();
    EXPECT_EQ(e[0].kind, Event::kConnected);
    EXPECT_EQ(e[0].value, ::getpid());
    EXPECT_EQ(e[1].data, "data");
    EXPECT_EQ(e[2].kind, Event::kConnected);
    EXPECT_EQ(e[2].value, ::getpid());
    EXPECT_EQ(server->PeerPid(), ::getpid());
}

TEST_F(ChannelTest, SecondServerAndSecondClientAreRefused) {
    const std::string name = Name();
    RecordingListener first, second, client1, client2;
    ChannelPtr server = Make(name, &first, 0);
    ASSERT_EQ(server->Connect(), 1);
    ChannelPtr rival = Make(name, &second, 0);
    // The name is already taken by the first server, so creation itself fails to get a pipe, and
    // Connect and Send then answer 0.
    EXPECT_FALSE(rival->HasPipe());
    EXPECT_EQ(rival->Connect(), 0);
    EXPECT_EQ(rival->Send("x", 1), 0);
    rival.reset();  // releasing the refused one leaves the first server's socket alone

    ChannelPtr client = Make(name, &client1, 1);
    ASSERT_EQ(client->Connect(), 1);
    ASSERT_TRUE(first.WaitCount(1));
    ASSERT_TRUE(client1.WaitCount(1));

    // One client only.
    ChannelPtr extra = Make(name, &client2, 1);
    EXPECT_EQ(extra->Connect(), 0);
    // The refused client must not have disturbed the first connection, so a message still has to
    // get through.
    ASSERT_EQ(client->Send("still here", 10), 1);
    ASSERT_TRUE(first.WaitCount(2));
    EXPECT_EQ(first.Events()[1].data, "still here");
    EXPECT_EQ(second.Count(), 0u);
    EXPECT_EQ(client2.Count(), 0u);
}

TEST_F(ChannelTest, SocketFileLeftByACrashIsReplaced) {
    const std::string name = Name();
    const std::string path = IPC::SocketPath(name);
    {
        // A server that died without removing its socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the socket file, and closing the descriptor does not remove it. That is
        // just the state a killed server leaves behind.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most size - 1 bytes are copied into a zeroed array, so the path stays
        // zero-terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_EQ(::access(path.c_str(), F_OK), 0);
    RecordingListener events;
    ChannelPtr server = Make(name, &events, 0);
    ASSERT_EQ(server->Connect(), 1);
    RawPeer peer;
    // A connection through the same path shows that the file now belongs to the new server; the
    // stale one would refuse it.
    ASSERT_TRUE(peer.Connect(path));
    ASSERT_TRUE(peer.Write(Hello(1)));
    ASSERT_TRUE(events.WaitCount(1));
}

TEST_F(ChannelTest, ClientWithoutServerHasNoPipe) {
    RecordingListener events;
    ChannelPtr client = Make(Name(), &events, 1);
    // The client looks for its server when it is created, so with none there it has no pipe even
    // before Connect. Close must still be accepted and raise no event.
    EXPECT_FALSE(client->HasPipe());
    EXPECT_EQ(client->Connect(), 0);
    EXPECT_EQ(client->Send("x", 1), 0);
    client->Close();
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(ChannelTest, BadNamesAndAnUninitialisedLibraryGiveNoPipe) {
    RecordingListener events;
    // SocketPath gives an empty path for each of these: the first name is empty and the other two
    // hold a slash.
    for (const char* bad : {"", "a/b", "../x"}) {
        ChannelPtr c = Make(bad, &events, 0);
        EXPECT_EQ(c->Connect(), 0) << bad;
    }
    const std::string name = Name();
    IPC::Shutdown();
    // The name is good this time, so only the stopped library can make Connect fail.
    ChannelPtr c = Make(name, &events, 0);
    EXPECT_EQ(c->Connect(), 0);
    EXPECT_EQ(events.Count(), 0u);
    ASSERT_EQ(IPC::Initialize("again"), 1);  // the library can be started again
    // A second start while the library is running is refused, and the channel made below shows
    // that the first start still holds.
    EXPECT_EQ(IPC::Initialize("twice"), 0);
    ChannelPtr d = Make(name, &events, 0);
    EXPECT_EQ(d->Connect(), 1);
}

TEST_F(ChannelTest, PeerErrorsAreReported) {
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"peer closes", "", 0},
        {"frame over the cap", Frame(0xF001, "", 1, 64 * 1024), 0},
        {"256 MiB frame", Frame(0xF001, "", 1, 0x10000000), 0},
    };
    // Each case gets its own name and server. The bytes follow a hello and one good frame, so the
    // events must be connected, "before" and the error, in that order.
    for (const Case& c : cases) {
        const std::string name = Name();
        RecordingListener events;
        ChannelPtr server = Make(name, &events, 0);
        ASSERT_EQ(server->Connect(), 1);
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
        // Take the server's hello first, so that its write has ended before we hang up.
        ASSERT_EQ(peer.Read(20).size(), 20u);
        ASSERT_TRUE(peer.Write(Hello(1) + Frame(0xF001, "before") + c.bytes));
        // The case without bytes is the one where the peer hangs up; the others keep the socket
        // open, so their error must come from the frame itself.
        if (c.bytes.empty()) peer.Close();
        ASSERT_TRUE(events.WaitCount(3)) << c.what;
        const auto e = events.Events();
        EXPECT_EQ(e[1].data, "before") << c.what;
        EXPECT_EQ(e[2].kind, Event::kError) << c.what;
        EXPECT_EQ(e[2].value, c.error) << c.what;
        // Nothing more is read from a stream that failed.
        if (!c.bytes.empty()) peer.Write(Frame(0xF001, "after"));
        // Gives a stray event time to arrive before the count is taken again.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(events.Count(), 3u) << c.what;
    }
}

TEST_F(ChannelTest, ASendThatCannotBeMadeFailsAndQueuesNothing) {
    const std::string name = Name();
    RecordingListener events;
    ChannelPtr server = Make(name, &events, 0);
    ASSERT_EQ(server->Connect(), 1);
    // A payload of 64 KiB is over the limit for a frame, while the 60000-byte chunks of the flush
    // test are accepted.
    const std::string huge(64 * 1024, 'h');
    EXPECT_EQ(server->Send(huge.data(), static_cast<int>(huge.size())), 0);
    EXPECT_EQ(server->Send("x", -1), 0);
    EXPECT_EQ(server->Send(nullptr, 3), 0);
    EXPECT_EQ(server->SendMessage(nullptr), 0);
    const std::string foreign = Frame(0xF001, "view");
    // A message that is a view of bytes held elsewhere is refused too, even though the frame
    // itself is well formed.
    EXPECT_EQ(server->SendMessage(
                  std::make_unique<IPC::Message>(reinterpret_cast<const uint8_t*>(foreign.data()))),
              0);
    // Queued after all the refused sends, this frame shows what they left behind: the peer must
    // get it straight after the hello, as 16 + 2 = 18 bytes.
    ASSERT_EQ(server->Send("ok", 2), 1);

    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    ASSERT_EQ(peer.Read(20).size(), 20u);  // hello
    const std::string next = peer.Read(18);
    ASSERT_EQ(next.size(), 18u);
    EXPECT_EQ(U32At(next, 0), 2u);  // the good frame follows the hello; no empty frame between
    EXPECT_EQ(next.substr(16), "ok");
}

TEST_F(ChannelTest, ClosingWithIoInFlightStopsEveryCallAndLeavesTheNextChannelAlone) {
    const std::string name = Name();
    RecordingListener oldEvents, newEvents;
    ChannelPtr server = Make(name, &oldEvents, 0);
    ASSERT_EQ(server->Connect(), 1);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    ASSERT_TRUE(peer.Write(Hello(1)));
    ASSERT_TRUE(oldEvents.WaitCount(1));

    // The peer floods us while it reads nothing, so reads and a write are in flight.
    std::atomic<bool> flood{true};
    std::thread writer([&] {
        // The writer runs until flood is cleared or a write fails, which happens once the server's
        // socket is closed.
        const std::string frame = Frame(0xF001, std::string(1000, 'f'));
        while (flood && peer.Write(frame)) {
        }
    });
    const std::string chunk(8000, 'w');
    // 200 * 8000 = 1,600,000 bytes to a peer that never reads, so part of them is still waiting
    // when the channel is closed. The results are not checked, since only the pending write
    // matters.
    for (int i = 0; i < 200; ++i) server->Send(chunk.data(), static_cast<int>(chunk.size()));
    ASSERT_TRUE(oldEvents.WaitCount(50));
    server->Close();
    // Taken after Close has returned. From here on the old listener must not be called again,
    // which is checked by the same count at the end.
    const size_t atClose = oldEvents.Count();
    EXPECT_EQ(server->IsConnected(), 0);
    EXPECT_EQ(server->Send("late", 4), 0);

    // A new server on the same name: only its own peer reaches it.
    ChannelPtr next = Make(name, &newEvents, 0);
    ASSERT_EQ(next->Connect(), 1);
    RawPeer peer2;
    ASSERT_TRUE(peer2.Connect(IPC::SocketPath(name)));
    ASSERT_TRUE(peer2.Write(Hello(2) + Frame(0xF001, "new")));
    ASSERT_TRUE(newEvents.WaitCount(2));
    flood = false;
    EXPECT_TRUE(peer.WaitClosed());  // the old channel's socket is closed
    // Joined only after the old socket is known to be closed, so a write blocked on a full socket
    // has failed and the thread can end.
    writer.join();
    // The old channel is released while the new one is in use, to show that this neither raises a
    // late event nor touches the new connection.
    server.reset();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(oldEvents.Count(), atClose);
    const auto e = newEvents.Events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].channel, next.get());
    EXPECT_EQ(e[1].data, "new");
    EXPECT_EQ(e[1].channel, next.get());
}

// Closes and releases its channel from inside a listener call, as an owner may.
struct ClosingListener : RecordingListener {
    // A plain pointer set by the test before Connect; the listener gives up the reference itself.
    IPC::Channel* channel = nullptr;
    void OnMessageReceived(IPC::IChannel* c, const char* data, int length) override {
        // Recording comes first, so the event count rises before the channel is closed and
        // released. A test that needs the release to be over has to wait for the released flag.
        RecordingListener::OnMessageReceived(c, data, length);
        channel->Close();
        channel->Release();
        channel = nullptr;
        released = true;
    }
    std::atomic<bool> released{false};
};

TEST_F(ChannelTest, CloseAndReleaseInsideAListenerCall) {
    const std::string name = Name();
    ClosingListener events;
    // Not a ChannelPtr, because the listener releases the channel and a second release must not
    // follow.
    events.channel = IPC::CreateChannel(name.c_str(), &events, 0);
    ASSERT_EQ(events.channel->Connect(), 1);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    // Two frames in one read: the second must not be delivered to the closed channel.
    ASSERT_TRUE(peer.Write(Hello(1) + Frame(0xF001, "one") + Frame(0xF001, "two")));
    // The two events are the connection and "one".
    ASSERT_TRUE(events.WaitCount(2));
    EXPECT_TRUE(peer.WaitClosed());
    const auto until = std::chrono::steady_clock::now() + kWait;
    // The count reaches 2 before the listener call has finished. The listener is a local of this
    // test, so the test must not go on to its end while that call is still closing the channel.
    while (!events.released && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(events.released);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(events.Count(), 2u);
}

// Holds the I/O thread inside its first data call until released.
class BlockingListener : public RecordingListener {
  public:
    // The event is recorded before the block, so tests can count it while the thread is held. The
    // wait gives up m_mutex, which lets WaitEntered and Release take it, and it ends after kWait
    // at the latest, so a failed test does not hang. Once released, later calls pass straight
    // through.
    void OnMessageReceived(IPC::IChannel* channel, const char* data, int length) override {
        RecordingListener::OnMessageReceived(channel, data, length);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kWait, [this] { return m_released; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers the case where the I/O thread got there first: the wait then
        // returns at once instead of missing the signal.
        return m_changed.wait_for(lock, kWait, [this] { return m_entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

TEST_F(ChannelTest, AFrameRefusedWhileTheLibraryStopsIsNotKept) {
    const std::string name = Name();
    BlockingListener serverEvents;
    RecordingListener clientEvents;
    ChannelPtr server = Make(name, &serverEvents, 0);
    ASSERT_EQ(server->Connect(), 1);
    ChannelPtr client = Make(name, &clientEvents, 1);
    ASSERT_EQ(client->Connect(), 1);
    ASSERT_TRUE(clientEvents.WaitCount(1));
    // The I/O thread is held in the server's listener, so the stop that follows cannot close
    // the channels yet: a send in between finds the library refusing work.
    ASSERT_EQ(client->Send("hold", 4), 1);
    ASSERT_TRUE(serverEvents.WaitEntered());
    // The I/O thread is held from here on, so nothing leaves the queue and the count can change
    // only through Send.
    const size_t before = server->QueuedFrames();
    // Runs on its own thread because the stop cannot finish while the listener holds the I/O
    // thread.
    std::thread stopper([] { IPC::Shutdown(); });
    size_t accepted = 0;
    int result = 1;
    // The moment when the stop takes effect is not known, so small sends go on until one is
    // refused. The pause after each accepted send lets the other thread get ahead, and the bound
    // of 10000 ends the loop if no refusal comes.
    for (int i = 0; i < 10000 && result == 1; ++i) {
        result = server->Send("x", 1);
        if (result == 1) {
            ++accepted;
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(result, 0);
    // Each accepted frame is still queued and the refused one has left no trace. With 3 accepted
    // sends, for example, the queue is exactly 3 longer than before.
    EXPECT_EQ(server->QueuedFrames(), before + accepted);
    // Must come before the join: the stop waits for the I/O thread, which waits here for the
    // release.
    serverEvents.Release();
    stopper.join();
    EXPECT_EQ(server->QueuedFrames(), 0u);
}

TEST_F(ChannelTest, ShutdownBeforeCloseEndsAllCalls) {
    const std::string name = Name();
    RecordingListener serverEvents, clientEvents;
    ChannelPtr server = Make(name, &serverEvents, 0);
    ASSERT_EQ(server->Connect(), 1);
    ChannelPtr client = Make(name, &clientEvents, 1);
    ASSERT_EQ(client->Connect(), 1);
    ASSERT_TRUE(serverEvents.WaitCount(1));
    IPC::Shutdown();
    // The channel has not been closed by its owner yet, but the stopped library already refuses
    // the send.
    EXPECT_EQ(client->Send("x", 1), 0);
    server->Close();
    client->Close();
    // The only event is the connection: neither the stop nor the later Close is reported as an
    // error.
    EXPECT_EQ(serverEvents.Count(), 1u);
    ASSERT_TRUE(clientEvents.WaitCount(1));
    EXPECT_EQ(clientEvents.Count(), 1u);
}

TEST_F(ChannelTest, ClientOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    const std::string name = Name();
    RecordingListener events;
    ChannelPtr server = Make(name, &events, 0);
    ASSERT_EQ(server->Connect(), 1);
    const std::string path = IPC::SocketPath(name);
    const std::string hello = Hello(4321) + Frame(0xF001, "intruder");

    // Exit 0: connected and was dropped without a byte; 1: got an answer; 3: could not connect.
    const pid_t child = RunAsOtherUser([&]() -> int {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies the terminating zero as well. The path fits, since SocketPath returns none that
        // would fill sun_path completely.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 3;
        // A failed send means that the server has already hung up, which is the wanted result.
        // MSG_NOSIGNAL turns the broken pipe into an error; the signal would kill the child before
        // it could return its status.
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) return 0;
        pollfd p{fd, POLLIN, 0};
        // Status 2 means that the server neither answered nor hung up within 10 seconds.
        if (::poll(&p, 1, 10000) <= 0) return 2;
        char byte;
        return ::recv(fd, &byte, 1, 0) > 0 ? 1 : 0;
    });
    ASSERT_GT(child, 0);
    const int status = WaitChild(child);
    // A system that does not allow the change of user says nothing about the channel, so the test
    // is skipped rather than failed.
    if (status == kCannotDrop) GTEST_SKIP() << "cannot change to another user here";
    EXPECT_EQ(status, 0);

    // The server still waits for its own user's client.
    EXPECT_EQ(events.Count(), 0u);
    // The refused client must not use up the server's one place: a peer of the right user connects
    // afterwards and is greeted.
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(path));
    ASSERT_TRUE(peer.Write(Hello(1)));
    ASSERT_TRUE(events.WaitCount(1));
    EXPECT_EQ(events.Events()[0].value, ::getpid());
}

TEST_F(ChannelTest, ServerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
    const std::string name = Name();
    const std::string path = IPC::SocketPath(name);
    // The child writes one byte to this pipe once it is listening. Without it the client could be
    // created too early and fail for lack of a server, which would prove nothing.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child's status tells how far it got: 0 the client hung up without sending, 1 bytes
    // arrived, 2 nobody connected, 3 the socket could not be set up, 4 the ready byte could not be
    // written.
    const pid_t child = RunAsOtherUser([&]() -> int {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd, 1) != 0) {
            return 3;
        }
        ::chmod(path.c_str(), 0777);
        char go = 1;
        if (::write(ready[1], &go, 1) != 1) return 4;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return 2;
        const int peer = ::accept(fd, nullptr, nullptr);
        // Wait until the client hangs up.
        pollfd q{peer, POLLIN, 0};
        ::poll(&q, 1, 10000);
        char byte;
        return ::recv(peer, &byte, 1, 0) > 0 ? 1 : 0;
    });
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    char go = 0;
    pollfd p{ready[0], POLLIN, 0};
    // The parent has closed its own write end, so a child that ends early closes the pipe: poll
    // wakes, read returns 0 and started is false without the full 10-second wait.
    const bool started = ::poll(&p, 1, 10000) > 0 && ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    if (!started) {
        const int status = WaitChild(child);
        if (status == kCannotDrop) GTEST_SKIP() << "cannot change to another user here";
        FAIL() << "the other user's server did not start: " << status;
    }
    RecordingListener events;
    ChannelPtr client = Make(name, &events, 1);
    EXPECT_FALSE(client->HasPipe());
    EXPECT_EQ(client->Connect(), 0);
    // Status 0 also shows that the client did reach the server and turned away by itself, since
    // the child returns 2 when nobody connects.
    EXPECT_EQ(WaitChild(child), 0);  // our hello was never written to it
    EXPECT_EQ(events.Count(), 0u);
}

// A close after Flush loses nothing even when the peer reads late: the frames that filled the
// socket are all written before Flush says so. A peer that stops reading makes Flush time out,
// and one that hangs up makes it fail at once.
TEST_F(ChannelTest, FlushWaitsUntilTheQueueIsWritten) {
    const std::string name = Name();
    RecordingListener events;
    ChannelPtr server = Make(name, &events, 0);
    ASSERT_EQ(server->Connect(), 1);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    ASSERT_EQ(peer.Read(20).size(), 20u);  // hello
    // Far more than the socket holds.
    const std::string chunk(60000, 'f');
    // 100 frames of 60000 bytes are 6,000,000 bytes of payload.
    constexpr int kFrames = 100;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(server->Send(chunk.data(), static_cast<int>(chunk.size())), 1);
    }
    EXPECT_FALSE(server->Flush(50));  // nobody reads yet
    size_t received = 0;
    std::thread reader([&] {
        // Each round takes one whole frame, a 16-byte header and its payload. The sum is a plain
        // variable, so the test thread reads it only after the join.
        for (int i = 0; i < kFrames; ++i) received += peer.Read(16 + chunk.size()).size();
    });
    // Flush runs while the reader drains the socket. Its result is kept and checked after the
    // join, next to the byte count.
    const bool flushed = server->Flush(10000);
    EXPECT_TRUE(server->Flush(0));  // nothing left: at once
    server->Close();
    reader.join();
    EXPECT_TRUE(flushed);
    // 100 * (16 + 60000) = 6,001,600 bytes: closing right after the flush has cut nothing off.
    EXPECT_EQ(received, kFrames * (16 + chunk.size()));
    EXPECT_FALSE(server->Flush(0));  // closed

    // A peer that has gone: the write fails and Flush does not wait for its time-out.
    const std::string otherName = Name();
    ChannelPtr other = Make(otherName, &events, 0);
    ASSERT_EQ(other->Connect(), 1);
    RawPeer gone;
    ASSERT_TRUE(gone.Connect(IPC::SocketPath(otherName)));
    ASSERT_EQ(gone.Read(20).size(), 20u);
    gone.Close();
    // The results are ignored, because the channel may notice the lost peer partway and refuse the
    // remaining sends.
    for (int i = 0; i < kFrames; ++i) other->Send(chunk.data(), static_cast<int>(chunk.size()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(other->Flush(8000));
    // The bound of 5 seconds lies below the 8 seconds given to Flush, so a false answer that came
    // only from the time-out fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
