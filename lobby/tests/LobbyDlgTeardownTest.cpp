// A main window destroyed without OnDestroy while a network thread is blocked in a send to the
// user-interface thread: the destructor must not wait for that thread forever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "platform/WindowMessage.h"
#include "protocol/MsgIds.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;
using NetTest::PumpUntil;

TEST_F(LobbyDlgTest, DestroyedWithoutOnDestroyWhileANetworkThreadWaitsOnIt) {
    Peer::CLocalPlatform platform;
    ASSERT_TRUE(platform.Start());
    ASSERT_TRUE(platform.WriteHome(home.Path()));
    home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
    auto dlg = std::make_unique<TestLobbyDlg>();
    ASSERT_TRUE(dlg->OnInitDialog());
    ASSERT_TRUE(PumpUntil([&] {
        auto auth = dlg->Net()->Registry()->GetAuthClient();
        return auth && auth->IsConnected();
    }));
    // A message arrives while this thread handles no events: the dispatcher waits in its send.
    platform.Send(Peer::Server::kAuth, 0, Peer::Result(MSGAUTHREGISTER, 0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Platform::PendingSendCount() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Platform::PendingSendCount(), 1);
    // Without the gate this would never return: end the test program instead of hanging.
    std::atomic<bool> done{false};
    std::thread watchdog([&done] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!done) {
            std::fprintf(stderr, "the main window's destructor waited on a blocked thread\n");
            std::_Exit(1);
        }
    });
    dlg.reset();
    done = true;
    watchdog.join();
    EXPECT_EQ(Platform::PendingSendCount(), 0);
}

}  // namespace
