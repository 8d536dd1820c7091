// The main window's tool buttons: built from the default skin at their places, clicked with the
// mouse, and what each click asks, opens or sends (a lobby server on loopback for the requests).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <functional>
#include <map>
#include <optional>

#include "account/BankWnd.h"
#include "account/SwitchDlg.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/RoomRecorders.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/MacAdress.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "platform/Process.h"
#include "protocol/MsgIds.h"
#include "room/RoomWnd.h"
#include "room/TableWnd.h"
#include "service/BagDlg.h"
#include "service/BigWheelDlg.h"
#include "service/GetLowDlg.h"
#include "service/RechargeDlg.h"
#include "service/ShopDlg.h"
#include "service/TaskDlg.h"
#include "skin/Displayed.h"
#include "skin/IBtnGroup.h"
#include "skin/Msgbox.h"
#include "skin/tests/LinkBoxCheck.h"
#include "skin/tests/Pixels.h"
#include "testing/ScopedEnv.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "testing/XWindows.h"
#include "util/Image.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::ReceivedFrame;

// Where the skin's author puts each button: its strip of four frames below the skin folder,
// its top-left corner, and for the two that carry a number, where the badge stands on it.
struct PlacedButton {
    int id;
    const char* strip;
    int x, y;
    bool badge;
    int badgeDx, badgeDy;
};
constexpr PlacedButton kPlaces[] = {
    {1001, "common/btn_cls.png", 1000, 4, false, 0, 0},
    {1002, "common/btn_min.png", 973, 4, false, 0, 0},
    {1003, "lobby/btn_lock.png", 945, 5, false, 0, 0},
    {1004, "lobby/btn_unlock.png", 945, 5, false, 0, 0},
    {1005, "lobby/btn_switchres.png", 916, 5, false, 0, 0},
    {1006, "lobby/btn_set.png", 870, 5, false, 0, 0},
    {1007, "lobby/btn_feedback.png", 830, 5, false, 0, 0},
    {1008, "lobby/btn_mainweb.png", 785, 5, false, 0, 0},
    {1009, "lobby/btn_service.png", 845, 35, false, 0, 0},
    {1010, "lobby/btn_lobby.png", 240, 123, false, 0, 0},
    {1011, "lobby/btn_match.png", 349, 123, false, 0, 0},
    {1012, "lobby/btn_bank.png", 458, 123, false, 0, 0},
    {1013, "lobby/btn_store.png", 567, 123, false, 0, 0},
    {1014, "lobby/btn_recharge.png", 676, 123, false, 0, 0},
    {1015, "lobby/btn_mail.png", 118, 330, true, 20, 22},
    {1016, "lobby/btn_bag.png", 67, 330, false, 0, 0},
    {1017, "lobby/btn_playerdata.png", 16, 330, false, 0, 0},
    {1018, "lobby/btn_refresh.png", 169, 330, false, 0, 0},
    {1021, "lobby/btn_task.png", 27, 550, true, 23, 27},
    {1022, "lobby/btn_getlow.png", 94, 550, false, 0, 0},
    {1023, "lobby/btn_quickrecharge.png", 160, 550, false, 0, 0},
    {1024, "lobby/btn_help.png", 27, 630, false, 0, 0},
    {1025, "lobby/btn_gamedes.png", 94, 630, false, 0, 0},
    {1026, "lobby/btn_activity.png", 160, 630, false, 0, 0},
};

class ToolButtonsTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        home.Write("config.ini",
                   "[config]\r\nopenbigwheel=0\r\nrefreshspace=600\r\n"
                   "[main]\r\nfeedbacklink=http://h/feedback\r\nmainlink=https://h/main\r\n"
                   "servicelink=http://h/service\r\nhelplink=http://h/help\r\n"
                   "gamedeslink=http://h/rules\r\nactivitylink=http://h/activity\r\n");
    }
    void Start() {
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_NE(dlg.ButtonGroup(), nullptr);
    }
    QImage Strip(const PlacedButton& button) const {
        return QImage(QString::fromStdString(home.File(std::string("resource/") + button.strip)));
    }
    // A press and release in the middle of the button, as the player clicks it on the screen.
    void Click(int id) {
        const Rect r = dlg.ButtonGroup()->GetButtonRect(id);
        Testing::Click(&dlg, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    std::vector<QWidget*> CentrePages() const {
        std::vector<QWidget*> pages;
        for (int i = 0; i < CLobbyDlg::kCentrePageCount; ++i) pages.push_back(dlg.CentrePage(i));
        return pages;
    }

    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
    std::vector<std::string> opened;
};

TEST_F(ToolButtonsTest, TheButtonsStandAtTheirPlacesInTheirStripsFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    IBtnGroup& group = *dlg.ButtonGroup();
    const QImage shot = Testing::ScreenImage(&dlg);
    for (const PlacedButton& button : kPlaces) {
        const QImage strip = Strip(button);
        ASSERT_FALSE(strip.isNull()) << button.strip;
        const int w = strip.width() / 4;
        const int h = strip.height();
        EXPECT_TRUE(group.IsButtonVisible(button.id)) << button.id;
        EXPECT_EQ(group.GetButtonState(button.id), BTN_NORMAL) << button.id;
        const Rect r = group.GetButtonRect(button.id);
        EXPECT_EQ(r.left, button.x) << button.id;
        EXPECT_EQ(r.top, button.y) << button.id;
        EXPECT_EQ(r.right - r.left, w) << button.id;
        EXPECT_EQ(r.bottom - r.top, h) << button.id;
        if (button.id == 1003) continue;  // the unlock button lies on it
        const QColor want = strip.pixelColor(w / 2, h / 2);
        ASSERT_EQ(want.alpha(), 255) << button.strip;
        EXPECT_EQ(shot.pixelColor(button.x + w / 2, button.y + h / 2), want) << button.id;
    }
    for (const int id : {1019, 1020}) EXPECT_FALSE(group.IsButtonVisible(id)) << id;
}

TEST_F(ToolButtonsTest, MailAndTaskBadgesShowOnlyANumber) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QImage badge(QString::fromStdString(home.File("resource/lobby/btnnumbkg.png")));
    ASSERT_FALSE(badge.isNull());
    // The painted part of the badge.
    QRect opaque;
    for (int y = 0; y < badge.height(); ++y) {
        for (int x = 0; x < badge.width(); ++x) {
            if (badge.pixelColor(x, y).alpha() > 0) opaque |= QRect(x, y, 1, 1);
        }
    }
    for (const PlacedButton& button : kPlaces) {
        if (!button.badge) continue;
        const QRect area(button.x + button.badgeDx, button.y + button.badgeDy, badge.width(),
                         badge.height());
        // The button and what lies around it.
        const Rect r = dlg.ButtonGroup()->GetButtonRect(button.id);
        const QRect around = (QRect(r.left, r.top, r.right - r.left, r.bottom - r.top) | area)
                                 .adjusted(-30, -30, 30, 30);
        const QImage hidden = Testing::ScreenImage(&dlg).copy(around);
        dlg.ButtonGroup()->SetButtonNumber(button.id, 3);
        const QImage shown = Testing::ScreenImage(&dlg).copy(around);
        // The number shows on its badge, and the badge at its place on the button.
        QRect changed;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != hidden.pixel(x, y)) changed |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_EQ(changed.translated(around.topLeft()), opaque.translated(area.topLeft()))
            << button.id;
        dlg.ButtonGroup()->SetButtonNumber(button.id, 0);
        EXPECT_EQ(Testing::ScreenImage(&dlg).copy(around), hidden) << button.id;
    }
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonNumber(1015), 0);
}

