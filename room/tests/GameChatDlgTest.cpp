// The game chat pane: the tab each kind of room starts on, the tab table, the views placed
// from the skin, the player list's notices passed on, and a skin without its background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "room/GameChatDlg.h"
#include "room/tests/RoomSkin.h"
#include "room/tests/RoomWindowInput.h"
#include "service/MatchWnd.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/SkinScrollBar.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

const char kConfig[] = R"([chatdlg]
btnchatpt=10,5
btnlistpt=60,5
btnmatchpt=10,5
btnrankpt=60,5
btninfopt=110,5
[playerlist]
bkgcolor=255,255,255
onbkgcolor=200,220,255
optcolor=150,190,255
textfont=宋体,12,0
textcolor=0,0,0
viptextcolor=200,0,0
listrect=4,30,180,200
itemwidth=100,100,100
matchitemwidth=50,50,50,50,50
[richedit]
bkgcolor=10,20,30
richeditrc=4,30,180,220
)";

const QColor kBackground(90, 120, 150);

struct Notice {
    UINT id;
    int64_t key;
    LPARAM code;
};

class GameChatDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        skin.Ini(kConfig);
        skin.Strip("chatbkg.png", 199, 279, 1, {kBackground});
        int base = 100;
        for (const char* tab : {"btn_chat.png", "btn_playerlist.png", "btn_match.png",
                                "btn_rank.png", "btn_info.png"}) {
            skin.Strip(tab, 40, 20, 4, RoomTest::StateColours(base));
            base += 30;
        }
        skin.Strip("title.png", 300, 20, 1, {QColor(0, 0, 200)});
        skin.Strip("matchtitle.png", 250, 22, 1, {QColor(0, 200, 0)});
        skin.Strip("playerlistscrollbar.png", 14, 14, 7, {QColor(128, 128, 128)});
        QImage bar(15 * 14, 3 * 14, QImage::Format_RGB32);
        bar.fill(QColor(60, 60, 60));
        bar.save(skin.File("scroll.bmp"), "BMP");
        lobby.Strip("common/icon.png", 16, 16, 6, {QColor(1, 1, 1)});
        lobby.Strip("common/riseicon.png", 16, 16, 4, {QColor(2, 2, 2)});
        lobby.Strip("common/vip.png", 16, 16, 3, {QColor(3, 3, 3)});
        lobby.Ini("[config]\nnum=1\nkey0=[:0],0.png\n", "gif/config.ini");
        owner.onMessage = [this](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
            notices.push_back({id, *reinterpret_cast<const int64_t*>(wParam), lParam});
            return 77;
        };
    }
    void TearDown() override { Testing::SaveScreenIfFailed(pane.get()); }

    CGameChatDlg& Build(int roomtype) {
        pane = std::make_unique<CGameChatDlg>(&owner);
        pane->BuildControls(skin.Path(), roomtype, lobby.Path());
        return *pane;
    }

    std::map<int, int> States() const {
        std::map<int, int> states;
        for (int id = 1001; id <= 1005; ++id) states[id] = pane->Buttons()->GetButtonState(id);
        return states;
    }
    std::vector<int> ShownButtons() const {
        std::vector<int> shown;
        for (int id = 1001; id <= 1005; ++id) {
            if (pane->Buttons()->IsButtonVisible(id)) shown.push_back(id);
        }
        return shown;
    }
    // Shows the pane inside the screen, as the game window places it.
    void Show() {
        pane->move(300, 200);
        pane->show();
    }
    bool ChatShown() const { return !pane->ChatView()->isHidden(); }
    bool ListShown() const { return !pane->PlayerList()->isHidden(); }

    RoomTest::SkinFolder skin{"dlg"};
    RoomTest::SkinFolder lobby{"resource"};
    SkinTest::OwnerRecorder owner;
    std::vector<Notice> notices;
    std::unique_ptr<CGameChatDlg> pane;
};

