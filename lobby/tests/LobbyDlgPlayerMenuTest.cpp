// The main window's side panel, player menu and speaker dialog against the local platform:
// the menu's commands reach the game server as player actions, and a horn goes out as a chat
// line of its kind only while a room is shown.
#include <gtest/gtest.h>

#include <QCursor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstring>

#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/RoomRecorders.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/SpeakerDlg.h"
#include "service/BagDlg.h"
#include "skin/MenuDlg.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using NetTest::PumpUntil;

constexpr int kRoom = 1001;  // the world's table room: bots at table 0, seats 0 and 1
constexpr int kUser = 10001;
constexpr int64_t kBot = (int64_t{1} << 32) | 90001;

using MenuLobbyDlg = LobbyTest::AuthOnlyLobbyDlg;

class LobbyDlgPlayerMenu : public LobbyTest::PlatformLobbyTest {
  protected:
    // Started and logged in, with the main window's own side panel, pages and field.
    void Start(MenuLobbyDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.SetRoomViews(RoomViews{&factory, nullptr, nullptr, nullptr, nullptr});
        ASSERT_NE(dlg.RoomRightWnd(), nullptr);
        ASSERT_NO_FATAL_FAILURE(LogInTester(dlg));
        // The main screen, for the clicks on its panel and pop-ups.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    // The horn's text typed into the speaker dialog and its send button clicked.
    void SendHorn(CSpeakerDlg* speaker) {
        Testing::Click(speaker->Edit());
        Testing::Type(speaker->Edit(), "大家好");
        const QPoint send = LobbyTest::StripButtonCentre(home.File("resource/speaker/btn_send.png"),
                                                         16, 280);  // the dialog's place for it
        Testing::MoveTo(speaker, send);
        Testing::Click(speaker, send);
    }
    void Enter(MenuLobbyDlg& dlg) {
        dlg.ConnectGameSvr(kRoom);
        ASSERT_TRUE(PumpUntil([&] { return dlg.IsInRoom(); }));
        ASSERT_TRUE(PumpUntil(
            [&] { return dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).userNumber == kUser; }));
    }
    // Straight to the menu's handler: the menu offers no row for most of these (oneself,
    // outside a room, a kick without membership); one choice goes through the menu itself.
    static void Menu(MenuLobbyDlg& dlg, int64_t target, int command) {
        PlayerMenuChoice choice{static_cast<int>(target), static_cast<int>(target >> 32), command};
        dlg.OnMessage(WM_LOBBY_PLAYERMENU, 0, reinterpret_cast<LPARAM>(&choice));
    }
    std::optional<Peer::JournalEntry> Received(int id, size_t after) {
        std::optional<Peer::JournalEntry> got;
        PumpUntil([&] {
            const auto entries = platform.Journal().Entries();
            for (size_t i = after; i < entries.size(); ++i) {
                if (entries[i].server == "game" && entries[i].id == id &&
                    entries[i].name != "CLOSED") {
                    got = entries[i];
                    return true;
                }
            }
            return false;
        });
        return got;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes) texts.push_back(box.text);
        return texts;
    }

    RoomTest::Journal j;
    RoomTest::GameViewFactoryRecorder factory{j};
};

