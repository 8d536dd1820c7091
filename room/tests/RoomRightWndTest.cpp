// The room side panel with the generated default skin, real input on its player list and
// buttons: the player menu's rules, the player card, the chat line, the face picker and horns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/MenuDlg.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/SkinScrollBar.h"
#include "skin/TextTipDlg.h"
#include "skin/TipDlg.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"

namespace {

constexpr int kRoom = 7;
// A 64-bit id carries the area in its upper 32 bits and the user number in its lower 32, so this
// one is area 3, number 1001. Add() splits it the same way.
constexpr int64_t kSelf = (int64_t{3} << 32) | 1001;
constexpr int64_t kBob = (int64_t{3} << 32) | 2001;
constexpr int64_t kAnn = (int64_t{3} << 32) | 2002;

// Serves as both the parent window and the interface the panel asks for data, which is why SetUp
// passes it to the panel twice. Tests steer the panel by changing its public fields between
// inputs.
class Owner : public QWidget, public Platform::IMsgReceiver, public IRoomRightOwner {
  public:
    int64_t UserId() const override { return kSelf; }
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const override {
        auto it = players.find({roomId, userId});
        if (it != players.end()) return it->second;
        // An unknown player gets table -1, the value the menu test uses for "seated nowhere"; a
        // zeroed record alone would read as table 0.
        RoomPlayerInfo none{};
        none.game.tableIndex = -1;
        return none;
    }
    bool IsVipActive() const override { return vip; }
    CMenuDlg* PlayerMenu() const override { return menu.get(); }
    CInputDlg* ChatLine() const override { return line.get(); }
    QWidget* FacePicker() const override { return picker.get(); }
    void OpenSpeaker(int kind, int itemId) override {
        // Kind and item go into one string, so a single comparison checks both arguments and the
        // order of the calls.
        horns.push_back(std::to_string(kind) + " " + std::to_string(itemId));
    }
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

    void Add(int64_t id, const char* name, int table) {
        RoomPlayerInfo p{};
        p.areaId = static_cast<int32_t>(id >> 32);
        // The cast keeps the low half of the id, while the map key below keeps the whole id.
        // Adding the same id again replaces its record.
        p.userNumber = static_cast<int32_t>(id);
        p.nickname = name;
        p.game.tableIndex = table;
        players[{kRoom, id}] = p;
    }

    std::map<std::pair<int, int64_t>, RoomPlayerInfo> players;
    bool vip = false;
    // Members are destroyed before the QWidget base, so these windows are gone by the time the
    // base destructor deletes the children it still has.
    std::unique_ptr<CMenuDlg> menu;
    std::unique_ptr<CInputDlg> line;
    std::unique_ptr<QWidget> picker;
    std::vector<std::string> horns;
};

class RoomRightWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // skin files.
        ASSERT_FALSE(SkinTest::BinaryDir().empty());
        const std::string skin = SkinTest::BinaryDir() + "resource/";
        owner.setGeometry(100, 100, 1024, 700);
        owner.menu = std::make_unique<CMenuDlg>(&owner);
        owner.menu->SetListDlgSkin(skin + "common\\", RGB(250, 250, 250), RGB(90, 90, 90),
                                   RGB(200, 220, 245), RGB(0, 0, 0), nullptr);
        owner.line = std::make_unique<CInputDlg>(&owner);
        owner.line->BuildControls(skin + "input\\", RGB(250, 252, 255), RGB(132, 152, 182));
        // Without a parent and with Qt::Tool the picker is a top-level window, so its position is
        // in screen coordinates, unlike the panel's.
        owner.picker = std::make_unique<QWidget>(nullptr, Qt::Tool);
        owner.picker->resize(200, 120);
        panel = std::make_unique<CRoomRightWnd>(&owner, &owner);
        panel->BuildControls(skin + "roomright\\");
        panel->move(797, 192);
        panel->SetRoomId(kRoom);
        owner.Add(kSelf, "我", 2);
        owner.Add(kBob, "bob", 2);
        owner.Add(kAnn, "ann", 5);
        for (int64_t id : {kSelf, kBob, kAnn}) {
            const RoomPlayerInfo p = owner.GetRoomPlayer(kRoom, id);
            // The row takes four column texts with the nickname third. It is read back from the
            // owner's record, so the players must be added before this loop.
            panel->SetPlayerRow(id, {"0", "0", p.nickname.Str(), "0"});
        }
        owner.show();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(panel.get()); }

    // The centre of a player's row in the list.
    QPoint Row(int64_t id) const {
        panel->PlayerList()->Order();  // the layout that is due
        return panel->PlayerList()->RowRect(id).center();
    }
    void RightClick(int64_t id) {
        // An earlier menu must be gone first, so that a visible menu afterwards can only come from
        // this click.
        owner.menu->hide();
        Testing::Click(panel->PlayerList(), Row(id), Qt::RightButton);
    }
    std::vector<std::string> MenuTexts() const {
        std::vector<std::string> texts;
        for (const auto& row : owner.menu->Rows()) texts.push_back(row.text);
        return texts;
    }

    // Declared before the panel and so destroyed after it: the panel holds pointers to this object
    // and to the windows it owns.
    Owner owner;
    std::unique_ptr<CRoomRightWnd> panel;
};

