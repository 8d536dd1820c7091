// The main window's windows as the player meets them: input through the window system while the
// main window runs its loop, pop-ups placed over what the player sees when they are shown, the
// tool buttons' tips, the message boxes' bound, and (on a real display) what lies on top.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>

#include "account/LoginDlg.h"
#include "lobby/GameDlgView.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "room/BtnDlg.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/InputDlg.h"
#include "room/PsdDlg.h"
#include "room/RoomRightWnd.h"
#include "service/BigWheelDlg.h"
#include "service/BuyDlg.h"
#include "service/GetLowDlg.h"
#include "service/ShopDlg.h"
#include "skin/IBtnGroup.h"
#include "skin/Msgbox.h"
#include "skin/TextTipDlg.h"
#include "skin/TipDlg.h"
#include "testing/WindowSystem.h"
#include "testing/XWindows.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::ShowsItself;
using LobbyTest::TestLobbyDlg;

// A top-level window of its own with no owner window, as a game window is.
class Counter : public QWidget {
  public:
    Counter() { setGeometry(60, 60, 120, 80); }
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkGreen); }
};

QPoint Centre(const Rect& r) { return r.ToQRect().center(); }

// Runs the main window as the application does (DoModal) and calls drive once its loop runs;
// the window ends after drive, or after a bound when drive hangs.
void RunMainWindow(CLobbyDlg& dlg, const std::function<void()>& drive) {
    bool driven = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (g_lobbyDlg.load() != &dlg || !dlg.isVisible()) return;
        look.stop();
        driven = true;
        drive();
        dlg.done(0);
    });
    look.start(10);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] { dlg.done(0); });
    bound.start(120000);
    dlg.DoModal();
    EXPECT_TRUE(driven);
}

// The main screen, as after the lobby login: sized to the skin, centred, the login window gone.
void ShowMainScreen(CLobbyDlg& dlg) {
    dlg.ConnectSignUpSvr();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
}

// Whether the pop-up's centre lies on that of on, give or take the rounding of odd sizes.
bool CentredOn(const QWidget* box, QRect on) {
    const QPoint d = box->frameGeometry().center() - on.center();
    return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
}

TEST_F(LobbyDlgTest, WhileTheMainWindowRunsItsBoxesAndOtherWindowsTakeInput) {
    TestLobbyDlg dlg;
    Counter game;
    RunMainWindow(dlg, [&] {
        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        // A notice, dismissed with its OK button.
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "通知");
        CMsgbox* box = dlg.MsgBoxes().Box(0);
        ASSERT_TRUE(box->isVisible());
        Testing::Click(box, Centre(box->Buttons()->GetButtonRect(CMsgbox::kOk)));
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(dlg.Count(WM_LOBBY_MSGBOXRESULT), 1);
        Testing::SaveScreenIfFailed(box);
        // A question answered by its cancel button, pressed with Esc.
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::OkCancel, "问题");
        ASSERT_TRUE(box->isVisible());
        QApplication::setActiveWindow(box);
        Testing::Key(box, Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(dlg.Count(WM_LOBBY_MSGBOXRESULT), 2);
        // A top-level window without an owner window.
        game.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
        Testing::Click(&game);
        EXPECT_EQ(game.presses, 1);
    });
}

