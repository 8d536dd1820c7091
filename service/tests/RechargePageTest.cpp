// The recharge page and the gift bag offscreen with their web pages served by a local HTTP
// host that records each request, and the gift claim sent to a scripted lobby server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/MsgIds.h"
#include "room/RoomWnd.h"
#include "service/GiftBagDlg.h"
#include "service/RechargeWnd.h"
#include "service/tests/ServiceFixture.h"
#include "skin/HtmlView.h"
#include "skin/PngDlg.h"
#include "testing/HttpHost.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"

namespace {

using NetTest::MessagesOf;
using NetTest::PumpUntil;

constexpr int kAreaId = 3;
// The expected page addresses spell this number out as userid=123, so they have to change together
// with it.
constexpr int kUser = 123;

// Serves the pages from a local HTTP host and records what is asked for, with a lobby peer at hand
// for the claims. Unlike a fixture that starts the window itself, it leaves WriteConfig and Start
// to the test or the derived class, because the links differ and must be on disk before they are
// read.
class WebPageTest : public ServiceTest::ServiceDlgTest {
  protected:
    void SetUp() override {
        ServiceDlgTest::SetUp();
        host = std::make_unique<Testing::CHttpHost>(home.File("served"));
        // The host is started before its addresses are used in a configuration.
        ASSERT_TRUE(host->Start());
        host->PutFile("/pay", "<html><body>pay</body></html>");
        host->PutFile("/gift", "<html><body>gift</body></html>");
        host->PutFile("/gift2", "<html><body>gift 2</body></html>");
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(lobby.Listen());
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
    }
    // The links follow directly after the keys of [config], so the caller passes complete sections
    // with their headers; a bare key would end up in [config].
    void WriteConfig(const std::string& links) {
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n" + links);
    }
    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const auto& r : host->Requests()) {
            // A web engine may ask for the site icon by itself. Leaving that out keeps the counts
            // and the positions in the list tied to page loads.
            if (r.path != "/favicon.ico") out.push_back(r.target);
        }
        return out;
    }
    // Waits for at least n page requests, so the entries 0 to n-1 can be read afterwards.
    bool WaitTargets(size_t n) {
        return PumpUntil([&] { return Targets().size() >= n; });
    }

    std::unique_ptr<Testing::CHttpHost> host;
    Testing::CTcpPeer auth, lobby;
};

