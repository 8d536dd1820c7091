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
#include "testing/WindowSystem.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

// Builds the room windows from the skin folders under the binary directory and compares their
// sizes, colours and painted pixels with fixed values. The fixture holds two folder paths and a
// message recorder that owns the smaller windows; the tests of the room pages make their own
// owner, which also has a store of classes and rooms. Colours are read with IniReadColor and
// handed to the build call, so a missing key shows up as a wrong colour in the window. Tests of
// painting show the window first, then count pixels in a screen image.
class DefaultSkinTest : public ::testing::Test {
  protected:
    // The two paths are members, so they are already joined when this runs, and with an empty
    // directory they would point below the working folder. The fatal assertion makes gtest skip
    // the test body in that case.
    void SetUp() override {
        ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    }
    std::string Ini() const { return game + "config.ini"; }

    // Both paths end in a separator because file names are appended to them directly. BinaryDir is
    // joined the same way, so it has to end with one too.
    const std::string game = SkinTest::BinaryDir() + "games/testgame/dlg/";
    const std::string lobby = SkinTest::BinaryDir() + "resource/";
    SkinTest::OwnerRecorder owner;
};

TEST_F(DefaultSkinTest, TheChatPaneOfBothKindsOfRoom) {
    // Type 0 takes the list's match columns and type 2 the ordinary ones, which is why one skin
    // gives the two content widths 238 and 697.
    for (int roomtype : {0, 2}) {
        CGameChatDlg pane(&owner);
        pane.BuildControls(game, roomtype, lobby);
        EXPECT_EQ(pane.size(), QSize(240, 520)) << roomtype;
        // The loop relies on the tab ids being consecutive. Tabs that this kind of room hides are
        // checked too, since they are built all the same.
        for (int id = CGameChatDlg::kChatTab; id <= CGameChatDlg::kInfoTab; ++id) {
            EXPECT_FALSE(pane.Buttons()->GetButtonSize(id).isEmpty()) << id;
        }
        EXPECT_NE(pane.ScrollImage(), nullptr);
        EXPECT_NE(FindSkinScrollBar(pane.ChatView()), nullptr);
        // The list and the chat view share one rectangle because no tab shows both at once. It
        // ends at x = 234 and y = 512, inside the 240 x 520 pane.
        EXPECT_EQ(pane.PlayerList()->geometry(), QRect(6, 36, 228, 476));
        EXPECT_EQ(pane.ChatView()->geometry(), QRect(6, 36, 228, 476));
        // Order lays the list out, so the content width is read only after it.
        pane.PlayerList()->Order();
        EXPECT_EQ(pane.PlayerList()->ContentWidth(), roomtype == 0 ? 238 : 697) << roomtype;
        pane.show();
        Testing::SaveScreenIfFailed(&pane);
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
    // Frame colours come from differently named keys: shadowcolor in the game's ini, bordercolor
    // in the lobby's. Renaming either key breaks only one of the two lines.
    gameLine.BuildControls(game, IniReadColor("inputdlg", "bkgcolor", Ini()),
                           IniReadColor("inputdlg", "shadowcolor", Ini()));
    const std::string lobbyIni = lobby + "Lobby\\config.ini";
    CInputDlg lobbyLine(&owner);
    lobbyLine.BuildControls(lobby + "input\\", IniReadColor("inputdlg", "bkgcolor", lobbyIni),
                            IniReadColor("inputdlg", "bordercolor", lobbyIni));
    // Both skins must lead to the same look, so one set of expected values serves the two lines.
    for (CInputDlg* line : {&gameLine, &lobbyLine}) {
        EXPECT_EQ(line->Buttons()->GetButtonSize(CInputDlg::kSendButton), QSize(44, 20));
        EXPECT_EQ(line->FrameColour(), RGB(132, 152, 182));
        EXPECT_EQ(line->FillColour(), RGB(250, 252, 255));
    }

    CFaceDlg picker(&owner);
    // The colours go in as fill, border, cell and hover. They all have the same type, so a swapped
    // pair would still compile.
    picker.LoadFaces(game, IniReadColor("facedlg", "bkgcolor", Ini()),
                     IniReadColor("facedlg", "shadowcolor", Ini()),
                     IniReadColor("facedlg", "cellcolor", Ini()),
                     IniReadColor("facedlg", "celloncolor", Ini()));
    EXPECT_EQ(picker.FaceCount(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(picker.FacePicture(i), nullptr) << i;
        // The code is built from the index, so face 3 must answer "[:3]", and the order of the
        // keys in the table matters.
        EXPECT_EQ(picker.FaceCode(i), "[:" + std::to_string(i) + "]");
    }
    // The picker above was given the game's colours; this reads the same key from the lobby's own
    // ini.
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
    // The text mixes a face code with plain characters, so the bubble gets both kinds of content.
    bubble.SetText("[:3]你好");
    bubble.Show(true, 50, 50);
    EXPECT_TRUE(bubble.isVisible());
    // The frame's corners are clear, its middle is not. The window's own alpha, which no screen
    // here keeps (offscreen stores none, an X screen without a compositor neither).
    const QImage shot = bubble.grab().toImage();
    // grab paints the window into a picture with its own alpha channel, so clear corners can be
    // told from painted ones. The point (80, 35) is the middle of the 160 x 70 frame.
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(80, 35).alpha(), 255);

    CCartoonListDlg props(&owner);
    props.SetListDlgSkin(game + "common\\", IniReadColor("cartoonlistdlg", "bkgcolor", Ini()),
                         IniReadColor("cartoonlistdlg", "shadowcolor", Ini()),
                         IniReadColor("cartoonlistdlg", "oncolor", Ini()),
                         IniReadColor("cartoonlistdlg", "textcolor", Ini()),
                         GetFont(IniReadString("cartoonlistdlg", "textfont", Ini())));
    EXPECT_NE(props.DefaultIcon(), nullptr);
    // The font went straight into the skin call above, so the same setting is looked up again to
    // show that it names a usable font.
    EXPECT_NE(GetFont(IniReadString("cartoonlistdlg", "textfont", Ini())), nullptr);
}

TEST_F(DefaultSkinTest, TheRoomPagesAndTheSettingsDialog) {
    const std::string room = lobby + "room\\";
    // Declared before the page and the dialog, so it is destroyed after them and their pointer to
    // it stays valid.
    RoomTest::RoomOwnerRecorder roomOwner;
    CRoomWnd page(&roomOwner);
    page.BuildControls(room);
    // Between the lobby's left column and its side panel at x = 797, above the notice line.
    EXPECT_LE(226 + page.width(), 797);
    // With the page's corner at (226, 187), these two limits leave it at most 571 x 533 pixels.
    EXPECT_LE(187 + page.height(), 720);
    // Fatal, because both pages are dereferenced from here on.
    ASSERT_NE(page.ClassPage(), nullptr);
    ASSERT_NE(page.RoomListPage(), nullptr);
    EXPECT_EQ(page.ClassPage()->size(), page.size());
    EXPECT_EQ(page.RoomListPage()->size(), page.size());
    // The class and room grids fit the page, with the page buttons beside them.
    const Rect lastClass = CClassShowWnd::BoxRect(11, QSize(140, 100));
    // BoxRect works from a number and a picture size alone, so the place of a late box can be
    // checked although no classes have been set.
    EXPECT_LE(lastClass.bottom, page.height());
    const int buttons[] = {CRoomWndEx::kBack, CRoomWndEx::kRule, CRoomWndEx::kPreviousPage,
                           CRoomWndEx::kNextPage};
    for (int id : buttons) {
        const Rect r = page.RoomListPage()->Buttons()->GetButtonRect(id);
        // An empty rectangle could pass the check of the right edge below, so a button that was
        // never placed has to be caught here.
        EXPECT_FALSE(r.IsEmpty()) << id;
        EXPECT_LE(r.right, page.width()) << id;
    }
    EXPECT_EQ(page.RoomListPage()->NameColour(), RGB(36, 44, 56));
    page.RoomListPage()->LoadRooms(0);
    // No rooms are added to the store in this test, so the place of box 5 is again worked out from
    // its number and size.
    EXPECT_LE(CRoomWndEx::BoxRect(5, QSize(236, 145)).bottom, page.height());

    CRoomSetDlg dlg(&roomOwner);
    dlg.BuildControls(room);
    EXPECT_EQ(dlg.size(), QSize(501, 311));
    EXPECT_EQ(dlg.EditBackgroundColour(), RGB(255, 255, 255));
    EXPECT_FALSE(dlg.Buttons()->GetButtonSize(CRoomSetDlg::kOk).isEmpty());
    EXPECT_FALSE(dlg.Buttons()->GetButtonSize(CRoomSetDlg::kClose).isEmpty());
    // A right edge is the first column outside the rectangle, so it may equal the dialog's width.
    EXPECT_LE(dlg.Buttons()->GetButtonRect(CRoomSetDlg::kClose).right, dlg.width());
}

// Pixels of area that differ between two pictures of one place.
int Changed(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0;
    // QRect's bottom and right are the last row and column inside, hence the inclusive loops. Both
    // images must contain the whole area, as pixel needs valid coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Each comparison adds 0 or 1. It is exact, so the slightest change of shade counts as a
        // changed pixel.
        for (int x = area.left(); x <= area.right(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    }
    return changed;
}

// Each class box carries its class's name, as a person finds the game by it.
TEST_F(DefaultSkinTest, TheGameClassBoxesShowTheirNames) {
    RoomTest::RoomOwnerRecorder roomOwner;
    CRoomWnd page(&roomOwner);
    page.BuildControls(lobby + "room\\");
    std::vector<GameClassInfo> classes;
    for (const char* pic : {"class1.png", "class2.png"}) {
        GameClassInfo cls;
        // The id is taken before the class is added, so the two classes get 1 and 2.
        cls.id = static_cast<int32_t>(classes.size() + 1);
        cls.pic = pic;
        cls.image = LoadSkinImage(lobby + "gamepics\\" + pic);
        ASSERT_NE(cls.image, nullptr) << pic;
        classes.push_back(cls);
    }
    page.ClassPage()->SetItems(classes);
    page.move(30, 30);
    page.show();
    // The image is of the class page itself, so the box rectangles can be used as image
    // coordinates without an offset.
    const QImage shot = Testing::ScreenImage(page.ClassPage());
    for (const auto& box : page.ClassPage()->Boxes()) {
        // The name: light text across the upper half of the picture, inside its edges.
        const QRect upper(box.rect.left + 8, box.rect.top + 8, box.rect.right - box.rect.left - 16,
                          (box.rect.bottom - box.rect.top) / 2 - 8);
        // For a 140 x 100 box the searched area is 124 x 42 pixels, starting 8 in from the corner.
        // More than 40 nearly white pixels must be found there.
        EXPECT_GT(SkinTest::CountNear(shot, upper, QColor(255, 255, 255), 30), 40) << box.classId;
    }
    Testing::SaveScreenIfFailed(&page);
}

// Hovering a room box marks it and leaves its name, stake, limit and players readable.
TEST_F(DefaultSkinTest, AHoveredRoomBoxKeepsItsTexts) {
    RoomTest::RoomOwnerRecorder roomOwner;
    RoomInfo room;
    room.roomid = 1001;
    room.roomname = "新手场";
    room.roomtype = 2;
    room.ratio = "100";
    room.needgold = "1000";
    room.online = 12;
    room.total = 300;
    ASSERT_TRUE(roomOwner.store.AddRoomInfo(room.roomid, room));
    GameClassInfo cls;
    cls.id = 1;
    cls.classname = "休闲游戏";
    // The class refers to its room by id only; the name, stake and limit come from the record
    // added above.
    roomOwner.store.SetGameClass(cls, {room.roomid});
    CRoomWnd page(&roomOwner);
    page.BuildControls(lobby + "room\\");
    page.move(30, 30);
    page.show();
    page.ShowPage(CRoomWnd::kRoomListPage, roomOwner.GetGameClassInfo(1), RoomInfo());
    CRoomWndEx* list = page.RoomListPage();
    // Fatal, because the first box is read on the next line.
    ASSERT_EQ(list->Boxes().size(), 1u);
    const Rect box = list->Boxes()[0].rect;
    const QRect boxArea(box.left, box.top, box.right - box.left, box.bottom - box.top);
    // The name and the three lines of labels and values.
    const QRect texts(box.left + 30, box.top + 30, 186, 88);
    // The pointer may still rest where an earlier test left it. If that were on the box, the first
    // picture would already show the hover and the comparison would find no change.
    Testing::LeaveAll();
    const QImage before = Testing::ScreenImage(list);
    // Shows that the text area really holds text, as an empty one would also stay unchanged. The
    // background is sampled at 20 pixels from the box's left edge, just outside the area, which
    // begins at 30.
    ASSERT_GT(SkinTest::CountOther(before, texts, before.pixelColor(box.left + 20, box.top + 60)),
              100);
    Testing::MoveTo(list, boxArea.center());
    const QImage hovered = Testing::ScreenImage(list);
    EXPECT_GT(Changed(before, hovered, boxArea), 100) << "the hover shows";
    // Not one pixel may differ here, so the hover mark has to stay outside the texts.
    EXPECT_EQ(Changed(before, hovered, texts), 0);
    Testing::SaveScreenIfFailed(&page);
}

// All forty cells of both face pickers hold a face.
TEST_F(DefaultSkinTest, EveryCellOfThePickersHoldsAFace) {
    const std::string lobbyIni = lobby + "Lobby\\config.ini";
    struct Case {
        std::string folder, ini;
    };
    // The game's ini lies in its skin folder, the lobby's in a subfolder, so each case carries
    // both paths.
    for (const Case& c : {Case{game, Ini()}, Case{lobby, lobbyIni}}) {
        SCOPED_TRACE(c.folder);
        CFaceDlg picker(&owner);
        picker.LoadFaces(c.folder, IniReadColor("facedlg", "bkgcolor", c.ini),
                         IniReadColor("facedlg", "shadowcolor", c.ini),
                         IniReadColor("facedlg", "cellcolor", c.ini),
                         IniReadColor("facedlg", "celloncolor", c.ini));
        picker.move(60, 60);
        picker.show();
        const QImage shot = Testing::ScreenImage(&picker);
        // The background is sampled in the left margin, between the border and the first column of
        // cells, so the check works for either skin's fill colour.
        const QColor fill = shot.pixelColor(5, 90);
        ASSERT_EQ(picker.Cells().size(), 40u);
        for (size_t i = 0; i < picker.Cells().size(); ++i) {
            const Rect r = picker.Cells()[i];
            // Three pixels are cut off on each side so that the cell's own frame is not counted. A
            // 30 x 30 cell leaves 24 x 24, or 576 pixels, of which more than 100 must differ from
            // the background.
            const QRect inside(r.left + 3, r.top + 3, r.right - r.left - 6, r.bottom - r.top - 6);
            EXPECT_GT(SkinTest::CountOther(shot, inside, fill), 100) << "cell " << i;
        }
        Testing::SaveScreenIfFailed(&picker);
    }
}

}  // namespace