TEST_F(LobbyDlgTest, PopUpsArePlacedOverWhatThePlayerSeesWhenTheyShow) {
    TestLobbyDlg dlg;
    RunMainWindow(dlg, [&] {
        // The login road: the main window has no size yet; the box goes over the login window,
        // wherever the player put it.
        CLoginDlg* login = dlg.LoginDlg();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(login->isVisible());
        login->move(150, 120);
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "您输入的密码有误，请重新输入");
        CMsgbox* box = dlg.MsgBoxes().Box(0);
        EXPECT_TRUE(CentredOn(box, login->frameGeometry()))
            << box->x() << "," << box->y() << " login " << login->x() << "," << login->y();
        Testing::Click(box, Centre(box->Buttons()->GetButtonRect(CMsgbox::kOk)));
        EXPECT_FALSE(box->isVisible());

        // The main screen, moved by the player towards the screen's corner.
        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        const QRect area = dlg.screen()->availableGeometry();
        dlg.move(area.right() - 300, area.bottom() - 200);
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "通知");
        EXPECT_TRUE(Testing::OnScreen(box));
        Testing::Click(box, Centre(box->Buttons()->GetButtonRect(CMsgbox::kOk)));
        EXPECT_FALSE(box->isVisible());
        dlg.move(area.topLeft());

        // The purchase dialog, over the shop as it stands when a goods is bought.
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok,
                       "通知");  // shown long ago, still over the old place
        dlg.move(area.topLeft() + QPoint(40, 30));
        box->hide();
        CShopDlg* shop = dlg.ShopDlg();
        ASSERT_NE(shop, nullptr);
        Testing::Click(&dlg, Centre(dlg.ButtonGroup()->GetButtonRect(1013)));
        ASSERT_TRUE(shop->isVisible());
        EXPECT_TRUE(CentredOn(shop, dlg.frameGeometry()));
        shop->move(shop->pos() + QPoint(60, 40));
        CBuyDlg* buy = shop->BuyDlg();
        ASSERT_NE(buy, nullptr);
        // The goods' buy button needs the shop's catalogue; the dialog opens as it would.
        buy->ShowGoods(GoodsInfo{});
        EXPECT_TRUE(CentredOn(buy, shop->frameGeometry()))
            << buy->x() << "," << buy->y() << " shop " << shop->x() << "," << shop->y();
        EXPECT_TRUE(Testing::OnScreen(buy));
        Testing::Click(buy, Centre(buy->Buttons()->GetButtonRect(CBuyDlg::kCancelBtn)));
        EXPECT_FALSE(buy->isVisible());
        Testing::SaveScreenIfFailed(shop);

        // The table password prompt, over the main window.
        dlg.ShowSeatPassword(1001, 2, 1, false);
        CPsdDlg* prompt = dlg.PsdDlg();
        ASSERT_TRUE(prompt->isVisible());
        EXPECT_TRUE(CentredOn(prompt, dlg.frameGeometry()));
        EXPECT_TRUE(Testing::OnScreen(prompt));
        Testing::Click(prompt, Centre(prompt->Buttons()->GetButtonRect(1003)));
        EXPECT_FALSE(prompt->isVisible());
    });
}

// The main window with its tool buttons reachable.
class ToolDlg : public TestLobbyDlg {
  public:
    IBtnGroup* Tools() const { return m_btnGroup.get(); }
};

TEST_F(LobbyDlgTest, AToolButtonsTipGoesWithTheClick) {
    struct Case {
        int id;
        bool waitForTip;  // the click comes after the tip showed, or before the rest ended
    };
    const Case cases[] = {{1015, true}, {1017, true}, {1005, true}, {1015, false}, {1005, false}};
    ToolDlg dlg;
    RunMainWindow(dlg, [&] {
        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        ASSERT_NE(g_TextTipDlg, nullptr);
        g_TextTipDlg->SetFadeMs(0);
        constexpr int kRestMs = 50;
        dlg.SetHoverInterval(kRestMs);
        for (const Case& c : cases) {
            const QPoint at = Centre(dlg.Tools()->GetButtonRect(c.id));
            Testing::LeaveAll();
            Testing::MoveTo(&dlg, at);
            if (c.waitForTip) {
                ASSERT_TRUE(QTest::qWaitFor([] { return IsTextTipVisible(); }, 5000)) << c.id;
            }
            Testing::Click(&dlg, at);
            // What the click left for later, then a rest longer than the hover's.
            ASSERT_TRUE(dlg.HandlePosted());
            ASSERT_TRUE(Testing::HandleTimersDueWithin(3 * kRestMs));
            EXPECT_FALSE(IsTextTipVisible()) << c.id << (c.waitForTip ? " shown" : " resting");
            Testing::SaveScreenIfFailed(&dlg);
            // Whatever the click opened goes again.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != &dlg && window != dlg.LoginDlg() && window->isVisible()) {
                    window->hide();
                }
            }
        }
    });
}

