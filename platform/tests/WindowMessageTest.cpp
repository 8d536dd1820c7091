/*
 * Checks the window messages that run on the user-interface thread, which is the thread of these
 * tests. PostMsg queues a message with its data and returns; SendMsg calls the receiver directly
 * on that thread, but from a worker it blocks until the event loop has handled the message. The
 * tests hold the loop back to see the state in between, using PendingSendCount to know that a
 * worker's send is queued. They also check that a worker is released when the gate closes or the
 * receiver is destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowMessage.h"

namespace {

struct Record {
    UINT id;
    WPARAM wParam;
    std::string text;  // from lParam when it carried a std::string
    bool onUiThread;
};

class Receiver : public QObject, public Platform::IMsgReceiver {
  public:
    std::vector<Record> got;
    // Set only while every message carries a std::string, because OnMessage then reads lParam as a
    // pointer to one.
    bool textData = false;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        Record r{id, wParam, {}, QThread::currentThread() == qApp->thread()};
        if (textData) r.text = *reinterpret_cast<const std::string*>(lParam);
        got.push_back(r);
        // Derived from wParam, so a sender can tell that its own message was handled: 7 gives 70.
        return static_cast<LRESULT>(wParam) * 10;
    }
};

class WidgetReceiver : public QWidget, public Platform::IMsgReceiver {
  public:
    int calls = 0;
    LRESULT OnMessage(UINT, WPARAM, LPARAM lParam) override {
        ++calls;
        return lParam + 1;
    }
};

// Waits, without running the event loop, until n cross-thread sends are queued.
bool WaitPending(int n) {
    // Gives up after 5000 waits of a millisecond, so a send that is not queued fails the test and
    // does not hang it.
    for (int i = 0; i < 5000; ++i) {
        if (Platform::PendingSendCount() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(WindowMessage, IdsKeepTheirNumbers) {
    // The numbers are written out, so an id that shifts is noticed.
    const std::pair<UINT, UINT> table[] = {
        {WM_LOBBY_NETMSG, 0x401},         {WM_LOBBY_LINKSTATE, 0x402},
        {WM_LOBBY_QUIT, 0x404},           {WM_LOBBY_LOGIN, 0x464},
        {WM_LOBBY_MSGBOXRESULT, 0x52C},   {WM_LOBBY_SEATPSD, 0x590},
        {WM_LOBBY_CHATINPUT, 0x5F4},      {WM_TIPLINK_VALUE, 0x658},
        {WM_TIPLINK_ID, 0x659},           {WM_TIPLINK_NUMBER, 0x6BC},
        {WM_GAMEBTNCMD, 0x720},           {WM_LOBBY_PLAYERMENU, 0x784},
        {WM_GAMEUSEPROP, 0x7E8},          {WM_LOBBY_USEPROP, 0x84C},
        {WM_SKINSCROLL, 0x2B10},          {WM_ENTERROOM, 0x2B11},
        {WM_HEADSELECT, 0x2B12},          {WM_ROOMSEATCLICK, 0x2B13},
        {WM_ROOMPLAYERTIP, 0x2B14},       {WM_LOBBY_FACE, 0x2B15},
        {WM_LOBBY_LEAVEROOM, 0x2B16},     {WM_SHOWROOMLIST, 0x2B17},
        {WM_SHOWCLASSLIST, 0x2B18},       {WM_PLAYERLISTNOTIFY, 0x2B19},
        {WM_LOBBY_ROOMINFO, 0x2B1A},      {WM_LOBBY_DOWNFILEDONE, 0x2B1B},
        {WM_LOBBY_UPDATEPACKAGE, 0x2B1C},
    };
    for (const auto& [id, number] : table) EXPECT_EQ(id, number);
}

TEST(WindowMessage, PostFromAWorkerCarriesItsDataByValueInOrder) {
    Receiver receiver;
    receiver.textData = true;
    std::thread worker([&] {
        std::string text = "第一";
        EXPECT_TRUE(Platform::PostMsg(&receiver, WM_ENTERROOM, 1, text));
        // The first message must still arrive with the old text, which shows that it was copied
        // when posted.
        text = "changed after posting";
        EXPECT_TRUE(Platform::PostMsg(&receiver, WM_SHOWROOMLIST, 2, std::string("two")));
    });
    worker.join();
    EXPECT_TRUE(receiver.got.empty());  // nothing runs before the loop does
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 2u);
    EXPECT_EQ(receiver.got[0].id, WM_ENTERROOM);
    EXPECT_EQ(receiver.got[0].text, "第一");
    EXPECT_TRUE(receiver.got[0].onUiThread);
    EXPECT_EQ(receiver.got[1].wParam, 2u);
    EXPECT_EQ(receiver.got[1].text, "two");
}

TEST(WindowMessage, PostToNoReceiverOrADestroyedOneDeliversNothing) {
    // A QObject that is not an IMsgReceiver is refused, as is a null target.
    QObject plain;
    EXPECT_FALSE(Platform::PostMsg(&plain, WM_LOBBY_QUIT, 0, 0));
    EXPECT_FALSE(Platform::PostMsg(nullptr, WM_LOBBY_QUIT, 0, 0));
    auto* receiver = new Receiver;
    receiver->textData = true;
    // True means queued, not delivered: the receiver is deleted before the loop runs.
    EXPECT_TRUE(Platform::PostMsg(receiver, WM_LOBBY_QUIT, 0, std::string("dropped")));
    delete receiver;
    QCoreApplication::processEvents();  // must not touch the deleted receiver
}

TEST(WindowMessage, SendOnTheUiThreadIsADirectCall) {
    WidgetReceiver window;
    // The answer is there without any event being processed.
    EXPECT_EQ(Platform::SendMsg(&window, WM_SKINSCROLL, 0, 41), 42);
    EXPECT_EQ(window.calls, 1);
    QObject plain;
    EXPECT_EQ(Platform::SendMsg(&plain, WM_SKINSCROLL, 0, 41), 0);
}

TEST(WindowMessage, SendFromAWorkerBlocksUntilHandled) {
    Receiver receiver;
    // -1 stands for "not returned yet"; the handler's answer here is 70.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = Platform::SendMsg(&receiver, WM_LOBBY_NETMSG, 7, 0); });
    ASSERT_TRUE(WaitPending(1));
    EXPECT_EQ(result.load(), -1);  // still waiting for the user-interface thread
    // Runs the event loop, which handles the queued message. Joining the worker without it would
    // block both threads.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }, 5000));
    worker.join();
    EXPECT_EQ(result.load(), 70);
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_TRUE(receiver.got[0].onUiThread);
    EXPECT_EQ(Platform::PendingSendCount(), 0);
}

TEST(WindowMessage, ClosingTheGateReleasesABlockedSenderUnhandled) {
    Receiver receiver;
    receiver.textData = true;
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        // This string ends with the worker's function, so once the send is released the queued
        // pointer is no longer valid and the message must not be handled.
        std::string onStack = "the sender's data";
        result =
            Platform::SendMsg(&receiver, WM_LOBBY_NETMSG, 3, reinterpret_cast<LPARAM>(&onStack));
        returned = true;
    });
    ASSERT_TRUE(WaitPending(1));
    Platform::CloseSendGate();
    worker.join();  // returns without the user-interface thread having run
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.got.empty());  // its data is gone: the message is never handled

    // While closed, a send from a worker returns at once; one on the UI thread still runs.
    std::thread late([&] { result = Platform::SendMsg(&receiver, WM_LOBBY_NETMSG, 4, 0); });
    late.join();
    EXPECT_EQ(result.load(), 0);
    // The next message carries 0 and not a string, so lParam must not be read as one.
    receiver.textData = false;
    EXPECT_EQ(Platform::SendMsg(&receiver, WM_LOBBY_LINKSTATE, 5, 0), 50);
    // The gate is shared by the whole process, so it is opened again for later tests. Events are
    // then processed once more to show that neither released message comes back.
    Platform::OpenSendGate();
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0].id, WM_LOBBY_LINKSTATE);
}

TEST(WindowMessage, SendToAReceiverDestroyedWhileQueuedReturnsZero) {
    auto* receiver = new Receiver;
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = Platform::SendMsg(receiver, WM_LOBBY_NETMSG, 9, 0); });
    ASSERT_TRUE(WaitPending(1));
    // Destroying the receiver must itself release the worker, since no event loop runs before the
    // join.
    delete receiver;
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

}  // namespace
