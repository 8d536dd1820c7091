// Main-window tests against the local platform: its servers started on loopback, the program
// folder written by it, and svr.ini naming its servers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/AuthBodies.h"
#include "testing/peer/LocalPlatform.h"

namespace LobbyTest {

// The digest of "123456", the platform's tester's password.
constexpr char kTesterDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";

// A main window whose authentication answer only sets up the session, without the lobby login
// behind it unless wholeLogin is set.
class AuthOnlyLobbyDlg : public TestLobbyDlg {
  public:
    void OnMSGAUTHLOGINRE(const AuthLoginResult& r) override {
        Self().userNumber = r.userNumber;
        std::memcpy(Self().token.data(), r.token, 16);
        loggedIn = r.result == 0;
        if (wholeLogin) {
            CLobbyDlg::OnMSGAUTHLOGINRE(r);
        } else {
            // The login this window stops at is answered: nothing waits for the lobby server.
            Timers().KillTimer(IDT_LOBBY_LOGINWAIT);
        }
    }
    bool loggedIn = false;
    bool wholeLogin = false;  // with the main window's own handling
};

class PlatformLobbyTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
    }
    // Once the authentication link is up, logs the tester in at the login window and waits
    // for the answer.
    static void LogInTester(AuthOnlyLobbyDlg& dlg) {
        ASSERT_TRUE(NetTest::PumpUntil([&] {
            auto auth = dlg.Net()->Registry()->GetAuthClient();
            return auth && auth->IsConnected();
        }));
        ASSERT_NE(dlg.LoginDlg(), nullptr);
        ASSERT_NO_FATAL_FAILURE(LogIn(*dlg.LoginDlg(), "tester", "123456"));
        ASSERT_TRUE(NetTest::PumpUntil([&] { return dlg.loggedIn; }));
    }
    // Waits a bounded time for a message box with that text.
    bool WaitBox(const std::string& text) {
        return NetTest::PumpUntil([&] { return boxes.Has(text); });
    }

    Peer::CLocalPlatform platform;
    MsgBoxRecorder boxes;
};

}  // namespace LobbyTest