// The mail and task badges stand beside their buttons' captions, never over them: no pixel of a
// caption lies where the badge is drawn.
TEST_F(ToolButtonsTest, TheBadgesLeaveTheCaptionsWhole) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QImage badge(QString::fromStdString(home.File("resource/lobby/btnnumbkg.png")));
    ASSERT_FALSE(badge.isNull());
    const QImage shot = Testing::ScreenImage(&dlg);
    for (const PlacedButton& button : kPlaces) {
        if (!button.badge) continue;
        SCOPED_TRACE(button.id);
        ASSERT_EQ(dlg.ButtonGroup()->GetButtonNumber(button.id), 0);
        const Rect r = dlg.ButtonGroup()->GetButtonRect(button.id);
        // Inside the button's border: the caption stands out from the face of its row.
        const QRect inside(r.left + 2, r.top + 2, r.right - r.left - 5, r.bottom - r.top - 5);
        const QRect badgeArea(button.x + button.badgeDx, button.y + button.badgeDy, badge.width(),
                              badge.height());
        EXPECT_GT(SkinTest::CountInk(shot, inside, inside.left() + 1), 20) << "a caption";
        EXPECT_EQ(SkinTest::CountInk(shot, inside & badgeArea, inside.left() + 1), 0);
    }
    Testing::SaveScreenIfFailed(&dlg);
}

// The carried gold, the bank gold and the ingots each stand after a label of their own.
TEST_F(ToolButtonsTest, TheFiguresBesideTheCardHaveLabels) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QImage shot = Testing::ScreenImage(&dlg);
    for (const int item : {CLobbyDlg::kGoldText, CLobbyDlg::kBankText, CLobbyDlg::kIngotText}) {
        const Rect value = dlg.Text(item).rect;
        const QRect label(20, value.top, value.left - 22, value.bottom - value.top + 1);
        EXPECT_GT(SkinTest::CountInk(shot, label, 14), 20) << item;
    }
    Testing::SaveScreenIfFailed(&dlg);
}