TEST_F(RoomRightWndTest, PlayerMenuOffersInviteAndKickByTableAndMembership) {
    // If both rows had the same centre, clicks meant for ann would land on bob and the table cases
    // below would prove nothing.
    ASSERT_NE(Row(kBob), Row(kAnn));
    const std::vector<std::string> invite = {"邀请游戏"};
    const std::vector<std::string> both = {"邀请游戏", "踢出桌子"};
    struct Case {
        const char* name;
        int64_t target;
        int ownTable;
        bool vip;
        std::vector<std::string> items;  // empty: no menu
    } cases[] = {
        {"oneself", kSelf, 2, true, {}},
        {"seated nowhere", kBob, -1, true, {}},
        {"same table, no VIP", kBob, 2, false, invite},
        {"same table, VIP", kBob, 2, true, both},
        {"other table, VIP", kAnn, 2, true, invite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only our own table changes; bob stays at 2 and ann at 5. So own table 2 with VIP gives
        // both entries for bob but just the invitation for ann.
        owner.players[{kRoom, kSelf}].game.tableIndex = c.ownTable;
        owner.vip = c.vip;
        RightClick(c.target);
        EXPECT_EQ(owner.menu->isVisible(), !c.items.empty());
        // Without a menu the rows may be left from an earlier case, so they are compared only when
        // one is expected.
        if (!c.items.empty()) {
            EXPECT_EQ(MenuTexts(), c.items);
        }
    }
    // The last menu is about ann: its right edge 2 pixels left of the cursor, its top at it.
    const QPoint cursor = QCursor::pos();
    const QRect menu = owner.menu->geometry();
    // left() + width() is the edge just past the last pixel; QRect::right() would be one less.
    EXPECT_EQ(menu.left() + menu.width(), cursor.x() - 2);
    EXPECT_EQ(menu.top(), cursor.y());
    // The last case leaves the invitation as the single row, so 6 is the id of that entry.
    EXPECT_EQ(owner.menu->Rows()[0].id, 6);
    PlayerMenuChoice choice;
    // The two ints hold the low and high halves of the id: 2002 and 3 must join to (3 << 32) |
    // 2002 again.
    choice.context1 = static_cast<int>(kAnn);
    choice.context2 = static_cast<int>(kAnn >> 32);
    EXPECT_EQ(choice.Context64(), kAnn);
}

TEST_F(RoomRightWndTest, CardFollowsTheRowsAndHidesAfterLeaving) {
    // Set before the card first appears, since the score line below is expected to show it.
    owner.players[{kRoom, kBob}].game.score = 300;
    CTipDlg* card = panel->Card();
    // Moving onto a row shows nothing while no card is up; resting on it does.
    panel->PlayerList()->SetHoverInterval(60000);
    Testing::MoveTo(panel->PlayerList(), Row(kBob));
    EXPECT_FALSE(card->isVisible());
    panel->PlayerList()->SetHoverInterval(1);  // the rest under way ends now
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 3000));
    auto texts = [&] {
        std::vector<std::string> all;
        // Collected anew on each call, because the card's texts change as the cursor moves; at()
        // below counts positions, not the key n.
        for (const auto& [n, item] : card->TextItems()) all.push_back(item.text);
        return all;
    };
    EXPECT_EQ(texts().at(0), "昵称: bob");
    EXPECT_EQ(texts().at(3), "积分: 300");
    // Add() leaves the game counts at zero, so this is the player without games, for whom the rate
    // reads 100%.
    EXPECT_EQ(texts().at(6), "胜: 0 (100%)");
    // Left of the list, 25 pixels below its top.
    const QPoint list = panel->PlayerList()->mapToGlobal(QPoint(0, 0));
    // QRect::right() is the last pixel inside, so adding 1 means the card touches the list without
    // a gap.
    EXPECT_EQ(card->geometry().right() + 1, list.x());
    EXPECT_EQ(card->y(), list.y() + 25);
    // Row to row refreshes it at once.
    panel->PlayerList()->SetHoverInterval(60000);
    Testing::MoveTo(panel->PlayerList(), Row(kAnn));
    // Checked without waiting: with a rest of 60 seconds the new name can only come from the move
    // itself.
    EXPECT_EQ(texts().at(0), "昵称: ann");
    // Leaving the rows: hidden 500 ms later.
    Testing::MoveTo(panel.get(), QPoint(5, 5));
    EXPECT_TRUE(card->IsHideTimerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isVisible(); }, 3000));
    // With the menu up, a rest on a row shows no card.
    owner.menu->show();
    panel->PlayerList()->SetHoverInterval(1);
    Testing::MoveTo(panel->PlayerList(), Row(kBob));
    ASSERT_TRUE(Testing::HandleTimersDueWithin(50));  // the rest of 1 ms has ended
    EXPECT_FALSE(card->isVisible());
}