TEST_F(GameChatDlgTest, EachKindOfRoomStartsOnItsFirstTab) {
    struct Case {
        int roomtype;
        std::map<int, int> states;
        std::vector<int> shown;
        bool chat;
        int contentWidth;  // the column widths the list took
    };
    const Case cases[] = {
        {0,
         {{1001, 0}, {1002, 0}, {1003, 3}, {1004, 0}, {1005, 0}},
         {1003, 1004, 1005},
         false,
         250},
        {2, {{1001, 3}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 0}}, {1001, 1002}, true, 300},
        {1, {{1001, 3}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 0}}, {1001, 1002}, true, 300},
    };
    for (const Case& c : cases) {
        Build(c.roomtype);
        EXPECT_EQ(pane->RoomType(), c.roomtype);
        EXPECT_EQ(States(), c.states) << c.roomtype;
        EXPECT_EQ(ShownButtons(), c.shown) << c.roomtype;
        EXPECT_EQ(ChatShown(), c.chat) << c.roomtype;
        EXPECT_FALSE(ListShown()) << c.roomtype;
        ASSERT_NE(pane->MatchPanel(), nullptr);
        EXPECT_EQ(!pane->MatchPanel()->isHidden(), c.roomtype == 0) << c.roomtype;
        pane->PlayerList()->Order();  // laid out
        EXPECT_EQ(pane->PlayerList()->ContentWidth(), c.contentWidth) << c.roomtype;
    }
}

TEST_F(GameChatDlgTest, TheTabTable) {
    using S = std::map<int, int>;
    struct Case {
        int id;
        S states;
        bool chat;  // the views after an ordinary room's start (chat shown) and the click
        bool list;
    };
    // The match tabs switch the views too: the pane has its match panel.
    const Case cases[] = {
        {1001, S{{1001, 3}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 0}}, true, false},
        {1002, S{{1001, 0}, {1002, 3}, {1003, 0}, {1004, 0}, {1005, 0}}, false, true},
        {1003, S{{1001, 3}, {1002, 0}, {1003, 3}, {1004, 0}, {1005, 0}}, false, false},
        {1004, S{{1001, 3}, {1002, 0}, {1003, 0}, {1004, 3}, {1005, 0}}, false, true},
        {1005, S{{1001, 3}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 3}}, true, false},
        {1006, S{{1001, 3}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 0}}, true, false},
    };
    for (const Case& c : cases) {
        Build(2);
        Show();
        if (pane->Buttons()->IsButtonVisible(c.id)) {
            RoomTest::ClickButton(pane.get(), c.id);
        } else {
            // Not offered in this kind of room (or no tab at all): the table's rule, asked
            // directly.
            pane->OnBtnClick(c.id);
        }
        EXPECT_EQ(States(), c.states) << c.id;
        EXPECT_EQ(ChatShown(), c.chat) << c.id;
        EXPECT_EQ(ListShown(), c.list) << c.id;
    }
    // The table itself, match columns included.
    using V = PaneTab::View;
    const struct {
        int id;
        V chat, list, match;
    } views[] = {{1001, V::Shown, V::Hidden, V::Unchanged},
                 {1002, V::Hidden, V::Shown, V::Unchanged},
                 {1003, V::Hidden, V::Hidden, V::Shown},
                 {1004, V::Hidden, V::Shown, V::Hidden},
                 {1005, V::Shown, V::Hidden, V::Hidden}};
    for (const auto& v : views) {
        const PaneTab* tab = FindPaneTab(v.id);
        ASSERT_NE(tab, nullptr) << v.id;
        EXPECT_EQ(tab->chat, v.chat) << v.id;
        EXPECT_EQ(tab->players, v.list) << v.id;
        EXPECT_EQ(tab->match, v.match) << v.id;
        EXPECT_EQ(tab->needsMatchPanel, v.id >= 1003) << v.id;
    }
    EXPECT_EQ(FindPaneTab(1000), nullptr);
}