TEST_F(ToolButtonsTest, TitleButtonsAskTheirQuestions) {
    ASSERT_NO_FATAL_FAILURE(Start());
    using B = MsgBoxButtons;
    struct Case {
        int id;
        MsgBoxCode code;
        MsgBoxButtons buttons;
        std::string text;
    };
    const Case cases[] = {
        {1001, MsgBoxCode::Quit, B::QuitLobby | B::ChangeAcct | B::Cancel,
         "再玩会，会有更多惊喜哦^_^"},
        {1003, MsgBoxCode::LockMachine, B::OkCancel,
         "确定帐号与本机锁定？\n(锁定后帐号只能在本机登陆)"},
        {1004, MsgBoxCode::UnlockMachine, B::OkCancel,
         "确定帐号与本机解锁？\n(解锁后帐号可在任何机器上登陆)"},
    };
    for (const Case& c : cases) {
        // The two lock buttons share a place; the player's lock state shows one of them.
        dlg.ButtonGroup()->ShowButton(1003, c.id != 1004);
        dlg.ButtonGroup()->ShowButton(1004, c.id != 1003);
        boxes.boxes.clear();
        Click(c.id);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.id;
        EXPECT_EQ(boxes.boxes[0].code, c.code) << c.id;
        EXPECT_EQ(boxes.boxes[0].face, 0) << c.id;
        EXPECT_EQ(boxes.boxes[0].buttons, c.buttons) << c.id;
        EXPECT_EQ(boxes.boxes[0].text, c.text) << c.id;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(ToolButtonsTest, ALinkWithNoBrowserToOpenItTellsItsAddress) {
    // A computer without xdg-open or a browser named in the environment.
    const Testing::ScopedEnv path("PATH", home.File("nothing"));
    const Testing::ScopedEnv browser("BROWSER", "");
    const Testing::ScopedEnv defaultBrowser("DEFAULT_BROWSER", "");
    Platform::ForgetStartEnvironment();
    ASSERT_NO_FATAL_FAILURE(Start());
    dlg.SetUrlOpener({});
    // 反馈, 官网, 客服中心 and 帮助.
    const std::map<int, std::string> links = {{1007, "http://h/feedback"},
                                              {1008, "https://h/main"},
                                              {1009, "http://h/service"},
                                              {1024, "http://h/help"}};
    for (const auto& [id, url] : links) {
        SCOPED_TRACE(id);
        Click(id);
        ASSERT_NO_FATAL_FAILURE(SkinTest::ExpectLinkBoxGivesAddress(url));
    }
}

TEST_F(ToolButtonsTest, LinkButtonsOpenTheirAddressesAndOnlyWebOnes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::map<int, std::string> links = {
        {1007, "http://h/feedback"}, {1008, "https://h/main"},
        {1009, "http://h/service"},  {1024, "http://h/help"},
        {1025, "http://h/rules"},    {1026, "http://h/activity"},  // the wheel is switched off
    };
    ASSERT_NE(dlg.BigWheelDlg(), nullptr);
    for (const auto& [id, url] : links) {
        opened.clear();
        Click(id);
        EXPECT_EQ(opened, std::vector<std::string>{url}) << id;
    }
    EXPECT_FALSE(dlg.BigWheelDlg()->isVisible());
    home.Write("config.ini",
               "[main]\r\nfeedbacklink=file:///etc/passwd\r\n"
               "helplink=javascript:alert(1)\r\n");
    opened.clear();
    Click(1007);
    Click(1024);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ToolButtonsTest, PageButtonsShowOnePageAndWindowButtonsTheirWindows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::map<int, int> pages = {
        {1006, CLobbyDlg::kSetPage},        {1012, CLobbyDlg::kBankPage},
        {1014, CLobbyDlg::kRechargePage},   {1015, CLobbyDlg::kMailPage},
        {1017, CLobbyDlg::kPlayerDataPage},
    };
    for (const auto& [id, which] : pages) {
        ASSERT_NE(dlg.CentrePage(which), nullptr) << id;
        Click(id);
        for (int i = 0; i < CLobbyDlg::kCentrePageCount; ++i) {
            if (dlg.CentrePage(i) == nullptr) continue;
            EXPECT_EQ(dlg.CentrePage(i)->isVisible(), i == which) << id << " page " << i;
        }
    }
    // The bank page asks for a safe password first.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::SetSafePassword);

    const std::map<int, QWidget*> windows = {
        {1005, dlg.SwitchDlg()}, {1013, dlg.ShopDlg()},     {1016, dlg.BagDlg()},
        {1022, dlg.GetLowDlg()}, {1023, dlg.RechargeDlg()}, {1021, dlg.TaskDlg()},
    };
    for (const auto& [id, window] : windows) {
        ASSERT_NE(window, nullptr) << id;
        EXPECT_FALSE(window->isVisible()) << id;
        Click(id);
        EXPECT_TRUE(window->isVisible()) << id;
        // Centred on the main window, give or take the rounding of odd sizes.
        EXPECT_LE((window->geometry().center() - dlg.geometry().center()).manhattanLength(), 2)
            << id;
    }
    Click(1002);
    EXPECT_TRUE(dlg.isMinimized());
}

// Minimised with its button, the main window moves nothing meanwhile: the notice line stands
// and the on-line minutes' timer is off. Shown again, the line goes on from where it stood and
// the minutes that passed are counted and on the screen, the next one due when it would have
// been (the minutes run on a clock of the test's).
void MinimisedWindowWaitsAndCatchesUp(TestLobbyDlg& dlg, const std::function<void(int)>& click) {
    int64_t steady = 5000000;
    dlg.SetSteadyClock([&] { return steady; });
    const SkinTextItem& online = dlg.Text(CLobbyDlg::kOnlineTimeText);
    const QImage blank = Testing::ScreenImage(&dlg);
    const auto onScreen = [&](const std::string& text) {
        QImage expected = blank.copy();
        QPainter painter(&expected);
        DrawTextPlain(painter, online.font, online.rect, TextFlagsFromDt(online.format),
                      QString::fromStdString(text), online.colour);
        painter.end();
        const QRect place = online.rect.ToQRect();
        const QImage shown = Testing::ScreenImage(&dlg);
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                if (shown.pixel(x, y) != expected.pixel(x, y)) return false;
            }
        }
        return true;
    };
    dlg.ConnectSignUpSvr();  // the lobby login's last step: the minutes begin
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CDisplayed* notice = dlg.NoticeBar();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsMoving());
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_ONLINETIME), 60000);
    steady += 60000;
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_ONLINETIME);
    EXPECT_TRUE(onScreen("在线时间: 1分钟"));
    EXPECT_FALSE(onScreen("在线时间: 6分钟"));

    steady += 20000;
    click(1002);  // the minimise button
    ASSERT_TRUE(dlg.isMinimized());
    EXPECT_FALSE(notice->IsMoving());
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_ONLINETIME));
    const int x = notice->X();
    steady += 5 * 60000 + 30000;  // five and a half minutes out of sight
    dlg.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_TRUE(notice->IsMoving());
    EXPECT_LE(notice->X(), x);
    EXPECT_GT(notice->X(), x - 100);
    // Six whole minutes since the first began; the seventh ends 10 s from now.
    EXPECT_EQ(online.text, "在线时间: 6分钟");
    EXPECT_TRUE(onScreen("在线时间: 6分钟"));
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_ONLINETIME), 10000);
    steady += 10000;
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_ONLINETIME);
    EXPECT_TRUE(onScreen("在线时间: 7分钟"));
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_ONLINETIME), 60000);
}

