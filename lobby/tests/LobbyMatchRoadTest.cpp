// A match item of the local platform opened on the room page: its matches listed, the banner
// fetched from the configuration host by the download thread and shown, and sign-up and
// withdrawal from the page's big button against the sign-up server; the clicks come through
// the window system, on the main screen shown.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>

#include "lobby/GameDlgView.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/GameBodies.h"
#include "protocol/MsgIds.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/OutMatchDlg.h"
#include "room/RoomWnd.h"
#include "service/MatchListWnd.h"
#include "service/MatchWnd.h"
#include "skin/PicWnd.h"
#include "skin/WaitDlg.h"
#include "testing/HttpHost.h"
#include "testing/WindowSystem.h"
#include "testing/Wire.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using NetTest::PumpUntil;

constexpr int kItem = 7;
constexpr int kMatch = 100007;

using MatchLobbyDlg = LobbyTest::AuthOnlyLobbyDlg;

std::string PngOf(QColor colour) {
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class LobbyMatchRoad : public LobbyTest::PlatformLobbyTest {
  protected:
    void Start(MatchLobbyDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_NO_FATAL_FAILURE(LogInTester(dlg));
        dlg.ConnectSignUpSvr();
        // The main screen as the player sees it after the login.
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetSignUpClient();
            return client && client->IsConnected();
        }));
        dlg.RequestSignUpLogin();
        ASSERT_TRUE(platform.Journal().WaitFor(Peer::Received("signup", MSGSSLOGIN),
                                               std::chrono::seconds(5)));
    }
    std::vector<Peer::JournalEntry> SignUpRequests() {
        std::vector<Peer::JournalEntry> out;
        for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
            if (e.server == "signup" && e.id == MSGSSREQMATCHIO) out.push_back(e);
        }
        return out;
    }
    size_t BannerRequests() {
        size_t n = 0;
        for (const auto& r : platform.Host().Requests()) n += r.path == "/match/7.png";
        return n;
    }
    static void ClickButton(CMatchListWnd* page, int id) {
        LobbyTest::ClickButton(page, page->Buttons(), id);
    }
};

TEST_F(LobbyMatchRoad, AMatchItemListsItsMatchesWithItsBannerAndSignsUpOnce) {
    ASSERT_TRUE(platform.Host().PutFile("/match/7.png", PngOf(QColor(200, 40, 160))));
    MatchLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    EXPECT_EQ(dlg.MatchDspLink(), platform.BaseUrl() + "match/");
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    CMatchListWnd* page = room->MatchListPage();
    ASSERT_NE(page, nullptr);

    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kItem));
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kMatchListPage; }));
    EXPECT_EQ(page->CurrentItem(), kItem);
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(page->Selected(), kMatch);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));

    // The banner was missing: fetched once, stored beside the skin and shown.
    ASSERT_TRUE(PumpUntil([&] { return page->BannerView()->HasPicture(); }));
    EXPECT_EQ(BannerRequests(), 1u);
    EXPECT_TRUE(std::filesystem::exists(home.File("resource/match/7.png")));
    const Rect frame = page->Layout().bannerFrame;
    EXPECT_EQ(Testing::ScreenImage(page).pixelColor(frame.left + 10, frame.top + 10),
              QColor(200, 40, 160));

    // A quick double click on sign-up sends one request.
    const QPoint sign = page->Buttons()->GetButtonRect(MATCHBTN_SIGN).ToQRect().center();
    Testing::MoveTo(page, sign);
    Testing::DoubleClick(page, sign);
    ASSERT_TRUE(WaitBox("报名成功"));
    std::vector<Peer::JournalEntry> sent = SignUpRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("matchid"), "7");
    EXPECT_EQ(sent[0].Field("roomid"), "100007");
    EXPECT_EQ(sent[0].Field("signup"), "1");
    EXPECT_TRUE(dlg.GetRoomInfo(kMatch).bsignup);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    EXPECT_FALSE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));

    // The withdraw button withdraws.
    ClickButton(page, MATCHBTN_OUT);
    ASSERT_TRUE(WaitBox("退赛成功"));
    sent = SignUpRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Field("signup"), "0");
    EXPECT_FALSE(dlg.GetRoomInfo(kMatch).bsignup);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));

    // The rules page opens in the browser, and only as a web address.
    std::vector<std::string> opened;
    dlg.SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ClickButton(page, MATCHBTN_RULE);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/rules/match.html"}));
    RoomInfo item = dlg.GetRoomInfo(kItem);
    item.matchdetailedlink = "file:///etc/passwd";
    ASSERT_TRUE(dlg.UpdateRoomInfo(kItem, item));
    ClickButton(page, MATCHBTN_RULE);
    EXPECT_EQ(opened.size(), 1u);

    // Opening the item again finds the stored banner: no second fetch.
    ClickButton(page, MATCHBTN_BACK);
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kRoomListPage; }));
    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kItem));
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kMatchListPage; }));
    NetTest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(BannerRequests(), 1u);
    dlg.OnDestroy();
}