TEST_F(RoomRightWndTest, DoubleClickPutsTheNicknameIntoAVisibleChatLine) {
    Testing::DoubleClick(panel->PlayerList(), Row(kBob));
    // The chat line has not been shown yet, so the double click must leave its text alone.
    EXPECT_EQ(owner.line->Edit()->text().toStdString(), "");
    owner.line->show();
    owner.line->Edit()->setText("hi ");
    Testing::DoubleClick(panel->PlayerList(), Row(kBob));
    // The nickname joins the text already typed rather than replacing it.
    EXPECT_EQ(owner.line->Edit()->text().toStdString(), "hi bob");
}

TEST_F(RoomRightWndTest, ButtonsOpenHornsToggleFacesAndClearChat) {
    auto click = [&](int id) { RoomTest::ClickButton(panel.get(), id); };
    click(CRoomRightWnd::kBigHorn);
    click(CRoomRightWnd::kSmallHorn);
    EXPECT_EQ(owner.horns, (std::vector<std::string>{"3 21", "4 22"}));
    // The picker twice: left of the panel, its bottom 40 pixels above the panel's; then gone.
    click(CRoomRightWnd::kFaces);
    ASSERT_TRUE(owner.picker->isVisible());
    // The panel's geometry is relative to the owner, so it is moved into screen coordinates. With
    // the owner's origin at (100, 100), the panel starts at (897, 292) and is 500 high; the 200 by
    // 120 picker then belongs at (697, 632), its bottom at 752.
    const QRect on = panel->frameGeometry().translated(owner.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(owner.picker->x() + owner.picker->width(), on.left());
    EXPECT_EQ(owner.picker->y() + owner.picker->height(), on.top() + on.height() - 40);
    click(CRoomRightWnd::kFaces);
    EXPECT_FALSE(owner.picker->isVisible());

    panel->AppendChat("[系统]：hello", RGB(255, 0, 0));
    EXPECT_TRUE(panel->ChatView()->toPlainText().contains("hello"));
    click(CRoomRightWnd::kClear);
    // Trimmed, so a leftover blank line still counts as cleared.
    EXPECT_TRUE(panel->ChatView()->toPlainText().trimmed().isEmpty());
    EXPECT_EQ(std::string(CRoomRightWnd::ButtonTip(CRoomRightWnd::kFaces)), "表情");
}

TEST_F(RoomRightWndTest, RestingOnAButtonShowsItsTextTip) {
    CTextTipDlg tip;
    tip.InitTextTip(RGB(0, 0, 0), RGB(255, 255, 225), RGB(0, 0, 0));
    // Without a fade the tip can vanish at once, which the check right after moving off the button
    // relies on.
    tip.SetFadeMs(0);
    g_TextTipDlg = &tip;
    panel->SetHoverInterval(5);
    struct Case {
        int id;
        const char* text;
    } cases[] = {{CRoomRightWnd::kBigHorn, "大喇叭"},
                 {CRoomRightWnd::kSmallHorn, "小喇叭"},
                 {CRoomRightWnd::kFaces, "表情"},
                 {CRoomRightWnd::kClear, "清屏"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QPoint centre = panel->Buttons()->GetButtonRect(c.id).ToQRect().center();
        Testing::MoveTo(panel.get(), centre);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 5000));
        EXPECT_EQ(tip.Item().text, c.text);
        EXPECT_EQ(panel->LastTipButton(), c.id);
        // Each case must start with the tip hidden, or the next wait would end at once on the
        // previous button's text.
        Testing::MoveTo(panel.get(), QPoint(100, 10));  // off the buttons
        EXPECT_FALSE(tip.isVisible());
    }
    g_TextTipDlg = nullptr;
}