// Counts page requests at the host to show that each opening and each skin switch loads the page
// anew, and that the page and the room window take turns in being visible.
TEST_F(WebPageTest, RechargePageNavigatesOnEveryOpen) {
    WriteConfig("[main]\r\nrechargelink=" + host->Url("/pay") + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    CRechargeWnd* page = dlg.RechargeWnd();
    ASSERT_NE(page, nullptr);
    // Built before any login, hidden: it holds the address without an account, and no web
    // engine asks for it until the page shows.
    EXPECT_TRUE(page->isHidden());
    // Without a login the account is empty and the address has no userid part; the full address is
    // made when the page is opened.
    EXPECT_EQ(page->View()->url().toString().toStdString(), host->Url("/pay?username="));
    EXPECT_EQ(page->View()->Engine(), nullptr);
    dlg.resize(1024, 738);  // the main screen, after the login
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The blank and the ampersand must be encoded. A bare & would end the username after "a b" and
    // start another parameter.
    dlg.Self().account = "a b&c";
    dlg.Self().userNumber = kUser;
    ClickLobbyButton(1014);
    ASSERT_TRUE(WaitTargets(1));
    // The page is already open at this point, and the second click must still cause a second
    // request.
    ClickLobbyButton(1014);
    ASSERT_TRUE(WaitTargets(2));
    EXPECT_EQ(Targets()[0], "/pay?username=a%20b%26c&userid=123");
    EXPECT_EQ(Targets()[1], "/pay?username=a%20b%26c&userid=123");
    EXPECT_FALSE(page->isHidden());
    EXPECT_TRUE(dlg.RoomWnd()->isHidden());

    // A skin switch loads the same page again.
    page->ReloadSkin(dlg.SkinFolder() + "rechargewnd\\");
    ASSERT_TRUE(WaitTargets(3));
    EXPECT_EQ(Targets()[2], "/pay?username=a%20b%26c&userid=123");

    // Back: the room page.
    ClickButton(page, page->Buttons(), CRechargeWnd::kBackBtn);
    EXPECT_TRUE(page->isHidden());
    EXPECT_FALSE(dlg.RoomWnd()->isHidden());
}

// Builds a page of its own on the started window and opens it by hand. The window still appears,
// but its view gets no address and creates no web engine.
TEST_F(WebPageTest, RechargeLinkThatIsNotWebLoadsNothing) {
    WriteConfig("[main]\r\nrechargelink=file:///etc/passwd\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    CRechargeWnd page(&dlg);
    page.SetOwner(&dlg);
    page.BuildControls(dlg.SkinFolder() + "rechargewnd\\");
    page.OpenPage();
    EXPECT_FALSE(page.isHidden());
    EXPECT_TRUE(page.View()->url().isEmpty());
    EXPECT_EQ(page.View()->RefusedCount(), 0);  // never asked of the page
    EXPECT_EQ(page.View()->Engine(), nullptr);
}

// Replaces the start of a drag with a counter, so a test can see that a press would have moved the
// window without a real move beginning.
class CountingGiftBag : public CGiftBagDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

class GiftBagTest : public WebPageTest {
  protected:
    void SetUp() override {
        WebPageTest::SetUp();
        if (HasFatalFailure()) return;
        // The configuration is written twice: Start needs one, but the link's key contains the
        // skin name, which is asked of the started window. The gift bag is built after the second
        // write and so finds its link.
        WriteConfig("");
        ASSERT_NO_FATAL_FAILURE(Start());
        WriteConfig("[giftbag]\r\ngiftbaglink_" + dlg.SkinName() + "=" + host->Url("/gift") +
                    "\r\n");
        gift.SetOwner(&dlg);
        gift.BuildControls(dlg.SkinFolder() + "giftbag\\");
    }
    CountingGiftBag gift;
};

// The frame is a window of its own that has to keep a fixed offset of 107 to the left and 70 up: a
// dialog at (400, 300) puts it at (293, 230), and one at (500, 420) at (393, 350). It also has to
// hide and return together with the dialog.
TEST_F(GiftBagTest, TheFrameFollowsTheDialog) {
    EXPECT_TRUE(gift.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(gift.windowFlags() & Qt::Tool);
    // The page is asked for once the dialog shows, not while it waits hidden.
    EXPECT_EQ(gift.View()->Engine(), nullptr);
    gift.move(400, 300);
    gift.show();
    ASSERT_TRUE(WaitTargets(1));
    EXPECT_EQ(Targets()[0], "/gift");
    ASSERT_TRUE(gift.Frame()->isVisible());
    EXPECT_EQ(gift.Frame()->pos(), QPoint(293, 230));
    gift.move(500, 420);
    EXPECT_EQ(gift.Frame()->pos(), QPoint(393, 350));
    Testing::Key(&gift, Qt::Key_Escape);
    EXPECT_FALSE(gift.isVisible());
    EXPECT_FALSE(gift.Frame()->isVisible());
    gift.show();
    EXPECT_TRUE(gift.Frame()->isVisible());
    EXPECT_EQ(gift.Frame()->pos(), QPoint(393, 350));
}

// The counts add up over the rows: a press at y 35 starts the first drag, y 36 adds none, and y 0
// starts the second. Row 35 is therefore the last one that drags.
TEST_F(GiftBagTest, DragsOnlyWithinTheTopBand) {
    gift.show();
    const struct { int y, drags; } cases[] = {{35, 1}, {36, 1}, {0, 2}};
    // Left of the page, which covers the band's lower rows from x 17.
    for (const auto& c : cases) {
        Click(&gift, QPoint(8, c.y));
        EXPECT_EQ(gift.drags, c.drags) << c.y;
    }
}

// The dialog and its frame are checked as hidden straight after the click, before events are
// pumped for the claim, so hiding does not wait for the server.
TEST_F(GiftBagTest, ClaimHidesThenAsks) {
    dlg.Self().areaId = kAreaId;
    dlg.Self().userNumber = kUser;
    dlg.ConnectLobbySvr();
    CPool& registry = *dlg.Net()->Registry();
    ASSERT_TRUE(PumpUntil([&] {
        auto client = registry.GetLobbyClient();
        return client && client->IsConnected();
    }));
    gift.show();
    ClickButton(&gift, gift.Buttons(), CGiftBagDlg::kClaimBtn);
    EXPECT_FALSE(gift.isVisible());
    EXPECT_FALSE(gift.Frame()->isVisible());
    // Counts the gift claims on the first connection; each comparison adds 0 or 1. Waiting for
    // exactly one is what lets the loop below check a single body.
    auto claims = [&] {
        int n = 0;
        for (const auto& f : MessagesOf(lobby, 0)) n += f.type == MSGLSGIFTBAG;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return claims() == 1; }));
    for (const auto& f : MessagesOf(lobby, 0)) {
        if (f.type == MSGLSGIFTBAG) {
            EXPECT_EQ(f.body, NetTest::Encode(WriteUserIdInfo, UserIdInfo{kAreaId, kUser}));
        }
    }
}

// Follows the daily gift from the server's message through the timer, the dialog and the claim to
// the answer's box, using the main window's own gift bag.
TEST_F(GiftBagTest, TheServersDailyGiftShowsClaimsAndTellsTheAmount) {
    dlg.Self().areaId = kAreaId;
    dlg.Self().userNumber = kUser;
    dlg.ConnectLobbySvr();
    ASSERT_TRUE(PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetLobbyClient();
        return client && client->IsConnected();
    }));
    // The client can count as connected before the peer has accepted it, and Send needs the
    // accepted connection.
    ASSERT_TRUE(lobby.WaitForConnections(1));
    lobby.Send(0, NetTest::Frame(MSGLSDAYFIRSTLOGIN,
                                 NetTest::Encode(WriteDayFirstLoginInfo, DayFirstLoginInfo{1, 0})));
    ASSERT_TRUE(PumpUntil([&] { return dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_DAILYWND); }));
    dlg.move(100, 50);
    // The timer's handler is called directly once the message has set the timer, which spares the
    // test the delay.
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_DAILYWND);
    CGiftBagDlg* own = dlg.GiftBagDlg();
    ASSERT_TRUE(own->isVisible());
    // The dialog is placed relative to the main window: (100, 50) plus (340, 330).
    EXPECT_EQ(own->pos(), QPoint(440, 380));

    ClickButton(own, own->Buttons(), CGiftBagDlg::kClaimBtn);
    EXPECT_FALSE(own->isVisible());
    // The claim must have arrived before the answer is sent, and the empty box list after it shows
    // that nothing is announced until the server replies.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& f : MessagesOf(lobby, 0)) {
            if (f.type == MSGLSGIFTBAG) return true;
        }
        return false;
    }));
    EXPECT_TRUE(boxes.boxes.empty());
    ResultInfo answer{};
    answer.requestId = MSGLSGIFTBAG;
    // This amount must reappear in the box's text as 800金币.
    answer.value1 = 800;
    lobby.Send(0, NetTest::Frame(MSGRESULT, NetTest::Encode(WriteResultInfo, answer)));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.back().text, "领取800金币成功，请在银行查收");
    EXPECT_EQ(boxes.boxes.back().face, 0);
    EXPECT_FALSE(own->isVisible());
}