TEST_F(LobbyDlgTest, TheMessageBoxesKeepABoundAndReplaceTheOldestNotice) {
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    CMsgboxPool& pool = dlg.MsgBoxes();
    dlg.ShowMsgBox(MsgBoxCode::Quit, 0, MsgBoxButtons::QuitChangeCancel, "问题");
    for (int i = 1; i < CMsgboxPool::kMaxBoxes; ++i) {
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "通知" + std::to_string(i));
    }
    ASSERT_EQ(pool.Count(), CMsgboxPool::kMaxBoxes);
    // A flood of notices while every box shows: the pool keeps its size, the question stays,
    // the oldest notice goes first.
    for (int i = 0; i < 200; ++i)
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "洪水" + std::to_string(i));
    EXPECT_EQ(pool.Count(), CMsgboxPool::kMaxBoxes);
    std::set<std::string> shown;
    for (int i = 0; i < pool.Count(); ++i) {
        EXPECT_TRUE(pool.Box(i)->isVisible()) << i;
        shown.insert(pool.Box(i)->Text());
    }
    EXPECT_TRUE(shown.count("问题"));
    for (int i = 200 - (CMsgboxPool::kMaxBoxes - 1); i < 200; ++i) {
        EXPECT_TRUE(shown.count("洪水" + std::to_string(i))) << i;
    }
    EXPECT_EQ(pool.Box(0)->Context().code, MsgBoxCode::Quit);

    // When every box asks something, the box shown longest ago takes the new question. Codes
    // no window asks with tell the questions apart.
    auto codes = [&] {
        std::set<int> all;
        for (int i = 0; i < pool.Count(); ++i) {
            all.insert(static_cast<int>(pool.Box(i)->Context().code));
        }
        return all;
    };
    std::set<int> asked;
    for (int i = 0; i < CMsgboxPool::kMaxBoxes; ++i) {
        dlg.ShowMsgBox(static_cast<MsgBoxCode>(20 + i), 0, MsgBoxButtons::OkCancel, "问");
        asked.insert(20 + i);
    }
    EXPECT_EQ(codes(), asked);
    dlg.ShowMsgBox(static_cast<MsgBoxCode>(99), 0, MsgBoxButtons::OkCancel, "新问题");
    EXPECT_EQ(pool.Count(), CMsgboxPool::kMaxBoxes);
    asked.erase(20);
    asked.insert(99);
    EXPECT_EQ(codes(), asked);
}

// What lies on top, on a real display: the offscreen platform keeps no stacking.
class LobbyWindowsOnScreen : public LobbyDlgTest {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            GTEST_SKIP() << "the offscreen platform keeps no stacking";
        }
        LobbyDlgTest::SetUp();
        home.Write("config.ini", "[config]\r\nopenbigwheel=1\r\n");
        std::error_code ec;
        std::filesystem::copy(std::string(std::getenv("LOBBY_BINARY_DIR")) + "/bigwheel",
                              home.File("bigwheel"), std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
};