TEST_F(RoomRightWndTest, DefaultSkinGivesEveryPartAndASkinSwitchKeepsThePlaces) {
    EXPECT_EQ(panel->size(), QSize(220, 500));
    // The loop relies on the button ids being consecutive from kBigHorn to kClear.
    for (int id = CRoomRightWnd::kBigHorn; id <= CRoomRightWnd::kClear; ++id) {
        EXPECT_EQ(panel->Buttons()->GetButtonSize(id), QSize(44, 26)) << id;
    }
    EXPECT_NE(FindSkinScrollBar(panel->ChatView()), nullptr);
    EXPECT_EQ(panel->PlayerList()->geometry(), QRect(12, 23, 195, 240));
    EXPECT_EQ(panel->ChatView()->geometry(), QRect(12, 269, 195, 192));
    panel->PlayerList()->Order();
    // The columns are far wider than the 195 pixels of the list, so the content extends beyond the
    // visible part.
    EXPECT_EQ(panel->PlayerList()->ContentWidth(), 697);
    // A switch to the same skin: the scroll bar is attached again, rows and places stay.
    panel->ReloadSkin(SkinTest::BinaryDir() + "resource/roomright\\");
    EXPECT_NE(FindSkinScrollBar(panel->ChatView()), nullptr);
    EXPECT_EQ(panel->PlayerList()->Order().size(), 3u);
    EXPECT_EQ(panel->PlayerList()->geometry(), QRect(12, 23, 195, 240));
    // With a width of 44 the last button ends at 206, just inside the right edge of the list and
    // chat view at 207.
    EXPECT_EQ(panel->Buttons()->GetButtonRect(CRoomRightWnd::kClear).left, 162);
}

}  // namespace