// Changes the link on disk and then reloads the skin. The second request goes to /gift2, so the
// reload reads the link again and does not reuse the old address, while the dialog's size must not
// change.
TEST_F(GiftBagTest, SkinSwitchLoadsTheNewPageAndKeepsTheSize) {
    gift.show();
    ASSERT_TRUE(WaitTargets(1));
    const QSize size = gift.size();
    WriteConfig("[giftbag]\r\ngiftbaglink_" + dlg.SkinName() + "=" + host->Url("/gift2") + "\r\n");
    gift.ReloadSkin(dlg.SkinFolder() + "giftbag\\");
    ASSERT_TRUE(WaitTargets(2));
    EXPECT_EQ(Targets()[1], "/gift2");
    EXPECT_EQ(gift.size(), size);
    EXPECT_EQ(gift.PageAddress(), host->Url("/gift2"));
}

// Calls the timer's handler without any server message. The frame's place follows from the
// dialog's: (440, 380) less (107, 70) gives (333, 310).
TEST_F(GiftBagTest, TheDailyTimerShowsTheMainWindowsGiftBag) {
    CGiftBagDlg* own = dlg.GiftBagDlg();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->isVisible());
    dlg.move(100, 50);
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_DAILYWND);
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->pos(), QPoint(440, 380));
    EXPECT_EQ(own->Frame()->pos(), QPoint(333, 310));
}

// What lies on top, on a real display: the offscreen platform keeps no stacking.
class GiftBagOnScreen : public GiftBagTest {};

TEST_F(GiftBagOnScreen, TheFrameLiesUnderTheDialogAndItsButtons) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        GTEST_SKIP() << "the offscreen platform keeps no stacking";
    }
    // Shown twice, as the main window's daily timer and a later move show it.
    for (int round = 0; round < 2; ++round) {
        // The second round uses another position, so the order of the windows is tested again
        // after a hide, a move and a new show.
        gift.move(300 + 100 * round, 250);
        gift.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gift));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gift.Frame()));
        // Where the claim and close buttons are, the screen shows the dialog's own pixels.
        // What the dialog paints by itself, the reference the screen is held to.
        const QImage own = gift.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int id : {CGiftBagDlg::kClaimBtn, CGiftBagDlg::kCloseBtn}) {
            const QPoint at = gift.Buttons()->GetButtonRect(id).ToQRect().center();
            // The display may need a moment to draw, so the pixel at the button's centre is
            // compared repeatedly for up to three seconds. If the frame lay on top, its colour
            // would be found there instead.
            const bool shown = QTest::qWaitFor(
                [&] { return Testing::ScreenImage(&gift).pixelColor(at) == own.pixelColor(at); },
                3000);
            EXPECT_TRUE(shown) << "round " << round << ", button " << id << ": the screen shows "
                               << Testing::ScreenImage(&gift).pixelColor(at).name().toStdString()
                               << " for " << own.pixelColor(at).name().toStdString();
        }
        // The picture has to be taken before the dialog is hidden, while the failed state is still
        // on the screen.
        Testing::SaveScreenIfFailed(&gift);
        gift.hide();
    }
}

}  // namespace
