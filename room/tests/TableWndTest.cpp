// The table view over a real field: what each seat click asks of the main window, the back and
// quick-join buttons, the buttons of rooms without tables, and the player tip.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "room/PlayerCard.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "room/tests/RoomWindowInput.h"
#include "room/tests/TableOwnerRecorder.h"
#include "room/tests/TableSkin.h"
#include "skin/TipDlg.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"
#include "util/ResourceCache.h"

namespace {

using namespace RoomTest;

constexpr int kRoom = 77;
constexpr int64_t kMe = (int64_t{3} << 32) | 501;
constexpr int64_t kBob = (int64_t{3} << 32) | 502;

class TableWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner.self = kMe;
        view = std::make_unique<CTableWnd>(&owner);
        view->BuildControls(skin.RoomFolder());
        Enter(2);
    }
    void TearDown() override { Testing::SaveScreenIfFailed(view.get()); }
    void Enter(int mode) {
        view->hide();
        view->Field()->Init(12, mode, kRoom, 4);
        view->Field()->LoadTableSkin("testgame");
        view->Field()->SetSelfId(kMe);
        view->Field()->SetTablesLoaded(true);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Chair 1 of table 3 as a seat click's action finds it: the user's own chair, another
    // player's, or a free one, at a table locked or not.
    void Arrange(int action) {
        CRoomWnd2D* field = view->Field();
        field->RemovePlayer(kBob);
        field->RemovePlayer(kMe);
        field->SetTableLocked(3, false, true);
        if (action == kSeatOwn) field->SeatPlayer(kMe, "me", 0, false, 0, true, 3, 1);
        if (action == kSeatWatch || action == kSeatWatchLocked) {
            field->SeatPlayer(kBob, "bob", 0, false, 0, true, 3, 1);
        }
        if (action == kSeatWatchLocked || action == kSeatSitLocked) {
            field->SetTableLocked(3, true, true);
        }
    }
    // The centre of a chair where the field's paint laid it out.
    QPoint Chair(int table, int seat) {
        Testing::Settle();
        return Centre(view->Field()->Field().Seat(table, seat)->chairRect);
    }
    void ClickButton(int id) { RoomTest::ClickButton(view.get(), id); }

    TableSkin skin;
    TableOwnerRecorder owner;
    std::unique_ptr<CTableWnd> view;
};

TEST_F(TableWndTest, BuildsAroundTheField) {
    EXPECT_EQ(view->size(), QSize(571, 520));
    EXPECT_EQ(view->Field()->geometry(), QRect(15, 38, 541, 477));
    EXPECT_EQ(view->TitleColour(), RGB(255, 255, 0));
    EXPECT_EQ(view->Buttons()->GetButtonRect(CTableWnd::kBackButton), (Rect{470, 10, 540, 34}));
    EXPECT_EQ(view->Field()->HeadCount(), 4);
    EXPECT_NE(view->SetDlg(), nullptr);
}