TEST_F(ToolButtonsTest, MinimisedTheNoticeLineAndTheOnlineMinutesWaitThenCatchUp) {
    ASSERT_NO_FATAL_FAILURE(Start());
    MinimisedWindowWaitsAndCatchesUp(dlg, [this](int id) { Click(id); });
}

// The same under a window manager, which takes the minimised window off the screen.
class ToolButtonsUnderWindowManager : public ToolButtonsTest {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            !Testing::WindowManagerRuns()) {
            GTEST_SKIP() << "no window manager on this display";
        }
        ToolButtonsTest::SetUp();
    }
};

TEST_F(ToolButtonsUnderWindowManager, MinimisedTheNoticeLineAndTheOnlineMinutesWaitThenCatchUp) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Testing::WaitManaged(&dlg));
    MinimisedWindowWaitsAndCatchesUp(dlg, [this](int id) {
        Click(id);
        // Until the window manager has taken the window off the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.windowHandle()->isExposed(); }, 5000));
    });
}

TEST_F(ToolButtonsTest, TheActivityButtonOpensTheWheelWhileItIsSwitchedOn) {
    home.Write("config.ini",
               "[config]\r\nopenbigwheel=1\r\n"
               "[main]\r\nactivitylink=http://h/activity\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* wheel = dlg.BigWheelDlg();
    ASSERT_NE(wheel, nullptr);
    Click(1026);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_LE((wheel->geometry().center() - dlg.geometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ToolButtonsTest, IdsWithoutAButtonDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(dlg.HandlePosted());
    const size_t messages = dlg.messages.size();
    std::vector<bool> visible;
    for (QWidget* page : CentrePages()) visible.push_back(page != nullptr && page->isVisible());
    // No button stands for these ids, so no click can reach them: they are handed over as a
    // button group would.
    for (const int id : {1019, 1020, 1000, 1027, 0, -1, 2003}) dlg.OnBtnClick(id);
    ASSERT_TRUE(dlg.HandlePosted());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dlg.messages.size(), messages + 1) << "only the one posted to wait for";
    std::vector<bool> after;
    for (QWidget* page : CentrePages()) after.push_back(page != nullptr && page->isVisible());
    EXPECT_EQ(after, visible);
    EXPECT_FALSE(dlg.isMinimized());
}

TEST_F(ToolButtonsTest, HallAndMatchButtonsOutsideARoomWalkTheRoomPage) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    Click(1012);  // another page first: both show the room page again
    Click(1011);
    EXPECT_TRUE(room->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kRoomListPage; }));
    Click(1010);
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kClassPage; }));
    EXPECT_EQ(dlg.Count(WM_LOBBY_LEAVEROOM), 0);
}

// The requests of the buttons and of their answers, on a lobby server's link.
class ToolButtonRequests : public ToolButtonsTest {
  protected:
    void SetUp() override {
        ToolButtonsTest::SetUp();
        for (Testing::CTcpPeer* peer : {&auth, &lobby}) ASSERT_TRUE(peer->Listen());
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n"
                   "refreshspace=600\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
    }
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(Start());
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = 3;
        self.userNumber = 1001;
        self.account = "tester";
        self.digest = "0123456789ABCDEF0123456789ABCDEF";
        dlg.ConnectLobbySvr();
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetLobbyClient();
            return client && client->IsConnected();
        }));
    }
    std::vector<ReceivedFrame> Sent(int type) const {
        std::vector<ReceivedFrame> frames;
        for (ReceivedFrame& frame : MessagesOf(lobby, 0)) {
            if (frame.type == type) frames.push_back(std::move(frame));
        }
        return frames;
    }
    // What the window left for later is done, then a request behind all sent so far: once the
    // lobby server has it, it has every one before.
    bool LobbyServerHasAll() {
        if (!dlg.HandlePosted()) return false;
        const size_t before = Sent(MSGLSGIFTBAG).size();
        dlg.RequestGiftBag();
        return PumpUntil([&] { return Sent(MSGLSGIFTBAG).size() > before; });
    }

    Testing::CTcpPeer auth, lobby;
};

