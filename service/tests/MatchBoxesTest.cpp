// The match room's leave box and its step panel offscreen on the test game's generated skin:
// the flags OK posts by the match's status and sign-up, the keys, the box's size, and the
// panel's texts over its background.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QtTest/QTest>
#include <map>

#include "lobby/GameDlgView.h"
#include "platform/WindowMessage.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "room/OutMatchDlg.h"
#include "service/MatchWnd.h"
#include "testing/WindowSystem.h"
#include "util/Color.h"

namespace {

// Joins the LOBBY_BINARY_DIR environment variable to the skin's folder. The closing slash matters,
// because callers append a bare file name such as outmatch.png. With the variable unset the path
// starts at /games and the skin is not found there.
std::string TestGameSkin() {
    return qEnvironmentVariable("LOBBY_BINARY_DIR").toStdString() + "/games/testgame/dlg/";
}

// The main window as the box sees it: the match records and the posted leaves.
class LobbyWindow : public QWidget, public Platform::IMsgReceiver, public IGameDlgOwner {
  public:
    // The method is const but must hand out a mutable widget, hence the cast. Clearing present
    // makes it return null, which stands for a lobby that has no main window.
    QWidget* MainWindow() const override {
        return present ? const_cast<LobbyWindow*>(this) : nullptr;
    }
    int64_t UserId() const override { return 1; }
    std::string LobbySkinFolder() const override { return {}; }
    std::string ScreenshotFolder() const override { return {}; }
    // A room that was never stored comes back as a default RoomInfo, so a test has to call
    // SetMatch before it relies on a status.
    RoomInfo GetRoomInfo(int roomId) const override {
        auto it = rooms.find(roomId);
        return it != rooms.end() ? it->second : RoomInfo{};
    }
    RoomPlayerInfo GetRoomPlayer(int, int64_t) const override { return {}; }
    void ShowMsgBox(MsgBoxCode, int, MsgBoxButtons, const std::string&, int,
                    const std::string&) override {}
    void RequestChangeSeat(int, int, int, bool, const std::string&) override {}
    void RequestPlayerState(int, int) override {}
    void RequestGameMsg(int, int, const void*) override {}
    void SendGameReady(int) override {}
    Utility::CSoundPlayer* SoundPlayer() const override { return nullptr; }
    bool BubbleOption() const override { return false; }
    void RequestChatMsg(int, int, const std::string&, int64_t, int64_t, int,
                        const std::string&) override {}
    int ChatInterval() const override { return 0; }
    int UserVipLevel() const override { return 0; }
    void RequestPlayerAct(int, int, int64_t) override {}
    void RequestRoomUseProp(int, int, int64_t) override {}
    int PropCount(int) const override { return 0; }

    // Keeps only the leave message, with the room id from wParam and the flags from lParam. Other
    // messages are answered with 0 and leave no trace.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_LOBBY_LEAVEROOM) {
            leaves.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
        }
        return 0;
    }

    bool present = true;
    std::map<int, RoomInfo> rooms;
    // Pairs of room id and flags in order of arrival, emptied by each call of Posted().
    std::vector<std::pair<int, int>> leaves;
};

constexpr int kMatch = 100007;

class OutMatchDlgTest : public ::testing::Test {
  protected:
    // The box is built before any match is stored, so what OK posts has to come from the record as
    // it stands at the click, not from the time of building.
    void SetUp() override {
        box = std::make_unique<COutMatchDlg>(&main, &game);
        box->BuildControls(TestGameSkin(), kMatch);
    }
    // Replaces the whole record, so nothing from an earlier case is carried over.
    void SetMatch(int status, bool signedUp) {
        RoomInfo room;
        room.roomid = kMatch;
        room.roomtype = ROOMTYPE_MATCH;
        room.status = status;
        room.bsignup = signedUp;
        main.rooms[kMatch] = room;
    }
    // Every button tested here hides the box, so show() has to come before each call.
    void ClickButton(int id) {
        const QPoint at = box->Buttons()->GetButtonRect(id).ToQRect().center();
        Testing::MoveTo(box.get(), at);
        Testing::Click(box.get(), at);
    }
    // Runs the event loop first, so that a leave still waiting in the queue is counted, then swaps
    // the list out. Each call therefore reports only what came since the last one, and an empty
    // result means nothing was posted.
    std::vector<std::pair<int, int>> Posted() {
        QCoreApplication::processEvents();
        std::vector<std::pair<int, int>> out;
        out.swap(main.leaves);
        return out;
    }

    // Members are destroyed in reverse order, so box goes first, while main and game, whose
    // addresses it was given, still exist.
    LobbyWindow main;
    QWidget game;
    std::unique_ptr<COutMatchDlg> box;
};

TEST_F(OutMatchDlgTest, OkLeavesWithFlagsByStatusAndSignUp) {
    const QImage picture(QString::fromStdString(TestGameSkin() + "outmatch.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(box->size(), picture.size() + QSize(1, 1));
    // Each case expects bit 1. Being signed up adds 4 at status 1 (1 + 4 = 5) and 2 at status 2 (1
    // + 2 = 3), but nothing at status 3. Status 1 without a sign-up stays at 1.
    const struct {
        int status;
        bool signedUp;
        int flags;
    } cases[] = {{0, false, 1}, {1, true, 5}, {1, false, 1}, {2, true, 3}, {3, true, 1}};
    for (const auto& c : cases) {
        SetMatch(c.status, c.signedUp);
        box->show();
        ClickButton(COutMatchDlg::kOkBtn);
        EXPECT_FALSE(box->isVisible()) << c.status;
        EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{kMatch, c.flags}}))
            << c.status << " " << c.signedUp;
    }
}

