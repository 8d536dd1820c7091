// The table view, its field and the password prompt built from the generated default skin and
// the test game's room folder: every picture, cursor, list and colour they read is there.
#include <gtest/gtest.h>

#include <memory>

#include "room/PsdDlg.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "room/tests/TableOwnerRecorder.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "util/AniCursor.h"

namespace {

TEST(TableDefaultSkin, TheTableViewAndItsField) {
    ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    RoomTest::ScopedEnv home("LOBBY_HOME", SkinTest::BinaryDir());
    const std::string lobby = SkinTest::BinaryDir() + "resource/";

    CAniCursor cursor;
    ASSERT_TRUE(cursor.Load(lobby + "room\\sitdown.ani"));
    EXPECT_EQ(cursor.Frames().size(), 2u);

    RoomTest::TableOwnerRecorder owner;
    CTableWnd view(&owner);
    view.BuildControls(lobby + "room\\");
    EXPECT_EQ(view.size(), QSize(571, 520));
    for (int id : {CTableWnd::kSetButton, CTableWnd::kJoinButton, CTableWnd::kBackButton}) {
        EXPECT_FALSE(view.Buttons()->GetButtonSize(id).isEmpty()) << id;
    }
    CRoomWnd2D& field = *view.Field();
    EXPECT_EQ(field.HeadCount(), 4);
    EXPECT_TRUE(field.ScrollBar()->HasImage());
    field.Init(10, 2, 5, 3);  // the test game seats three
    field.LoadTableSkin("testgame");
    EXPECT_EQ(field.Field().UnitWidth(), 180);
    EXPECT_EQ(field.Field().UnitHeight(), 150);
    EXPECT_EQ(field.Field().ChairOffsets().size(), 3u);
    EXPECT_EQ(field.Field().MarkOffsets().size(), 3u);
    EXPECT_EQ(field.Field().NamePositions().size(), 3u);
    field.SeatPlayer(1, "bob", 1, true, 3, false, 0, 0);
    view.show();
    field.grab();
    ASSERT_NE(field.BackBuffer(), nullptr);
    // Every chair of table 0 is laid out inside its cell and drawn.
    for (const RoomSeat& seat : field.Field().Table(0)->seats) {
        if (seat.seatIndex < 0) continue;
        EXPECT_FALSE(seat.chairRect.IsEmpty()) << seat.seatIndex;
        EXPECT_GE(seat.chairRect.left, 0);
        EXPECT_LE(seat.chairRect.right, 180);
    }
    SkinTest::SaveIfFailed(&view);
}

TEST(TableDefaultSkin, ThePasswordPrompt) {
    ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    CPsdDlg dlg(CPsdDlg::MsgBoxSink{});
    dlg.BuildControls(SkinTest::BinaryDir() + "resource/psd\\");
    EXPECT_EQ(dlg.size(), QSize(367, 176));
    for (int id : {1001, 1002, 1003}) {
        EXPECT_FALSE(dlg.Buttons()->GetButtonSize(id).isEmpty()) << id;
    }
    EXPECT_EQ(dlg.EditBackgroundColour(), RGB(255, 255, 255));
    EXPECT_EQ(dlg.EditTextColour(), RGB(20, 28, 40));
}

}  // namespace