TEST_F(ToolButtonRequests, RefreshSendsOnceUntilItsCooldownEnds) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    Click(1018);
    Click(1018);
    ASSERT_TRUE(LobbyServerHasAll());
    const std::vector<ReceivedFrame> sent = Sent(MSGREQPLAYERINFO);
    ASSERT_EQ(sent.size(), 1u);
    PlayerInfoReq want{};
    want.areaId = 3;
    want.userNumber = 1001;
    want.account = "tester";
    want.digest = "0123456789ABCDEF0123456789ABCDEF";
    want.mask = 0x1043B;
    want.param = 1;
    EXPECT_EQ(sent[0].body, Encode(WritePlayerInfoReq, want));
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonState(1018), BTN_DISABLED);
    EXPECT_TRUE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN));
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN), 600000);

    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN);
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonState(1018), BTN_NORMAL);
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN));
    Click(1018);
    EXPECT_TRUE(PumpUntil([&] { return Sent(MSGREQPLAYERINFO).size() == 2; }));
}

TEST_F(ToolButtonRequests, LockAnswersBindWithTheMacAndReleaseWithout) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string mac = GetMacAdress();
    constexpr MsgBoxCode kLock = MsgBoxCode::LockMachine;
    constexpr MsgBoxCode kUnlock = MsgBoxCode::UnlockMachine;
    struct Case {
        MsgBoxCode code;
        int button;
        bool sends, withMac;
    };
    const Case cases[] = {
        {kLock, 1002, true, true},
        {kUnlock, 1002, true, false},
        {kLock, 1003, false, false},
        {kUnlock, 1001, false, false},
    };
    // The questions show on the screen and are answered there.
    boxes.forward = &dlg.MsgBoxes();
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.code)) + " " + std::to_string(c.button));
        // The lock state shows the button that asks this question.
        const int ask = c.code == kLock ? 1003 : 1004;
        dlg.ButtonGroup()->ShowButton(1003, ask == 1003);
        dlg.ButtonGroup()->ShowButton(1004, ask == 1004);
        boxes.boxes.clear();
        Click(ask);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        ASSERT_EQ(boxes.boxes[0].code, c.code);
        ASSERT_NO_FATAL_FAILURE(LobbyTest::AnswerBox(dlg, boxes.boxes[0].text, c.button));
        if (c.sends) {
            ASSERT_TRUE(PumpUntil([&] { return Sent(MSGLSLOCKMACHINE).size() == sent + 1; }));
            LockMachineReq want{3,
                                1001,
                                static_cast<int16_t>(c.code == kLock ? 1 : 0),
                                "0123456789ABCDEF0123456789ABCDEF",
                                {},
                                c.withMac ? mac.c_str() : ""};
            EXPECT_EQ(Sent(MSGLSLOCKMACHINE)[sent++].body, Encode(WriteLockMachineReq, want));
        }
    }
    ASSERT_TRUE(LobbyServerHasAll());
    EXPECT_EQ(Sent(MSGLSLOCKMACHINE).size(), 2u);
}

// Inside a table room whose game link is up: its table view shown, the game window a recorder,
// the side panel a recorder showing the room.
class InRoomButtons : public LobbyTest::LobbyDlgTest {
  protected:
    static constexpr int kRoom = 7;
    static constexpr int kOwnTable = 2;

