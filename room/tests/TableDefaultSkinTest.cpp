// The table view, its field and the password prompt built from the generated default skin and
// the test game's room folder: every picture, cursor, list and colour they read is there.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "room/PsdDlg.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "room/tests/TableOwnerRecorder.h"
#include "skin/ScrollWnd.h"
#include "skin/TipDlg.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/AniCursor.h"
#include "util/ResourceCache.h"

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Testing::ScreenImage(&field);  // the paint of what shows lays the tables out
    ASSERT_NE(field.BackBuffer(), nullptr);
    // Every chair of table 0 is laid out inside its cell and drawn.
    for (const RoomSeat& seat : field.Field().Table(0)->seats) {
        if (seat.seatIndex < 0) continue;
        EXPECT_FALSE(seat.chairRect.IsEmpty()) << seat.seatIndex;
        EXPECT_GE(seat.chairRect.left, 0);
        EXPECT_LE(seat.chairRect.right, 180);
    }
    Testing::SaveScreenIfFailed(&view);
}

TEST(TableDefaultSkin, ThePasswordPrompt) {
    ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    CPsdDlg dlg(nullptr);
    dlg.BuildControls(SkinTest::BinaryDir() + "resource/psd\\");
    EXPECT_EQ(dlg.size(), QSize(367, 176));
    for (int id : {1001, 1002, 1003}) {
        EXPECT_FALSE(dlg.Buttons()->GetButtonSize(id).isEmpty()) << id;
    }
    EXPECT_EQ(dlg.EditBackgroundColour(), RGB(255, 255, 255));
    EXPECT_EQ(dlg.EditTextColour(), RGB(20, 28, 40));
}

// A picture shrunk to a few pixels: what a person tells two heads apart by.
QImage Gist(const QImage& picture) {
    return picture.convertToFormat(QImage::Format_RGB32)
        .scaled(6, 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mean difference of two gists, per channel.
int Difference(const QImage& a, const QImage& b) {
    const QImage x = Gist(a), y = Gist(b);
    int sum = 0;
    for (int j = 0; j < x.height(); ++j) {
        for (int i = 0; i < x.width(); ++i) {
            const QColor p = x.pixelColor(i, j), q = y.pixelColor(i, j);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    return sum / (x.width() * x.height() * 3);
}

// A seated player's head in the field and the head on his tip are one picture, whatever his
// head number.
TEST(TableDefaultSkin, ThePlayersHeadInTheFieldIsTheHeadOnHisTip) {
    ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    RoomTest::ScopedEnv home("LOBBY_HOME", SkinTest::BinaryDir());
    const std::string lobby = SkinTest::BinaryDir() + "resource/";
    constexpr int kRoom = 5;
    constexpr int64_t kPlayer = 7;
    for (const int head : {0, 1, 3, 5}) {
        SCOPED_TRACE(head);
        FreeHeadImages();
        RoomTest::TableOwnerRecorder owner;
        owner.Player(kRoom, kPlayer).value1 = head;
        CTableWnd view(&owner);
        view.BuildControls(lobby + "room\\");
        CRoomWnd2D& field = *view.Field();
        field.Init(10, 2, kRoom, 3);
        field.LoadTableSkin("testgame");
        field.SetTablesLoaded(true);
        field.SeatPlayer(kPlayer, "bob", head, false, 1, true, 0, 0);
        field.HoverTimer().setInterval(1);
        view.move(40, 40);
        view.show();
        const QImage fieldShot = Testing::ScreenImage(&field);  // the paint lays the tables out
        const Rect chair = field.Field().Table(0)->seats[0].chairRect;
        const QPoint centre((chair.left + chair.right) / 2, (chair.top + chair.bottom) / 2);
        const QImage inField = fieldShot.copy(QRect(centre - QPoint(11, 11), QSize(22, 22)));
        Testing::MoveTo(&field, QPoint(2, 2));  // from off the chair, as a person comes to it
        Testing::MoveTo(&field, centre);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.Tip()->isVisible(); }, 2000));
        // The card's head lies in (5, 5)-(65, 65) inside a one-pixel frame.
        const QImage onTip = Testing::ScreenImage(view.Tip()).copy(QRect(9, 9, 52, 52));
        EXPECT_LE(Difference(inField, onTip), 12);
        // Another head is told apart by the same measure.
        const QImage other(QString::fromStdString(SkinTest::BinaryDir() + "head/" +
                                                  std::to_string((head + 1) % 4) + ".png"));
        EXPECT_GT(Difference(inField, other.copy(8, 8, other.width() - 16, other.height() - 16)),
                  24);
        Testing::SaveScreenIfFailed(view.Tip());
        Testing::SaveScreenIfFailed(&view);
    }
    FreeHeadImages();
}

}  // namespace
