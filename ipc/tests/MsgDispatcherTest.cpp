/*
 * Checks that MsgDispatcher carries channel callbacks from any thread to handlers on the main
 * thread, in order and with their own copy of the data. A recording owner notes each handler call
 * and the thread it ran on. The tests create the dispatch window, make callbacks from a plain
 * thread or a real channel, and then run the Qt event loop, since queued calls are delivered only
 * there. A running QCoreApplication is needed, and the test body must be on its main thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "IpcTestSupport.h"
#include "ipc/Channel.h"
#include "ipc/MsgDispatcher.h"
#include "ipc/PipePath.h"

namespace {

using namespace IpcTest;

// An owner as the proxy and the controller are: it records what reaches it, and where.
class Owner : public MsgDispatcher<Owner> {
  public:
    struct Call {
        unsigned message;
        std::string data;
        int value;
        bool onMainThread;
    };
    std::vector<Call> calls;
    std::string throwOn;  // a payload whose handling throws

    void OnPipeMessage(const char* data, int length) {
        // Recorded before the throw, so a message whose handler fails still counts as a call.
        Record(WM_IPC_MESSAGE, std::string(data, static_cast<size_t>(length)), length);
        if (!throwOn.empty() && calls.back().data == throwOn) throw std::runtime_error("handler");
    }
    void OnPipeConnected(int pid) { Record(WM_IPC_CONNECTED, "", pid); }
    void OnPipeError(int error) { Record(WM_IPC_ERROR, "", error); }

    bool WaitCalls(size_t n) {
        // Waiting this way runs the event loop, which is what delivers the queued calls; a plain
        // sleep would see none. It gives up after 10000 ms. The vector needs no lock because
        // handlers and test share the main thread.
        return QTest::qWaitFor([&] { return calls.size() >= n; }, 10000);
    }

  private:
    void Record(unsigned message, std::string data, int value) {
        calls.push_back({message, std::move(data), value,
                         QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
};

TEST(MsgDispatcherTest, CallsFromAnotherThreadArriveInOrderOnTheMainThread) {
    Owner owner;
    // The window must exist before the thread starts, as callbacks made without one are dropped.
    owner.CreateDispatchWindow();
    std::thread io([&] {
        owner.OnChannelConnected(nullptr, 4711);
        char buffer[] = "first";
        owner.OnMessageReceived(nullptr, buffer, 5);
        buffer[0] = 'X';  // the channel reuses its buffer at once
        // Length 0 with a filled buffer must give an empty message, so the length decides and not
        // the buffer's content.
        owner.OnMessageReceived(nullptr, buffer, 0);
        owner.OnMessageReceived(nullptr, "second", 6);
        owner.OnChannelError(nullptr, 104);
    });
    // After the join all five calls have been made, so an empty list shows that they are queued
    // and were not run on the calling thread.
    io.join();
    EXPECT_TRUE(owner.calls.empty());  // nothing runs until the main thread's loop does
    ASSERT_TRUE(owner.WaitCalls(5));
    const std::vector<Owner::Call> expected = {{WM_IPC_CONNECTED, "", 4711, true},
                                               {WM_IPC_MESSAGE, "first", 5, true},
                                               {WM_IPC_MESSAGE, "", 0, true},
                                               {WM_IPC_MESSAGE, "second", 6, true},
                                               {WM_IPC_ERROR, "", 104, true}};
    ASSERT_EQ(owner.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(owner.calls[i].message, expected[i].message) << i;
        EXPECT_EQ(owner.calls[i].data, expected[i].data) << i;
        EXPECT_EQ(owner.calls[i].value, expected[i].value) << i;
        EXPECT_TRUE(owner.calls[i].onMainThread) << i;
    }
}

TEST(MsgDispatcherTest, AThrowingHandlerEndsOnlyThatMessage) {
    Owner owner;
    owner.throwOn = "bad";
    owner.CreateDispatchWindow();
    std::thread io([&] {
        owner.OnMessageReceived(nullptr, "bad", 3);
        owner.OnMessageReceived(nullptr, "good", 4);
    });
    io.join();
    // The two calls include the one that threw: "bad" is at index 0 and "good" at index 1, which
    // shows that the queue goes on after the exception.
    ASSERT_TRUE(owner.WaitCalls(2));
    EXPECT_EQ(owner.calls[1].data, "good");
}

TEST(MsgDispatcherTest, CallsWithoutAWindowOrAfterTheOwnerAreDropped) {
    {
        Owner owner;
        owner.OnMessageReceived(nullptr, "lost", 4);  // no window yet
        owner.CreateDispatchWindow();
        owner.OnMessageReceived(nullptr, "pending", 7);
        // The owner goes before the loop runs: its queued call and the copy go with it.
    }
    // The second owner runs the event loop after the first is gone, so a call left over from the
    // first would get its chance to surface here. Exactly one call, the error, may arrive.
    Owner later;
    later.CreateDispatchWindow();
    later.OnChannelError(nullptr, 1);
    ASSERT_TRUE(later.WaitCalls(1));
    EXPECT_EQ(later.calls.size(), 1u);
    EXPECT_EQ(later.calls[0].message, WM_IPC_ERROR);
}

using MsgDispatcherChannelTest = IpcFixture;

TEST_F(MsgDispatcherChannelTest, TwoFramesInOneReadThenTheErrorReachTheOwnerInOrder) {
    Owner owner;
    owner.CreateDispatchWindow();
    const std::string name = Name("hop");
    IPC::Channel* server = IPC::CreateChannel(name.c_str(), &owner, 0);
    // The server has to be listening before the peer can connect to the socket path.
    ASSERT_EQ(server->Connect(), 1);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(IPC::SocketPath(name)));
    // Takes the 20 bytes the server sends first, the length of a hello: 16 of header and 4 of pid.
    ASSERT_EQ(peer.Read(20).size(), 20u);
    // One write of 20 + 18 + 18 = 56 bytes, so the hello and both messages can reach the channel
    // in a single read.
    ASSERT_TRUE(peer.Write(Hello(1) + Frame(0xF001, "m1") + Frame(0xF001, "m2")));
    peer.Close();
    ASSERT_TRUE(owner.WaitCalls(4));
    // The channel is closed and released while the owner, which it calls as its listener, is still
    // alive.
    server->Close();
    server->Release();
    ASSERT_EQ(owner.calls.size(), 4u);
    EXPECT_EQ(owner.calls[0].message, WM_IPC_CONNECTED);
    // The hello claims pid 1, yet the owner is told this process's own id, which is the true other
    // end of the socket. The number in the payload is not what gets reported.
    EXPECT_EQ(owner.calls[0].value, ::getpid());
    EXPECT_EQ(owner.calls[1].data, "m1");
    EXPECT_EQ(owner.calls[2].data, "m2");
    EXPECT_EQ(owner.calls[3].message, WM_IPC_ERROR);
    // An orderly close by the peer arrives as error 0, after both messages.
    EXPECT_EQ(owner.calls[3].value, 0);
    for (const auto& call : owner.calls) EXPECT_TRUE(call.onMainThread);
}

}  // namespace