    void SetUp() override {
        LobbyDlgTest::SetUp();
        for (Testing::CTcpPeer* peer : {&auth, &lobby}) ASSERT_TRUE(peer->Listen());
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
    }
    void TearDown() override {
        dlg.reset();
        LobbyDlgTest::TearDown();
    }
    // A new window in a new room each time.
    void Enter(int roomtype, bool withGameWindow, int status) {
        dlg.reset();
        Platform::OpenSendGate();  // the last window closed it on its way out
        boxes.boxes.clear();
        game = std::make_unique<Testing::CTcpPeer>();
        ASSERT_TRUE(game->Listen());
        dlg = std::make_unique<LobbyTest::LeaveRecorder>();
        LobbyTest::LeaveRecorder& dlg = *this->dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.Self().areaId = 3;
        dlg.Self().userNumber = 1001;
        RoomViews views;
        views.gameViews = &factory;
        views.sidePanel = &panel;
        dlg.SetRoomViews(views);
        RoomInfo room;
        room.roomid = kRoom;
        room.roomtype = roomtype;
        room.tablenum = 10;
        room.playernum = 4;
        room.gamekey = "testgame";
        room.roomsvrip = "127.0.0.1";
        room.roomsvrport = game->Port();
        ASSERT_TRUE(dlg.AddRoomInfo(kRoom, room));
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] {
            const auto frames = MessagesOf(*game, 0);
            return !frames.empty() && frames[0].type == MSGGSCLIENTENTER;
        }));
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
        dlg.RoomWnd()->ShowPage(CRoomWnd::kTablePage, GameClassInfo{}, room);
        ASSERT_EQ(dlg.GetCurRoomId(), kRoom);
        panel.room = kRoom;
        RoomPlayerInfo self{};
        self.areaId = 3;
        self.userNumber = 1001;
        self.game.status = status;
        self.game.tableIndex = kOwnTable;
        self.game.seatIndex = 0;
        dlg.Rooms().OnMSGPLAYERINFOROOM(kRoom, self);
        if (withGameWindow) {
            dlg.OpenGameDlg(kRoom);
            ASSERT_NE(dlg.GetGameDlg(kRoom), nullptr);
        }
        journal.clear();
    }
    // Straight to the answer handler: these answers come for rooms that are gone or of another
    // kind, and for invitations, which no window of this fixture asks.
    void Answer(MsgBoxCode code, int button, int param) {
        MsgboxContext context{code, param, {}};
        dlg->OnMessage(WM_LOBBY_MSGBOXRESULT, static_cast<WPARAM>(button),
                       reinterpret_cast<LPARAM>(&context));
    }
    std::vector<int> SentTypes() const {
        std::vector<int> types;
        for (const ReceivedFrame& frame : MessagesOf(*game, 0)) types.push_back(frame.type);
        return types;
    }
    // What the window left for later is done, then a request behind all sent so far: once the
    // game server has it, it has every one before.
    bool GameServerHasAll() {
        if (!dlg->HandlePosted()) return false;
        const size_t before = SentTypes().size();
        dlg->RequestPlayerState(kRoom);
        return PumpUntil([&] {
            const std::vector<int> types = SentTypes();
            return types.size() > before && types.back() == MSGGSPLAYERSTATE;
        });
    }

    Testing::CTcpPeer auth, lobby;
    std::unique_ptr<Testing::CTcpPeer> game;
    RoomTest::Journal journal;
    RoomTest::GameViewFactoryRecorder factory{journal};
    RoomTest::SidePanelRecorder panel{journal};
    MsgBoxRecorder boxes;
    std::unique_ptr<LobbyTest::LeaveRecorder> dlg;
};

