// The main window's part of the login window: its creator, showing it and its advert at the end
// of start-up, its skin switch, the remember flag it writes, and its end with OnDestroy.
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>
#include <filesystem>

#include "account/LoginDlg.h"
#include "account/UserNameDlg.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "skin/HtmlView.h"
#include "skin/Msgbox.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

TEST_F(LobbyDlgTest, CreatesTheLoginWindowFromTheSkinAndShowsItAtTheEndOfStartUp) {
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->parentWidget(), &dlg);
    EXPECT_TRUE(login->isVisible());
    const QImage background(QString::fromStdString(home.File("resource/login/bkg.png")));
    EXPECT_EQ(login->size(), background.size() + QSize(1, 1));
    EXPECT_EQ(login->TextColour(),
              IniReadColor("config", "textcolor", home.File("resource/login/config.ini")));
    // The advert waits for timer 1004 (which may run out while the click below is delivered).
    EXPECT_FALSE(login->AdvertView()->isVisible());
    EXPECT_TRUE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT));
    // Its commands reach the main window.
    LobbyTest::ClickButton(login, login->Buttons(), CLoginDlg::kRegisterBtn);
    ASSERT_EQ(dlg.Count(WM_LOBBY_LOGIN), 1);
    EXPECT_EQ(dlg.messages.back().wParam, static_cast<WPARAM>(CLoginDlg::kRegisterBtn));
    // The advert shows with the timer, which goes.
    if (dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT)) {
        dlg.OnTimer(CLobbyDlg::IDT_LOBBY_SHOWADVERT);
    }
    EXPECT_TRUE(login->AdvertView()->isVisible());
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT));
}

// The login window waits for a waiting skin package (SkinPackages tests); one that cannot be
// fetched (in no catalogue here) is refused at once and the login comes all the same.
TEST_F(LobbyDlgTest, AWaitingSkinPackageThatCannotComeStillShowsTheLogin) {
    home.Write("set.lock", "[lobby]\r\nrespath=resource\\\r\ntemppath=skin2\\\r\n");
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    ASSERT_NE(dlg.LoginDlg(), nullptr);
    EXPECT_FALSE(dlg.LoginDlg()->isHidden());
    EXPECT_EQ(IniReadString("lobby", "respath", home.File("set.lock")), "resource\\");
}

TEST_F(LobbyDlgTest, ApplySkinReloadsTheLoginWindowFromTheNewSkin) {
    LobbyTest::WriteTestSkin(home, "skin2", false, "");
    home.Write("skin2/login/config.ini",
               "[config]\r\ntextcolor=1,2,3\r\n[usernamedlg]\r\nbkgcolor=4,5,6\r\n");
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(login->TextColour(), RGB(1, 2, 3));
    EXPECT_EQ(login->FindLink().colour, RGB(1, 2, 3));
    // Its account list, shown for its picture.
    login->UserNameDlg()->show();
    EXPECT_EQ(Testing::ScreenImage(login->UserNameDlg()).pixelColor(90, 12), QColor(4, 5, 6));
}

TEST_F(LobbyDlgTest, LoadUserSetWritesTheRememberCheckOfTheLoginWindow) {
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    dlg.Self().account = "abc";
    for (const bool checked : {true, false, true}) {
        login->CheckGroup()->SetCheck(CLoginDlg::kRememberCheck, checked);
        dlg.LoadUserSet();
        EXPECT_EQ(IniReadString("login", "remember", home.File("UserSet/abc.ini")),
                  checked ? "1" : "0");
    }
}

// Without an authentication server's address (svr.ini missing or cut short), a login from the
// login window fails at once: its box shows without the answer's time-out (ten minutes here) and
// no time-out is left to run; the third failure has the later text.
TEST_F(LobbyDlgTest, ALoginWithoutAnAuthenticationAddressIsToldAtOnce) {
    const struct {
        const char* name;
        const char* svr;  // null: no svr.ini
    } cases[] = {
        {"no svr.ini", nullptr},
        {"no [authsvr]", "[lobbysvr]\r\nlobbynum=1\r\nadress0=127.0.0.1:1\r\n"},
        {"no port", "[authsvr]\r\nadress=127.0.0.1\r\n"},
        {"empty address", "[authsvr]\r\nadress=\r\n"},
    };
    home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\n");
    const char* const texts[] = {"网络异常，请尝试重新登录", "网络异常，请尝试重新登录",
                                 "长时间未响应，稍后请重新登录"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home.File("svr.ini"));
        if (c.svr != nullptr) home.Write("svr.ini", c.svr);
        TestLobbyDlg dlg;
        NetOptions options;
        options.answerTimeoutMs = 600000;
        dlg.SetNetOptions(options);
        ASSERT_TRUE(dlg.OnInitDialog());
        ASSERT_TRUE(dlg.Net()->HasNetwork());
        CLoginDlg* login = dlg.LoginDlg();
        ASSERT_NE(login, nullptr);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NO_FATAL_FAILURE(LobbyTest::LogIn(*login, "tester", "123456"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.LoginFailures() == i + 1; }, 5000));
            CMsgbox* box = LobbyTest::ShownBox(dlg, texts[i]);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(LobbyTest::ShowsItself(box, box->rect().center()));
            EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_LOGINWAIT));
            EXPECT_EQ(login->State(), CLoginDlg::LoginState::Idle);
            EXPECT_TRUE(dlg.Net()->Registry()->PendingAuth().empty());
        }
        dlg.OnDestroy();
    }
}

TEST_F(LobbyDlgTest, OnDestroyDeletesTheLoginWindow) {
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    ASSERT_NE(dlg.LoginDlg(), nullptr);
    dlg.OnDestroy();
    EXPECT_EQ(dlg.LoginDlg(), nullptr);
}

}  // namespace