TEST_F(TableWndTest, SeatClicks) {
    enum Outcome { kNothing, kNotice, kSit, kWatch, kPromptSit, kPromptWatch };
    const struct {
        const char* name;
        int tableStatus, myStatus, action;
        Outcome outcome;
        const char* notice;
    } cases[] = {
        {"taken chair, table with players", 1, 0, kSeatWatch, kNotice,
         "该座位已有人，请选择其他座位"},
        {"taken chair, playing table", 2, 0, kSeatWatch, kWatch, ""},
        {"taken chair while playing", 2, 4, kSeatWatch, kNotice, "您已在游戏中，请稍后再试"},
        {"taken chair under trusteeship", 2, 11, kSeatWatch, kNotice, "您已托管，请稍后再试"},
        {"free chair", 0, 0, kSeatSit, kSit, ""},
        {"free chair while ready", 1, 3, kSeatSit, kSit, ""},
        {"free chair while playing", 0, 6, kSeatSit, kNotice, "您已在游戏中，请稍后再试"},
        {"free chair under trusteeship", 0, 11, kSeatSit, kNotice, "您已托管，请稍后再试"},
        {"locked, playing table", 2, 0, kSeatWatchLocked, kPromptWatch, ""},
        {"locked, not playing", 1, 0, kSeatWatchLocked, kNotice, "该座位已有人，请选择其他座位！"},
        {"locked, under trusteeship", 2, 11, kSeatWatchLocked, kNotice, "您已托管，请稍后再试"},
        {"free chair at a locked table", 0, 0, kSeatSitLocked, kPromptSit, ""},
        {"locked free chair, trusteeship", 0, 11, kSeatSitLocked, kNotice, "您已托管，请稍后再试"},
        {"own chair", 2, 0, kSeatOwn, kNothing, ""},
    };
    for (const auto& c : cases) {
        owner.rooms.boxes.clear();
        owner.seats.clear();
        owner.prompts.clear();
        Arrange(c.action);
        view->Field()->SetTableStatus(3, c.tableStatus, true);
        ASSERT_EQ(view->Field()->Field().ClickAction({3, 1}), c.action) << c.name;
        owner.Player(kRoom, kMe).game.status = c.myStatus;
        Testing::Click(view->Field(), Chair(3, 1));
        const bool watch = c.outcome == kWatch || c.outcome == kPromptWatch;
        const SeatAsked asked{kRoom, 3, 1, watch, false, ""};
        ASSERT_EQ(owner.Boxes().size(), c.outcome == kNotice ? 1u : 0u) << c.name;
        if (c.outcome == kNotice) {
            EXPECT_EQ(owner.Boxes()[0].text, c.notice) << c.name;
            EXPECT_EQ(owner.Boxes()[0].code, MsgBoxCode::Notice);
            EXPECT_EQ(owner.Boxes()[0].face, 1);
        }
        const bool request = c.outcome == kSit || c.outcome == kWatch;
        ASSERT_EQ(owner.seats.size(), request ? 1u : 0u) << c.name;
        if (request) {
            EXPECT_EQ(owner.seats[0], asked) << c.name;
        }
        const bool prompt = c.outcome == kPromptSit || c.outcome == kPromptWatch;
        ASSERT_EQ(owner.prompts.size(), prompt ? 1u : 0u) << c.name;
        if (prompt) {
            EXPECT_EQ(owner.prompts[0], asked) << c.name;
        }
    }
}

TEST_F(TableWndTest, AClickOnTheFieldReachesTheView) {
    view->Field()->SeatPlayer(kBob, "bob", 0, false, 4, false, 0, 1);
    view->Field()->SetTableStatus(0, 2, false);
    Testing::Settle();
    // Table 0's chair 1 is at (140, 51) in the field.
    Testing::Click(view->Field(), QPoint(150, 60));
    ASSERT_EQ(owner.seats.size(), 1u);
    EXPECT_EQ(owner.seats[0], (SeatAsked{kRoom, 0, 1, true, false, ""}));
}

TEST_F(TableWndTest, BackButton) {
    const struct {
        const char* name;
        std::optional<std::string> leaveText;
        int myStatus;
        bool leaves;
        const char* question;  // or null
    } cases[] = {
        {"no game window", std::nullopt, 0, false, nullptr},
        {"outside a game", "", 0, true, nullptr},
        {"ready is not busy", "", 3, true, nullptr},
        {"during a game", "", 6, false, "您正在游戏，确定离开？\n离开游戏可能承担较多损失"},
        {"under trusteeship", "", 11, false, "您正在游戏，确定离开？\n离开游戏可能承担较多损失"},
        {"the module asks", "还有一局，真的要走？", 0, false, "还有一局，真的要走？"},
    };
    for (const auto& c : cases) {
        owner.leaves.clear();
        owner.rooms.boxes.clear();
        owner.leaveText = c.leaveText;
        owner.Player(kRoom, kMe).game.status = c.myStatus;
        ClickButton(CTableWnd::kBackButton);
        EXPECT_EQ(owner.leaves.size(), c.leaves ? 1u : 0u) << c.name;
        if (c.leaves && !owner.leaves.empty()) {
            EXPECT_EQ(owner.leaves[0], (std::pair<int, int>{kRoom, 3}));
        }
        EXPECT_EQ(owner.Boxes().size(), c.question != nullptr ? 1u : 0u) << c.name;
        if (c.question != nullptr && !owner.Boxes().empty()) {
            const ShownBox& q = owner.Boxes()[0];
            EXPECT_EQ(q.text, c.question);
            EXPECT_EQ(q.code, MsgBoxCode::LeaveTable);
            EXPECT_EQ(q.param, kRoom);
            EXPECT_EQ(q.face, 0);
            EXPECT_EQ(q.buttons, MsgBoxButtons::OkCancel);
        }
    }
}

