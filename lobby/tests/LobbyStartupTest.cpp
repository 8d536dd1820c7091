// The program's start-up with the login window first: what exists when the login window shows,
// the windows built after it in idle time with the same result as a start-up that builds them
// all before it, and a message that comes before the idle time is over.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/RegisterDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "room/ClassShowWnd.h"
#include "room/RoomWnd.h"
#include "skin/TextTipDlg.h"
#include "testing/WindowSystem.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

// What the creators left in the main window: every window it holds, with its class, size,
// place (pop-ups are placed when they are shown, so theirs does not count) and whether it shows;
// the message boxes, the tool buttons and the sound player. Sorted: the login window's windows
// come first when it shows first.
std::vector<std::string> Built(CLobbyDlg& dlg) {
    std::vector<std::string> built;
    for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        const std::string place =
            child->isWindow() ? "" : std::to_string(g.x()) + "," + std::to_string(g.y()) + " ";
        built.push_back(std::string(child->metaObject()->className()) + " " +
                        child->objectName().toStdString() + " " + place +
                        std::to_string(g.width()) + "x" + std::to_string(g.height()) +
                        (child->isHidden() ? " hidden" : " shown"));
    }
    std::sort(built.begin(), built.end());
    built.push_back("boxes " + std::to_string(dlg.MsgBoxes().Count()));
    for (int id = 1001; id <= 1030; ++id) {
        if (dlg.ButtonGroup() == nullptr) break;
        const Rect r = dlg.ButtonGroup()->GetButtonRect(id);
        built.push_back("button " + std::to_string(id) + " " + std::to_string(r.left) + "," +
                        std::to_string(r.top) +
                        (dlg.ButtonGroup()->IsButtonVisible(id) ? "" : " -"));
    }
    built.push_back(std::string("sound ") + (dlg.SoundPlayer() != nullptr ? "on" : "off"));
    return built;
}

TEST_F(LobbyDlgTest, TheLoginWindowShowsFirstAndTheOtherWindowsFollowAsTheyWouldHaveBeenMade) {
    home.Write("config.ini", Utf8ToAnsi("[main]\r\nwindowtext=Velmora乐园\r\n"));
    std::vector<std::string> allAtOnce;
    {
        TestLobbyDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_TRUE(dlg.IsStartupComplete());
        allAtOnce = Built(dlg);
        dlg.OnDestroy();
    }
    Platform::OpenSendGate();
    TestLobbyDlg dlg;
    dlg.SetLoginFirst(true);
    ASSERT_TRUE(dlg.OnInitDialog());
    // The login window, its tips and boxes, the update window and the game list's version.
    ASSERT_NE(dlg.LoginDlg(), nullptr);
    EXPECT_TRUE(dlg.LoginDlg()->isVisible());
    EXPECT_NE(g_TextTipDlg, nullptr);
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
    EXPECT_NE(dlg.UpdateDlg(), nullptr);
    EXPECT_EQ(dlg.windowTitle(), QString("Velmora乐园"));
    // Nothing else yet.
    EXPECT_FALSE(dlg.IsStartupComplete());
    EXPECT_EQ(dlg.ButtonGroup(), nullptr);
    EXPECT_EQ(dlg.WebPanelView(CLobbyDlg::kTopPanel), nullptr);
    EXPECT_EQ(dlg.RoomWnd(), nullptr);
    EXPECT_EQ(dlg.MailWnd(), nullptr);
    EXPECT_EQ(dlg.ShopDlg(), nullptr);
    EXPECT_EQ(dlg.SoundPlayer(), nullptr);
    // The login window paints while the rest is made in idle time.
    Testing::Settle();
    const QImage login = Testing::ScreenImage(dlg.LoginDlg());
    Testing::SaveScreenIfFailed(dlg.LoginDlg());
    EXPECT_EQ(login.size(), dlg.LoginDlg()->size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.IsStartupComplete(); }, 20000));
    EXPECT_EQ(Built(dlg), allAtOnce);
    ASSERT_TRUE(dlg.RoomWnd() != nullptr && dlg.RoomWnd()->isVisibleTo(&dlg));
    // What shows with the main window after the login has its pictures decoded by then; a
    // hidden page decodes its own when it first paints.
    ASSERT_NE(dlg.RoomWnd()->ClassPage(), nullptr);
    EXPECT_TRUE(dlg.RoomWnd()->ClassPage()->IsBackgroundDecoded());
    ASSERT_NE(dlg.BankWnd(), nullptr);
    EXPECT_FALSE(dlg.BankWnd()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.BankWnd()->IsBackgroundDecoded());
}

// A person who signs up at once, before the idle time is over: the sign-up window is made with
// everything before it and shown, and nothing is made twice.
TEST_F(LobbyDlgTest, AMessageBeforeTheIdleTimeIsOverFindsEveryWindowMade) {
    TestLobbyDlg dlg;
    dlg.SetLoginFirst(true);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.RegisterDlg(), nullptr);
    Platform::SendMsg(&dlg, WM_LOBBY_LOGIN, CLoginDlg::kRegisterBtn, 0);
    EXPECT_TRUE(dlg.IsStartupComplete());
    ASSERT_NE(dlg.RegisterDlg(), nullptr);
    EXPECT_TRUE(dlg.RegisterDlg()->isVisible());
    const CRegisterDlg* made = dlg.RegisterDlg();
    const std::vector<std::string> built = Built(dlg);
    Testing::Settle();  // the idle turns that were due find nothing left to make
    EXPECT_EQ(dlg.RegisterDlg(), made);
    EXPECT_EQ(Built(dlg), built);
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
}

}  // namespace