TEST_F(GameChatDlgTest, ClickingTheTabsSwitchesTheViews) {
    Build(2);
    Show();
    RoomTest::ClickButton(pane.get(), CGameChatDlg::kPlayersTab);
    EXPECT_FALSE(ChatShown());
    EXPECT_TRUE(ListShown());
    // The chosen tab is drawn in its fourth frame and no longer takes clicks.
    const QImage shot = Testing::ScreenImage(pane.get());
    EXPECT_EQ(shot.pixelColor(70, 15), RoomTest::StateColours(130)[3]);
    EXPECT_EQ(shot.pixelColor(20, 15), RoomTest::StateColours(100)[0]);
    RoomTest::ClickButton(pane.get(), CGameChatDlg::kPlayersTab);
    EXPECT_TRUE(ListShown());
    RoomTest::ClickButton(pane.get(), CGameChatDlg::kChatTab);
    EXPECT_TRUE(ChatShown());
    EXPECT_FALSE(ListShown());
    // A press on the background does not move the pane.
    Testing::Press(pane.get(), QPoint(150, 260));
    Testing::MoveTo(pane.get(), QPoint(180, 270));
    Testing::Release(pane.get(), QPoint(180, 270));
    EXPECT_EQ(pane->pos(), QPoint(300, 200));
}

TEST_F(GameChatDlgTest, TheViewsArePlacedAndSkinnedFromTheirSections) {
    Build(2);
    EXPECT_EQ(pane->size(), QSize(200, 280));  // the background and one pixel
    EXPECT_EQ(pane->PlayerList()->geometry(), QRect(4, 30, 180, 200));
    EXPECT_EQ(pane->PlayerList()->parentWidget(), pane.get());
    CRichEditCtrlEx* view = pane->ChatView();
    EXPECT_EQ(view->geometry(), QRect(4, 30, 180, 220));
    EXPECT_EQ(view->ControlId(), CGameChatDlg::kChatViewId);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(view->FaceMap(), (std::map<std::string, std::string>{{"[:0]", "0.png"}}));
    ASSERT_NE(pane->ScrollImage(), nullptr);
    EXPECT_NE(FindSkinScrollBar(view), nullptr);

    Show();
    EXPECT_EQ(Testing::ScreenImage(pane.get()).pixelColor(190, 270), kBackground);
}

TEST_F(GameChatDlgTest, ARightClickOnARowReachesTheOwnerAsCode2) {
    Build(2);
    const int64_t key = (int64_t{3} << 32) | 1234;
    pane->PlayerList()->SetItem(key, 0, true, {"1", "3", "张三", "100"});
    pane->PlayerList()->SetItem(55, 0, true, {"0", "3", "李四", "80"});
    Show();
    RoomTest::ClickButton(pane.get(), CGameChatDlg::kPlayersTab);
    ASSERT_TRUE(ListShown());
    pane->PlayerList()->Order();  // laid out
    const QRect row = pane->PlayerList()->RowRect(key);
    ASSERT_FALSE(row.isEmpty());
    // The pointer comes onto the row first (its own notice), then the click.
    Testing::MoveTo(pane->PlayerList(), row.center());
    notices.clear();
    owner.got.clear();
    Testing::Click(pane->PlayerList(), row.center(), Qt::RightButton);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, WM_PLAYERLISTNOTIFY);
    EXPECT_EQ(notices[0].key, key);
    EXPECT_EQ(notices[0].code, CPlayerListWnd::NOTIFY_RCLICK);
    EXPECT_TRUE(owner.got[0].onUiThread);
    // The pane answers 0 whatever its owner answered, and passes only that notice on: sent as
    // the list sends them, for the answer only the sender sees.
    int64_t other = 55;
    EXPECT_EQ(pane->OnMessage(WM_PLAYERLISTNOTIFY, reinterpret_cast<WPARAM>(&other), 1), 0);
    EXPECT_EQ(pane->OnMessage(WM_SKINSCROLL, reinterpret_cast<WPARAM>(&other), 1), 0);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].key, 55);
}

TEST_F(GameChatDlgTest, WithoutItsBackgroundThePaneKeepsItsTemplateSize) {
    skin.Remove("chatbkg.png");
    Build(2);
    EXPECT_EQ(pane->size(), QSize(CGameChatDlg::kTemplateWidth, CGameChatDlg::kTemplateHeight));
    EXPECT_TRUE(ChatShown());
    // Missing tab pictures leave those tabs out; the others still switch.
    skin.Remove("btn_playerlist.png");
    Build(2);
    EXPECT_EQ(ShownButtons(), (std::vector<int>{1001}));
    // No tab to click: the game module still selects it by number.
    pane->OnBtnClick(CGameChatDlg::kPlayersTab);
    EXPECT_TRUE(ListShown());
}

}  // namespace
