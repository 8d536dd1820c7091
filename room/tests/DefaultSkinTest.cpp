// The satellites built from the generated default skin: the test game's "dlg" folder and the
// lobby's own skin folder give every picture, point and colour the windows read.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "room/BtnDlg.h"
#include "room/BubbleDlg.h"
#include "room/CartoonListDlg.h"
#include "room/ClassShowWnd.h"
#include "room/FaceDlg.h"
#include "room/GameChatDlg.h"
#include "room/InputDlg.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd.h"
#include "room/RoomWndEx.h"
#include "room/tests/RoomOwnerRecorder.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/SkinScrollBar.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

class DefaultSkinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    }
    std::string Ini() const { return game + "config.ini"; }

    const std::string game = SkinTest::BinaryDir() + "games/testgame/dlg/";
    const std::string lobby = SkinTest::BinaryDir() + "resource/";
    SkinTest::OwnerRecorder owner;
};

TEST_F(DefaultSkinTest, TheChatPaneOfBothKindsOfRoom) {
    for (int roomtype : {0, 2}) {
        CGameChatDlg pane(&owner);
        pane.BuildControls(game, roomtype, lobby);
        EXPECT_EQ(pane.size(), QSize(240, 520)) << roomtype;
        for (int id = CGameChatDlg::kChatTab; id <= CGameChatDlg::kInfoTab; ++id) {
            EXPECT_FALSE(pane.Buttons()->GetButtonSize(id).isEmpty()) << id;
        }
        EXPECT_NE(pane.ScrollImage(), nullptr);
        EXPECT_NE(FindSkinScrollBar(pane.ChatView()), nullptr);
        EXPECT_EQ(pane.PlayerList()->geometry(), QRect(6, 36, 228, 476));
        EXPECT_EQ(pane.ChatView()->geometry(), QRect(6, 36, 228, 476));
        pane.PlayerList()->Order();
        EXPECT_EQ(pane.PlayerList()->ContentWidth(), roomtype == 0 ? 238 : 697) << roomtype;
        pane.show();
        SkinTest::SaveIfFailed(&pane);
    }
}

TEST_F(DefaultSkinTest, TheStripTheInputLinesAndThePicker) {
    CBtnDlg strip(&owner);
    strip.BuildControls(game);
    EXPECT_EQ(strip.size(), QSize(248, 36));
    for (int id = CBtnDlg::kOpenInfo; id <= CBtnDlg::kClear; ++id) {
        EXPECT_EQ(strip.Buttons()->GetButtonSize(id), QSize(44, 26)) << id;
    }

    // The game's line and the lobby's, each with its own frame colour key.
    CInputDlg gameLine(&owner);
    gameLine.BuildControls(game, IniReadColor("inputdlg", "bkgcolor", Ini()),
                           IniReadColor("inputdlg", "shadowcolor", Ini()));
    const std::string lobbyIni = lobby + "Lobby\\config.ini";
    CInputDlg lobbyLine(&owner);
    lobbyLine.BuildControls(lobby + "input\\", IniReadColor("inputdlg", "bkgcolor", lobbyIni),
                            IniReadColor("inputdlg", "bordercolor", lobbyIni));
    for (CInputDlg* line : {&gameLine, &lobbyLine}) {
        EXPECT_EQ(line->Buttons()->GetButtonSize(CInputDlg::kSendButton), QSize(44, 20));
        EXPECT_EQ(line->FrameColour(), RGB(132, 152, 182));
        EXPECT_EQ(line->FillColour(), RGB(250, 252, 255));
    }

    CFaceDlg picker(&owner);
    picker.LoadFaces(game, IniReadColor("facedlg", "bkgcolor", Ini()),
                     IniReadColor("facedlg", "shadowcolor", Ini()),
                     IniReadColor("facedlg", "cellcolor", Ini()),
                     IniReadColor("facedlg", "celloncolor", Ini()));
    EXPECT_EQ(picker.FaceCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(picker.FacePicture(i), nullptr) << i;
        EXPECT_EQ(picker.FaceCode(i), "[:" + std::to_string(i) + "]");
    }
    EXPECT_EQ(IniReadColor("facedlg", "celloncolor", lobbyIni), RGB(242, 136, 36));
}