TEST_F(InRoomButtons, HallAndMatchAskWhileAGameIsOnAndLeaveAtOnceOtherwise) {
    struct Case {
        const char* name;
        bool gameWindow;
        int status;  // 4 playing
        int button;
        std::optional<MsgBoxCode> askCode;  // none: no question
        std::vector<std::pair<int, int>> leaves;
        int page;  // the room page's page afterwards
    };
    const Case cases[] = {
        {"hall, no game window", false, 1, 1010, {}, {}, CRoomWnd::kTablePage},
        {"matches, no game window", false, 1, 1011, {}, {}, CRoomWnd::kRoomListPage},
        {"hall, playing", true, 4, 1010, MsgBoxCode::LeaveToHall, {}, CRoomWnd::kTablePage},
        {"matches, playing", true, 4, 1011, MsgBoxCode::LeaveToMatches, {}, CRoomWnd::kTablePage},
        {"hall, idle", true, 1, 1010, {}, {{kRoom, 2}}, CRoomWnd::kClassPage},
        {"matches, idle", true, 1, 1011, {}, {{kRoom, 2}}, CRoomWnd::kRoomListPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window per case: each enters its own room.
        ASSERT_NO_FATAL_FAILURE(Enter(1, c.gameWindow, c.status));
        LobbyTest::ClickButton(dlg.get(), dlg->ButtonGroup(), c.button);
        ASSERT_TRUE(dlg->HandlePosted());
        if (c.askCode) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].code, *c.askCode);
            EXPECT_EQ(boxes.boxes[0].param, kRoom);
            EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::OkCancel);
            EXPECT_EQ(boxes.boxes[0].text, "您正在游戏，确定离开？\n离开游戏可能承担较多损失");
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
        EXPECT_EQ(dlg->leaves, c.leaves);
        EXPECT_TRUE(dlg->RoomWnd()->isVisible());
        EXPECT_EQ(dlg->RoomWnd()->CurrentPage(), c.page);
    }
}

TEST_F(InRoomButtons, StandingUpInATableRoomKeepsTheRoomAndOtherRoomsAreLeft) {
    ASSERT_NO_FATAL_FAILURE(Enter(2, true, 4));
    Answer(MsgBoxCode::StandUp, CMsgbox::kCancel, kRoom);
    ASSERT_TRUE(dlg->HandlePosted());
    EXPECT_TRUE(journal.empty());
    const size_t sent = SentTypes().size();
    Answer(MsgBoxCode::StandUp, CMsgbox::kOk, kRoom);
    ASSERT_TRUE(PumpUntil([&] { return SentTypes().size() > sent; }));
    EXPECT_EQ(SentTypes()[sent], MSGPLAYERCHANGESEAT);
    // The user's leaving, at once: the game window tells it once (LobbyDlgRoomsTest).
    EXPECT_EQ(journal, (RoomTest::Journal{"game 7 StopMusicGroup", "game 7 PlayerLeaveGame 3:1001",
                                          "game 7 hide"}));
    EXPECT_TRUE(dlg->leaves.empty());
    // The answer comes after the room has gone: no window, only the stand-up request.
    dlg->CloseGameRoom(kRoom);
    journal.clear();
    Answer(MsgBoxCode::StandUp, CMsgbox::kOk, kRoom);
    EXPECT_TRUE(journal.empty());
    Answer(MsgBoxCode::StandUp, CMsgbox::kOk, 99);  // a room of another kind (unknown: kind 0)
    ASSERT_TRUE(dlg->HandlePosted());
    EXPECT_EQ(dlg->leaves, (std::vector<std::pair<int, int>>{{99, 3}}));
}

TEST_F(InRoomButtons, AnInvitationIsTakenOnlyByAFreePlayerAtAnotherTable) {
    struct Case {
        int status, table;
        bool sends;
        const char* box;
    };
    const Case cases[] = {
        {1, kOwnTable, false, nullptr},
        {4, 5, false, "您正在游戏中，不能接受邀请"},
        {1, 5, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_NO_FATAL_FAILURE(Enter(1, false, c.status));
        const size_t sent = SentTypes().size();
        Answer(MsgBoxCode::Invite, CMsgbox::kCancel, c.table);
        Answer(MsgBoxCode::Invite, CMsgbox::kOk, c.table);
        if (c.sends) {
            ASSERT_TRUE(PumpUntil([&] { return SentTypes().size() > sent; }));
            EXPECT_EQ(SentTypes()[sent], MSGGSACCEPTINVITE);
        }
        ASSERT_TRUE(GameServerHasAll());
        EXPECT_EQ(SentTypes().size(), sent + (c.sends ? 1 : 0) + 1);
        ASSERT_EQ(boxes.boxes.size(), c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr) {
            EXPECT_EQ(boxes.boxes[0].text, c.box);
            EXPECT_EQ(boxes.boxes[0].face, 2);
        }
    }
}

}  // namespace