TEST_F(TableWndTest, RoomsWithoutTablesHideSettingsAndQuickJoin) {
    for (int mode : {1, 2, 0}) {
        Enter(mode);
        EXPECT_EQ(view->Buttons()->IsButtonVisible(CTableWnd::kSetButton), mode == 2) << mode;
        EXPECT_EQ(view->Buttons()->IsButtonVisible(CTableWnd::kJoinButton), mode == 2) << mode;
        EXPECT_TRUE(view->Buttons()->IsButtonVisible(CTableWnd::kBackButton));
    }
    // Hiding the view hides the password prompt with it.
    const int before = owner.passwordHides;
    view->hide();
    EXPECT_EQ(owner.passwordHides, before + 1);
}

TEST_F(TableWndTest, QuickJoinAndSettings) {
    ClickButton(CTableWnd::kJoinButton);
    EXPECT_EQ(owner.quickJoins, std::vector<int>{kRoom});
    ClickButton(CTableWnd::kSetButton);
    ASSERT_TRUE(view->SetDlg()->isVisible());
    const QPoint centre = view->mapToGlobal(view->rect().center());
    EXPECT_LE((view->SetDlg()->geometry().center() - centre).manhattanLength(), 2);
}

TEST_F(TableWndTest, PlayerTip) {
    RoomPlayerInfo& bob = owner.Player(kRoom, kBob);
    bob.nickname.Set("bob");
    bob.flag = '0';
    bob.value1 = -1;  // no head: the card has no image
    bob.value3 = 2;
    bob.value4 = 1500;
    bob.game.score = 40;
    bob.game.wins = 3;
    bob.game.results2 = 1;
    bob.game.results3 = 0;
    view->Field()->SeatPlayer(kBob, "bob", 0, false, 0, false, 0, 1);
    // The mouse rests on him.
    view->Field()->HoverTimer().setInterval(1);
    const QPoint onBob = Chair(0, 1);
    Testing::MoveTo(view->Field(), onBob + QPoint(30, 30));  // from off the chair
    Testing::MoveTo(view->Field(), onBob);
    CTipDlg* tip = view->Tip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
    std::vector<std::string> texts;
    for (const auto& [n, item] : tip->TextItems()) texts.push_back(item.text);
    const std::vector<std::string> expected = {"昵称: bob",   "会员: VIP2", "性别: 女",
                                               "积分: 40",    texts[4],     "金币: 1500",
                                               "胜: 3 (75%)", "负: 1",      "平: 0"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(texts[4].rfind("级别: ", 0), 0u);
    EXPECT_EQ(tip->TextItems().begin()->second.colour, RGB(36, 44, 56));
    EXPECT_EQ(tip->size(), QSize(225, 138));

    // Moving off the player hides the tip after 50 ms.
    Testing::MoveTo(view->Field(), Chair(0, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 2000));

    // Near the view's right and bottom edges the tip opens to the left and above the cursor. No
    // chair lies that near the corner for the mouse to rest on: the places are given here.
    const QPoint corner = view->mapToGlobal(QPoint(560, 510));
    view->ShowPlayerTip(bob, corner);
    EXPECT_EQ(tip->pos(), corner - QPoint(10 + 225, 10 + 138));
    const QPoint inside = view->mapToGlobal(QPoint(20, 20));
    view->ShowPlayerTip(bob, inside);
    EXPECT_EQ(tip->pos(), inside);
}

TEST_F(TableWndTest, TheCardGoesWithThePointerThatLandedOnItAndTheChairUnderItTakesTheClick) {
    RoomPlayerInfo& bob = owner.Player(kRoom, kBob);
    bob.nickname.Set("bob");
    bob.value1 = 0;  // a head: the card shows his picture at its top left
    skin.Png("head/0.png", 60, 60, 1, {kHeads[0]});
    FreeHeadImages();  // the cache is the process's: a test before may have found none
    view->Field()->SeatPlayer(kBob, "bob", 0, false, 0, false, 0, 1);
    view->Field()->HoverTimer().setInterval(1);
    const QPoint onBob = Chair(0, 1);
    // Table 1's chair 2 lies where the card opens, right of and below the pointer on bob.
    const QPoint under = Chair(1, 2);
    CTipDlg* tip = view->Tip();
    const struct {
        const char* where;
        QPoint at;  // in the card
    } landings[] = {
        {"its picture", {30, 30}}, {"its nickname", {100, 15}}, {"its gold", {30, 120}}};
    for (const auto& landing : landings) {
        SCOPED_TRACE(landing.where);
        owner.seats.clear();
        Testing::MoveTo(view->Field(), onBob + QPoint(30, 30));
        // The card opens where the system puts the pointer, which input through the offscreen
        // window system does not move.
        QCursor::setPos(view->Field()->mapToGlobal(onBob));
        Testing::MoveTo(view->Field(), onBob);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
        ASSERT_FALSE(tip->ImageItems().empty());
        const QRect card = tip->geometry();
        ASSERT_TRUE(card.contains(view->Field()->mapToGlobal(under)))
            << "the chair does not lie under the card";
        // The pointer goes from bob onto the card, off it onto the bare screen, and comes back
        // to the chair that lay under the card.
        Testing::MoveTo(tip, landing.at);
        Testing::MoveTo(tip, landing.at + QPoint(1, 1));
        ASSERT_NE(tip->HoverItem(), -1);
        Testing::LeaveAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000))
            << "the card stays over the tables after the pointer left it";
        Testing::MoveTo(view->Field(), under);
        Testing::Click(view->Field(), under);
        ASSERT_EQ(owner.seats.size(), 1u) << "the click on the chair sat nobody";
        EXPECT_EQ(owner.seats[0], (SeatAsked{kRoom, 1, 2, false, false, ""}));
    }
    FreeHeadImages();
}