TEST_F(DefaultSkinTest, TheBubblesAndThePropsList) {
    const std::string layout = IniReadString("bubble", "bubbles", Ini());
    EXPECT_FALSE(layout.empty());
    CBubbleDlg bubble;
    bubble.Init(game, 1, IniReadColor("bubble", "bkgcolor", Ini()),
                IniReadColor("bubble", "textcolor", Ini()), IniReadInt("bubble", "alpha", Ini()),
                10, 8, 150, 56, game + "gif\\");
    EXPECT_EQ(bubble.FrameSize(), QSize(160, 70));
    bubble.SetText("[:3]你好");
    bubble.Show(true, 50, 50);
    EXPECT_TRUE(bubble.isVisible());
    // The frame's corners are clear, its middle is not.
    const QImage shot = bubble.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(80, 35).alpha(), 255);

    CCartoonListDlg props(&owner);
    props.SetListDlgSkin(game + "common\\", IniReadColor("cartoonlistdlg", "bkgcolor", Ini()),
                         IniReadColor("cartoonlistdlg", "shadowcolor", Ini()),
                         IniReadColor("cartoonlistdlg", "oncolor", Ini()),
                         IniReadColor("cartoonlistdlg", "textcolor", Ini()),
                         GetFont(IniReadString("cartoonlistdlg", "textfont", Ini())));
    EXPECT_NE(props.DefaultIcon(), nullptr);
    EXPECT_NE(GetFont(IniReadString("cartoonlistdlg", "textfont", Ini())), nullptr);
}

TEST_F(DefaultSkinTest, TheRoomPagesAndTheSettingsDialog) {
    const std::string room = lobby + "room\\";
    RoomTest::RoomOwnerRecorder roomOwner;
    CRoomWnd page(&roomOwner);
    page.BuildControls(room);
    // Between the lobby's left column and its side panel at x = 797, above the notice line.
    EXPECT_LE(226 + page.width(), 797);
    EXPECT_LE(187 + page.height(), 720);
    ASSERT_NE(page.ClassPage(), nullptr);
    ASSERT_NE(page.RoomListPage(), nullptr);
    EXPECT_EQ(page.ClassPage()->size(), page.size());
    EXPECT_EQ(page.RoomListPage()->size(), page.size());
    // The class and room grids fit the page, with the page buttons beside them.
    const Rect lastClass = CClassShowWnd::BoxRect(11, QSize(140, 100));
    EXPECT_LE(lastClass.bottom, page.height());
    const int buttons[] = {CRoomWndEx::kBack, CRoomWndEx::kRule, CRoomWndEx::kPreviousPage,
                           CRoomWndEx::kNextPage};
    for (int id : buttons) {
        const Rect r = page.RoomListPage()->Buttons()->GetButtonRect(id);
        EXPECT_FALSE(r.IsEmpty()) << id;
        EXPECT_LE(r.right, page.width()) << id;
    }
    EXPECT_EQ(page.RoomListPage()->NameColour(), RGB(36, 44, 56));
    page.RoomListPage()->LoadRooms(0);
    EXPECT_LE(CRoomWndEx::BoxRect(5, QSize(236, 145)).bottom, page.height());

    CRoomSetDlg dlg(&roomOwner);
    dlg.BuildControls(room);
    EXPECT_EQ(dlg.size(), QSize(501, 311));
    EXPECT_EQ(dlg.EditBackgroundColour(), RGB(255, 255, 255));
    EXPECT_FALSE(dlg.Buttons()->GetButtonSize(CRoomSetDlg::kOk).isEmpty());
    EXPECT_FALSE(dlg.Buttons()->GetButtonSize(CRoomSetDlg::kClose).isEmpty());
    EXPECT_LE(dlg.Buttons()->GetButtonRect(CRoomSetDlg::kClose).right, dlg.width());
}

}  // namespace