TEST_F(LobbyDlgPlayerMenu, MenuNeedsTheSidePanelAndActsOnTheRoomsPlayers) {
    MenuLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    Menu(dlg, kBot, 6);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::Ok);
    EXPECT_EQ(boxes.boxes[0].text, "该功能只能在房间中使用");

    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    CRoomRightWnd* panel = dlg.RoomRightWnd();
    // The room state fills the main window's panel: shown, its room, its rows, the welcome.
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->RoomId(), kRoom);
    ASSERT_TRUE(PumpUntil([&] {
        const auto& order = panel->PlayerList()->Order();
        return std::find(order.begin(), order.end(), kBot) != order.end();
    }));
    EXPECT_TRUE(panel->ChatView()->toPlainText().contains("欢迎来到新手房"));

    // Seated nowhere, an invitation is refused; seated at the bot's table it goes out.
    boxes.boxes.clear();
    Menu(dlg, kBot, 6);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请先坐下再邀请玩家游戏"});
    dlg.RequestChangeSeat(kRoom, 0, 2, false, false, "");
    ASSERT_TRUE(PumpUntil(
        [&] { return dlg.GetRoomPlayer(kRoom, dlg.Self().UserId()).game.tableIndex == 0; }));
    boxes.boxes.clear();
    const size_t before = platform.Journal().Count();
    // Through the panel's list and the lobby's menu: a right click on the bot, then its
    // only row (the user is no VIP).
    CPlayerListWnd* list = panel->PlayerList();
    list->Order();
    const QPoint row = list->RowRect(kBot).center();
    // The menu opens at the pointer, which the offscreen platform does not move with the
    // events: it is put where the click is, as a real pointer would be.
    QCursor::setPos(list->mapToGlobal(row));
    Testing::Click(list, row, Qt::RightButton);
    CMenuDlg* menu = dlg.MenuDlg();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->Rows().size(), 1u);
    EXPECT_EQ(menu->Rows()[0].text, "邀请游戏");
    Testing::Click(menu, menu->Rows()[0].rect.ToQRect().center());
    auto act = Received(13110, before);
    ASSERT_TRUE(act);
    EXPECT_EQ(act->Field("action"), "3");
    EXPECT_EQ(act->Field("targetuser"), "90001");
    EXPECT_EQ(act->Field("user"), std::to_string(kUser));
    // A kick of oneself is told; of the bot at the same table it goes out.
    Menu(dlg, dlg.Self().UserId(), 5);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"该功能不能对自己使用"});
    const size_t beforeKick = platform.Journal().Count();
    Menu(dlg, kBot, 5);
    act = Received(13110, beforeKick);
    ASSERT_TRUE(act);
    EXPECT_EQ(act->Field("action"), "2");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    dlg.OnDestroy();
    EXPECT_EQ(dlg.RoomRightWnd(), nullptr);
}

TEST_F(LobbyDlgPlayerMenu, HornGoesOutOnlyWhileARoomIsShown) {
    MenuLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    ASSERT_NE(dlg.BagDlg(), nullptr);
    dlg.BagDlg()->AddProp(21, 2);
    CSpeakerDlg* speaker = dlg.SpeakerDlg();
    ASSERT_NE(speaker, nullptr);
    // The panel's big horn button opens it with the count the bag holds. Straight to the
    // panel: outside a room it is hidden, and the refusal below is what is tested.
    ASSERT_TRUE(dlg.RoomRightWnd()->isHidden());
    dlg.RoomRightWnd()->OnBtnClick(CRoomRightWnd::kBigHorn);
    ASSERT_TRUE(speaker->isVisible());
    EXPECT_EQ(speaker->Kind(), 3);
    EXPECT_EQ(speaker->OwnedText().text, "2");
    SendHorn(speaker);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"该道具只能在房间中使用"});
    EXPECT_FALSE(speaker->isVisible());

    ASSERT_NO_FATAL_FAILURE(Enter(dlg));
    boxes.boxes.clear();
    const size_t before = platform.Journal().Count();
    LobbyTest::ClickButton(dlg.RoomRightWnd(), dlg.RoomRightWnd()->Buttons(),
                           CRoomRightWnd::kBigHorn);
    SendHorn(speaker);
    const auto chat = Received(60, before);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->Field("kind"), "3");
    EXPECT_EQ(chat->Field("roomid"), std::to_string(kRoom));
    EXPECT_EQ(chat->Field("text"), "大家好");
    EXPECT_TRUE(boxes.boxes.empty());
    dlg.OnDestroy();
}

TEST_F(LobbyDlgPlayerMenu, OwnRowIsPinnedFirstFromTheLogin) {
    MenuLobbyDlg dlg;
    dlg.wholeLogin = true;
    ASSERT_NO_FATAL_FAILURE(Start(dlg));
    EXPECT_EQ(dlg.RoomRightWnd()->PlayerList()->PinnedKey(), dlg.Self().UserId());
    EXPECT_NE(dlg.Self().UserId(), 0);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgPlayerMenu, FaceGoesIntoTheChatLineOnlyWhileItIsShown) {
    MenuLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CInputDlg* line = dlg.InputDlg();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isHidden());
    dlg.OnMessage(WM_LOBBY_FACE, 12, 0);
    EXPECT_EQ(line->Edit()->text().toStdString(), "");
    EXPECT_TRUE(line->isHidden()) << "a face does not open the lobby's line";
    line->show();
    line->Edit()->setText("hi");
    dlg.OnMessage(WM_LOBBY_FACE, 12, 0);
    dlg.OnMessage(WM_LOBBY_FACE, 3, 0);
    EXPECT_EQ(line->Edit()->text().toStdString(), "hi[:12][:3]");
    dlg.OnDestroy();
}

}  // namespace