TEST_F(OutMatchDlgTest, CloseCancelAndEscapeOnlyHideAndEnterActsAsOk) {
    // Status 1 with a sign-up makes OK post 5, so the Enter check below also proves that the flags
    // were worked out.
    SetMatch(1, true);
    for (int id : {COutMatchDlg::kCloseBtn, COutMatchDlg::kCancelBtn}) {
        box->show();
        ClickButton(id);
        EXPECT_FALSE(box->isVisible()) << id;
        EXPECT_TRUE(Posted().empty()) << id;
    }
    box->show();
    Testing::Key(box.get(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(Posted().empty());
    box->show();
    Testing::Key(box.get(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{kMatch, 5}}));
    // Without the main window OK only hides.
    main.present = false;
    box->show();
    ClickButton(COutMatchDlg::kOkBtn);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(Posted().empty());
}

TEST_F(OutMatchDlgTest, TheGameWindowOfAMatchRoomAsksBeforeLeavingAndFillsItsStepPanel) {
    SetMatch(2, true);
    // This local hides the fixture's plain widget of the same name.
    auto game = std::make_unique<CGameDlg>(main);
    game->BuildControls(TestGameSkin(), kMatch);
    COutMatchDlg* leave = game->OutMatchDlg();
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->RoomId(), kMatch);
    EXPECT_FALSE(leave->isVisible());
    // Kept because game is moved into the view further down, after which the unique_ptr is null.
    // The window is still used through this pointer while the view lives.
    CGameDlg* window = game.get();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window's close button only brings up the box. Nothing is posted until its OK is clicked,
    // and then the flags are 3 for status 2 with a sign-up.
    Testing::Click(window,
                   window->Buttons()->GetButtonRect(CGameDlg::kCloseButton).ToQRect().center());
    EXPECT_TRUE(leave->isVisible());
    EXPECT_TRUE(Posted().empty());
    const QPoint ok = leave->Buttons()->GetButtonRect(COutMatchDlg::kOkBtn).ToQRect().center();
    Testing::MoveTo(leave, ok);
    Testing::Click(leave, ok);
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{kMatch, 3}}));

    // The game server's step reaches the pane's panel through the room's view.
    CGameDlgView view(std::move(game), ROOMTYPE_MATCH, TestGameSkin());
    view.SetMatchPanel("预赛", {"第一局", "", "剩余 9 人"});
    CMatchWnd* panel = window->ChatPane()->MatchPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kTitle).text, "预赛");
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine1).text, "第一局");
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine2).text, "");
    EXPECT_EQ(panel->ItemAt(CMatchWnd::kLine3).text, "剩余 9 人");
    // Placed at [matchwnd] matchwndrc of the game's skin.
    EXPECT_EQ(panel->geometry(), QRect(6, 36, 228, 476));
}

TEST(MatchWndTest, StepTextsAreDrawnAndAnEmptyLineShowsTheBackground) {
    CMatchWnd panel;
    panel.BuildControls(TestGameSkin());
    // The last line ends at y 85, so a height of 100 leaves a strip below the items where the bare
    // background can be sampled.
    panel.resize(230, 100);
    panel.show();
    const QColor background = ToQColor(panel.Background());
    ASSERT_NE(panel.Background(), 0u) << "the skin gives [matchwnd] bkgcolor";
    EXPECT_EQ(panel.ItemAt(CMatchWnd::kTitle).format, DT_CENTER);
    EXPECT_EQ(panel.ItemAt(CMatchWnd::kLine3).rect, (Rect{15, 70, 230, 85}));
    // How many pixels of an item's rectangle differ from the background.
    auto inked = [&](CMatchWnd::Item item) {
        // A fresh picture on every call, so the count reflects the texts set just before it.
        const QImage shot = Testing::ScreenImage(&panel);
        const Rect r = panel.ItemAt(item).rect;
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) count += shot.pixelColor(x, y) != background;
        }
        return count;
    };
    for (auto item : {CMatchWnd::kTitle, CMatchWnd::kLine1, CMatchWnd::kLine2, CMatchWnd::kLine3}) {
        EXPECT_EQ(inked(item), 0) << item;
    }
    panel.SetTitle("第一轮");
    panel.SetLine1("剩余 12 人");
    panel.SetLine2("您的排名 3");
    panel.SetLine3("晋级 6 人");
    for (auto item : {CMatchWnd::kTitle, CMatchWnd::kLine1, CMatchWnd::kLine2, CMatchWnd::kLine3}) {
        // A low threshold instead of an exact count, since the number of pixels drawn depends on
        // the font.
        EXPECT_GT(inked(item), 10) << item;
    }
    // The next step clears a line.
    panel.SetLine2("");
    EXPECT_EQ(inked(CMatchWnd::kLine2), 0);
    EXPECT_GT(inked(CMatchWnd::kLine1), 10);
    // Outside the items, only the background.
    EXPECT_EQ(Testing::ScreenImage(&panel).pixelColor(5, 95), background);
}

}  // namespace