TEST_F(LobbyWindowsOnScreen, TheAllowanceComesOnTopWhenItOpens) {
    ToolDlg dlg;
    RunMainWindow(dlg, [&] {
        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        CGetLowDlg* low = dlg.GetLowDlg();
        CBigWheelDlg* wheel = dlg.BigWheelDlg();
        ASSERT_NE(low, nullptr);
        ASSERT_NE(wheel, nullptr);
        const QPoint allowance = Centre(dlg.Tools()->GetButtonRect(1022));
        const QPoint wheelButton = Centre(dlg.Tools()->GetButtonRect(1026));
        // Each window's close button: a spot it draws itself, where the others differ.
        const QPoint lowClose = Centre(low->Buttons()->GetButtonRect(CGetLowDlg::kCloseBtn));
        const QPoint wheelClose = Centre(wheel->Buttons()->GetButtonRect(1001));
        // The allowance, left open, then covered by the wheel: its button brings it back.
        Testing::Click(&dlg, allowance);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(low));
        EXPECT_TRUE(ShowsItself(low, lowClose));
        Testing::Click(&dlg, wheelButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wheel));
        EXPECT_TRUE(ShowsItself(wheel, wheelClose));
        Testing::Click(&dlg, allowance);
        EXPECT_TRUE(ShowsItself(low, lowClose)) << "the allowance dialog stayed under the wheel";
        Testing::Click(low, lowClose);
        EXPECT_FALSE(low->isVisible());
    });
}

TEST_F(LobbyWindowsOnScreen, TwoBoxesThatStandAtOnceBothShow) {
    TestLobbyDlg dlg;
    RunMainWindow(dlg, [&] {
        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        // Two answers that come at once, each over the main window.
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "报名成功");
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "退赛成功");
        CMsgboxPool& pool = dlg.MsgBoxes();
        ASSERT_EQ(pool.Count(), 2);
        CMsgbox* first = pool.Box(0);
        CMsgbox* second = pool.Box(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
        EXPECT_TRUE(CentredOn(first, dlg.frameGeometry()));
        ASSERT_NE(first->pos(), second->pos()) << "the second box lies exactly over the first";
        EXPECT_TRUE(Testing::OnScreen(second));
        // The first one's close button shows beside the second box, which lies on top.
        const QPoint firstClose = Centre(first->Buttons()->GetButtonRect(CMsgbox::kClose));
        EXPECT_FALSE(second->frameGeometry().contains(first->mapToGlobal(firstClose)));
        EXPECT_TRUE(ShowsItself(first, firstClose)) << "the first box is hidden";
        EXPECT_TRUE(ShowsItself(second, Centre(second->Buttons()->GetButtonRect(CMsgbox::kOk))));
        // Answered, the first box's place is free again for the next one.
        Testing::Click(second, Centre(second->Buttons()->GetButtonRect(CMsgbox::kOk)));
        Testing::Click(first, Centre(first->Buttons()->GetButtonRect(CMsgbox::kOk)));
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "通知");
        EXPECT_TRUE(CentredOn(first, dlg.frameGeometry()));
    });
}

// What a real window manager (openbox) makes of the lobby's windows: a task bar lists the main
// window, the login window and each game window, and nothing else; every pop-up is transient for
// the window it belongs to.
class LobbyWindowsUnderWindowManager : public LobbyDlgTest {
  protected:
    static constexpr int kRoom = 41;
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            !Testing::WindowManagerRuns()) {
            GTEST_SKIP() << "no window manager on this display";
        }
        LobbyDlgTest::SetUp();
        // The test game, for a game window with its satellites.
        std::error_code ec;
        std::filesystem::copy(std::string(std::getenv("LOBBY_BINARY_DIR")) + "/games",
                              home.File("games"), std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
};

// Managed, and listed: no skip state, transient for no window.
::testing::AssertionResult ListedInTaskBar(const QWidget* window) {
    if (!Testing::WaitManaged(window)) return ::testing::AssertionFailure() << "not managed";
    if (Testing::SkipsTaskBar(window)) {
        return ::testing::AssertionFailure() << "it skips the task bar";
    }
    if (Testing::XTransientFor(window) != 0) {
        return ::testing::AssertionFailure() << "transient for " << Testing::XTransientFor(window);
    }
    return ::testing::AssertionSuccess();
}

