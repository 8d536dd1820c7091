// The main window while a slow name server looks up the servers' host names: the window answers
// the window system meanwhile, and the connects and the game list's addresses follow once the
// names are answered.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <string>

#include "account/LoginDlg.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/HeldResolver.h"
#include "net/tests/NetSupport.h"
#include "skin/WaitDlg.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/Color.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::HeldResolver;
using LobbyTest::TestLobbyDlg;
using NetTest::PumpUntil;

class LobbyDlgLookup : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(game.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\n");
    }
    void Start(TestLobbyDlg& dlg, const HeldResolver& names) {
        NetOptions options;
        options.resolve = names.Resolver();
        dlg.SetNetOptions(options);
        ASSERT_TRUE(dlg.OnInitDialog());
    }
    std::string AuthAt(const std::string& host) const {
        return "[authsvr]\r\nadress=" + host + ":" + std::to_string(auth.Port()) + "\r\n";
    }

    Testing::CTcpPeer auth, game;
};

// The authentication server's name is still unanswered when the login window shows: a timer of
// the window's thread runs, a click and typing reach the login window, and the screen shows what
// was typed. Once the name is answered the link comes up.
TEST_F(LobbyDlgLookup, TheLoginWindowAnswersWhileTheAuthenticationServerIsLookedUp) {
    home.Write("svr.ini", AuthAt("auth.test"));
    HeldResolver names({{"auth.test", "127.0.0.1"}}, "auth.test");
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg, names));
    ASSERT_TRUE(PumpUntil([&] { return names.Holding(); }, std::chrono::seconds(3)))
        << "the start-up waited for the name server";

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    QLineEdit* account = login->AccountEdit();
    const QImage before = Testing::ScreenImage(account);
    Testing::Click(account);
    Testing::Key(account, Qt::Key_End);
    Testing::Type(account, "player7");
    EXPECT_TRUE(account->text().endsWith("player7")) << account->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Testing::ScreenImage(account) != before; }, 2000))
        << "the typed text never reached the screen";
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }, std::chrono::seconds(2)));
    Testing::SaveScreenIfFailed(login);
    EXPECT_TRUE(names.Holding()) << "all of it happened while the name was being looked up";
    EXPECT_EQ(auth.Connections(), 0);

    names.Release();
    CPool& registry = *dlg.Net()->Registry();
    ASSERT_TRUE(PumpUntil([&] {
        auto client = registry.GetAuthClient();
        return client && client->IsFlushed();
    }));
    EXPECT_TRUE(auth.WaitForConnections(1));
    EXPECT_TRUE(names.AnsweredInTime());
    EXPECT_FALSE(names.AskedOnThisThread());
    dlg.OnDestroy();
}

// A room server's name in the game list is looked up while the start-up's wait window shows
// and paints, with this thread's timers running; the room keeps the dotted address that was
// answered, and entering it connects there.
TEST_F(LobbyDlgLookup, TheWaitWindowPaintsWhileTheGameListsHostsAreLookedUp) {
    home.Write("svr.ini", AuthAt("127.0.0.1"));
    const std::string port = std::to_string(game.Port());
    home.Write(
        "gamelist.lua",
        Utf8ToAnsi("version = \"1.0\"\nclassnum = 1\nclass01 = { id = 1, roomnum = 3,\n"
                   "  roominfo01 = { roomid = 11, roomtype = 2, roomsvrip = \"rooms.test\","
                   " roomsvrport = " +
                   port +
                   " },\n"
                   "  roominfo02 = { roomid = 12, roomtype = 2, roomsvrip = \"10.0.0.9\" },\n"
                   "  roominfo03 = { roomid = 13, roomtype = 1, roomsvrip = \"gone.test\" "
                   "} }\n"));
    HeldResolver names({{"rooms.test", "127.0.0.1"}}, "rooms.test");
    bool looked = false;
    bool shown = false;
    int inked = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (looked || !names.Holding() || theWaitDlg == nullptr || ticks < 5) return;
        looked = true;
        inked = LobbyTest::WaitTextInk(home);
        shown = theWaitDlg->isVisible();
        EXPECT_TRUE(names.Holding());
        names.Release();
    });
    timer.start(5);
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg, names));
    timer.stop();
    ASSERT_TRUE(looked) << "the start-up did not hand the window's thread back while it waited";
    EXPECT_TRUE(shown);
    EXPECT_GT(inked, 40);
    EXPECT_TRUE(names.AnsweredInTime());
    EXPECT_FALSE(names.AskedOnThisThread());
    // The names only, each once.
    EXPECT_EQ(names.Asked(), (std::vector<std::string>{"rooms.test", "gone.test"}));

    EXPECT_EQ(dlg.GetRoomInfo(11).roomsvrip, "127.0.0.1");
    EXPECT_EQ(dlg.GetRoomInfo(12).roomsvrip, "10.0.0.9");
    EXPECT_EQ(dlg.GetRoomInfo(13).roomsvrip, "");  // unknown to the name server
    dlg.ConnectGameSvr(11);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Net()->Registry()->GetGameClient(11) != nullptr; }));
    EXPECT_TRUE(game.WaitForConnections(1));
    dlg.OnDestroy();
}

}  // namespace