TEST_F(LobbyMatchRoad, ADoubleClickAnsweredBetweenItsPressesSignsUpOnce) {
    MatchLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    CMatchListWnd* page = dlg.RoomWnd()->MatchListPage();
    ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kItem));
    ASSERT_TRUE(PumpUntil([&] { return page->isVisible() && page->Selected() == kMatch; }));
    ASSERT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));

    // The first press is answered before the second: the button under the pointer has turned
    // into the withdraw button when the second press lands on it.
    const QPoint sign = page->Buttons()->GetButtonRect(MATCHBTN_SIGN).ToQRect().center();
    Testing::MoveTo(page, sign);
    Testing::Click(page, sign);
    ASSERT_TRUE(WaitBox("报名成功"));
    ASSERT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    ASSERT_EQ(page->Buttons()->GetButtonRect(MATCHBTN_OUT).ToQRect().center(), sign);
    Testing::ClickAgain(page, sign);

    // The match list asked for after it comes behind whatever the second press sent, on the
    // same link; its answer marks the match's count afresh.
    RoomInfo marked = dlg.GetRoomInfo(kMatch);
    marked.signups = -5;
    ASSERT_TRUE(dlg.UpdateRoomInfo(kMatch, marked));
    const size_t before = platform.Journal().Count();
    dlg.RequestMatchPlayerData(kItem);
    ASSERT_TRUE(platform.Journal().WaitFor(
        [&](const Peer::JournalEntry& e) {
            return e.server == "signup" && e.id == MSGREQPLAYERINFO;
        },
        std::chrono::seconds(5), before));
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetRoomInfo(kMatch).signups != -5; }));
    const std::vector<Peer::JournalEntry> sent = SignUpRequests();
    ASSERT_EQ(sent.size(), 1u) << "the second press asked again";
    EXPECT_EQ(sent[0].Field("signup"), "1");
    EXPECT_TRUE(dlg.GetRoomInfo(kMatch).bsignup);
    EXPECT_FALSE(boxes.Has("退赛成功"));
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    dlg.OnDestroy();
}

TEST_F(LobbyMatchRoad, AStartedMatchShowsItsStepsAndIsLeftThroughTheLeaveBox) {
    // The test game, as the build lays it out, installed in the program directory.
    const std::filesystem::path built = std::string(std::getenv("LOBBY_BINARY_DIR")) + "/games";
    std::error_code ec;
    std::filesystem::copy(built, home.File("games"), std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    MatchLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    const long login = platform.Journal().WaitForIndex(Peer::Received("signup", MSGSSLOGIN),
                                                       std::chrono::seconds(5));
    ASSERT_GE(login, 0);
    const int signUpConn = platform.Journal().Entries()[static_cast<size_t>(login)].conn;
    dlg.RequestMatchPlayerData(kItem);
    ASSERT_TRUE(PumpUntil([&] { return dlg.RoomStore().HasRoom(kMatch); }));
    dlg.RequestMatchIO(kMatch, true);
    ASSERT_TRUE(WaitBox("报名成功"));
    if (theWaitDlg != nullptr) theWaitDlg->Hide();

    // The match starts: the lobby joins its game server in the real game window.
    platform.Send(Peer::Server::kSignUp, signUpConn,
                  Peer::MakeFrame(MSGSSJOINMS, Testing::CWire().i32(kMatch).String()));
    // The user-interface thread connects: pumped while the journal is watched.
    long enter = -1;
    ASSERT_TRUE(PumpUntil([&] {
        enter = platform.Journal().WaitForIndex(
            [](const Peer::JournalEntry& e) {
                return e.server == "game" && e.id == MSGGSCLIENTENTER &&
                       e.Field("roomid") == "100007";
            },
            std::chrono::milliseconds(0));
        return enter >= 0;
    }));
    const int gameConn = platform.Journal().Entries()[static_cast<size_t>(enter)].conn;
    IGameView* view = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        view = dlg.GetGameDlg(kMatch);
        return view != nullptr && view->GameWnd() != nullptr;
    }));
    CGameDlg& game = static_cast<CGameDlgView*>(view)->Dlg();
    ASSERT_NE(game.ChatPane(), nullptr);
    CMatchWnd* panel = game.ChatPane()->MatchPanel();
    ASSERT_NE(panel, nullptr);

    // The game server's step fills the panel. The world sends a step of its own on entering:
    // that one comes first, and this one's title differs from it.
    ASSERT_TRUE(PumpUntil([&] { return !panel->ItemAt(CMatchWnd::kTitle).text.empty(); }));
    const MatchStepInfo step{
        .value1 = 1, .value2 = 0, .texts = {"复赛", "第一局", "", "剩余 9 人", ""}};
    platform.Send(Peer::Server::kGame, gameConn,
                  Peer::MakeFrame(MSGMATCHSTEP,
                                  NetTest::ToString(NetTest::Encode(WriteMatchStepInfo, step))));
    ASSERT_TRUE(PumpUntil([&] { return panel->ItemAt(CMatchWnd::kTitle).text == "复赛"; }));
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine1).text, "第一局");
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine2).text, "");
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine3).text, "剩余 9 人");

    // Closing the window asks first; OK withdraws (signed up, sign-up open) and closes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    Testing::Click(&game, game.Buttons()->GetButtonRect(CGameDlg::kCloseButton).ToQRect().center());
    COutMatchDlg* leave = game.OutMatchDlg();
    ASSERT_NE(leave, nullptr);
    ASSERT_TRUE(leave->isVisible());
    boxes.boxes.clear();
    Testing::Click(leave, leave->Buttons()->GetButtonRect(COutMatchDlg::kOkBtn).ToQRect().center());
    ASSERT_TRUE(WaitBox("退赛成功"));
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetGameDlg(kMatch) == nullptr; }));
    const std::vector<Peer::JournalEntry> sent = SignUpRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Field("signup"), "0");
    EXPECT_FALSE(dlg.GetRoomInfo(kMatch).bsignup);
    dlg.OnDestroy();
}

}  // namespace