// Managed, out of the task bar and the pager, transient for owner's window.
::testing::AssertionResult PopupOf(const QWidget* popup, const QWidget* owner) {
    if (!Testing::WaitManaged(popup)) return ::testing::AssertionFailure() << "not managed";
    std::string states;
    for (const std::string& state : Testing::XNetWmState(popup)) states += state + " ";
    if (!Testing::SkipsTaskBar(popup) ||
        states.find("_NET_WM_STATE_SKIP_PAGER") == std::string::npos) {
        return ::testing::AssertionFailure() << "in the task bar; its states: " << states;
    }
    if (Testing::XTransientFor(popup) != Testing::XWindowOf(owner)) {
        return ::testing::AssertionFailure() << "transient for " << Testing::XTransientFor(popup)
                                             << ", not its owner " << Testing::XWindowOf(owner);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(LobbyWindowsUnderWindowManager, OnlyTheMainLoginAndGameWindowsHaveTaskBarEntries) {
    TestLobbyDlg dlg;
    RoomInfo room;
    room.roomid = kRoom;
    room.roomtype = ROOMTYPE_TABLE;
    room.gamekey = "testgame";
    room.gamename = "测试游戏";
    room.roomname = "一号房";
    RunMainWindow(dlg, [&] {
        ASSERT_TRUE(dlg.AddRoomInfo(kRoom, room));
        // The login window, and a notice over it.
        CLoginDlg* login = dlg.LoginDlg();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
        EXPECT_TRUE(ListedInTaskBar(login)) << "the login window";
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "登录窗口上的提示");
        CMsgbox* box = dlg.MsgBoxes().Box(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(PopupOf(box, login)) << "a box over the login window";
        Testing::Click(box, box->Buttons()->GetButtonRect(CMsgbox::kOk).ToQRect().center());
        ASSERT_FALSE(box->isVisible());

        ASSERT_NO_FATAL_FAILURE(ShowMainScreen(dlg));
        EXPECT_TRUE(ListedInTaskBar(&dlg)) << "the main window";
        // The same box again, over the main window: a window manager drops the states of a
        // window it no longer shows.
        dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "主窗口上的提示");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(PopupOf(box, &dlg)) << "a box over the main window";
        ShowTextTip("提示", &dlg, 200, 100);
        ASSERT_NE(g_TextTipDlg, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g_TextTipDlg));
        EXPECT_TRUE(PopupOf(g_TextTipDlg, &dlg)) << "the text tip";
        CRoomRightWnd* panel = dlg.RoomRightWnd();
        ASSERT_NE(panel, nullptr);
        panel->show();
        panel->ShowPlayerCard(RoomPlayerInfo{});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->Card()));
        EXPECT_TRUE(PopupOf(panel->Card(), &dlg)) << "a player card";
        CInputDlg* line = dlg.InputDlg();
        ASSERT_NE(line, nullptr);
        line->Show(true, 6, "", Rect{300, 600, 700, 625});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
        EXPECT_TRUE(PopupOf(line, &dlg)) << "the chat line";

        // A game window at a table, its chat pane and strip beside it.
        dlg.OpenGameDlg(kRoom);
        auto* view = static_cast<CGameDlgView*>(dlg.GetGameDlg(kRoom));
        ASSERT_NE(view, nullptr);
        CGameDlg& game = view->Dlg();
        ASSERT_NE(game.GameWnd(), nullptr) << "the test game did not load";
        game.GameWnd()->EnterTable(0, 0, false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
        EXPECT_TRUE(ListedInTaskBar(&game)) << "the game window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game.ChatPane()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game.Strip()));
        EXPECT_TRUE(PopupOf(game.ChatPane(), &game)) << "the chat pane";
        EXPECT_TRUE(PopupOf(game.Strip(), &game)) << "the button strip";
        game.ToggleInputLine(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game.InputLine()));
        EXPECT_TRUE(PopupOf(game.InputLine(), &game)) << "the game's input line";
        game.ShowPlayerTip(RoomPlayerInfo{});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game.Tip()));
        EXPECT_TRUE(PopupOf(game.Tip(), &game)) << "the game's player card";
        dlg.CloseGameRoom(kRoom);
    });
}

}  // namespace