TEST_F(TableWndTest, ASkinSwitchReloadsTheFieldsColoursAndTheTitleColour) {
    const QPoint corner(2, 2);  // a cell's corner: no table, no chair
    EXPECT_EQ(Testing::ScreenImage(view->Field()).pixelColor(corner), kFieldBackground);
    skin.Ini("resource/other/config.ini",
             "[room2d]\nbkgcolor=9,99,199\n[tablewnd]\ntextcolor=1,2,3\n");
    view->ReloadSkin(skin.Resource() + "other\\");
    EXPECT_EQ(Testing::ScreenImage(view->Field()).pixelColor(corner), QColor(9, 99, 199));
    EXPECT_EQ(view->TitleColour(), RGB(1, 2, 3));
}

TEST(PlayerCard, WinRateAndDefaults) {
    const struct {
        int wins, losses, draws, rate;
    } cases[] = {{0, 0, 0, 100}, {3, 1, 0, 75}, {1, 1, 1, 33}, {0, 5, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(WinRate(c.wins, c.losses, c.draws), c.rate);
    // A player who is not stored shows the default record's values.
    RoomPlayerInfo none{};
    const PlayerCard card = BuildPlayerCard(none, nullptr, 0);
    ASSERT_EQ(card.texts.size(), 9u);
    EXPECT_EQ(card.texts[0].text, "昵称: ");
    EXPECT_EQ(card.texts[1].text, "会员: 普通");
    EXPECT_EQ(card.texts[2].text, "性别: 男");
    EXPECT_EQ(card.texts[6].text, "胜: 0 (100%)");
}

}  // namespace
