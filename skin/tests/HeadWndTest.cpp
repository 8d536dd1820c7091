/*
 * Checks a scrolling grid of head pictures, first through its bare layout arithmetic, then as a
 * live control on the screen. The fixture writes a throwaway skin of flat colours, so that one
 * pixel tells which frame or picture was drawn there. Pointer and wheel input goes in through the
 * window system, and what the control tells its owner is kept by a recorder. The head cache is
 * emptied both before and after a test, because each test reads heads from its own temporary home
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "skin/HeadWnd.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/Host.h"
#include "skin/tests/MsgRecorder.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/ResourceCache.h"

namespace {

using SkinTest::MsgRecorder;

// Columns are the usable width divided by the cell, at least one; rows are the count divided by
// the columns, rounded up. So 25 heads in 4 columns take 7 rows, and 7 * 60 = 420 is the content
// height unless the client is taller.
TEST(HeadGridLayout, ColumnsRowsAndContent) {
    struct Case {
        int width, height, cell, count;
        int columns, rows, contentHeight;
    };
    const Case cases[] = {
        {254, 300, 60, 25, 4, 7, 420},    // 240 usable
        {254, 1000, 60, 25, 4, 7, 1000},  // at least the client height
        {20, 100, 60, 25, 1, 25, 1500},   // narrower than a cell: still one column
        {0, 0, 60, 3, 1, 3, 180},        {254, 300, 60, 0, 4, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.count << " heads");
        const HeadGridLayout layout = LayoutHeadGrid(c.width, c.height, c.cell, c.cell, c.count);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.contentHeight, c.contentHeight);
    }
}

// In strip order, as the tests tell them apart: 0 at rest, 1 under the pointer, 2 selected.
const QColor kFrames[] = {QColor(0, 0, 200), QColor(0, 200, 0), QColor(200, 0, 0)};
const QColor kHead0(250, 250, 0);
constexpr COLORREF kBackground = RGB(30, 30, 30);

class HeadWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Frames of 55 x 55: cells of 60.
        SkinTest::WriteStrip(dir, "headbkg.png", 55, 55, 3, 1,
                             {std::begin(kFrames), std::end(kFrames)});
        SkinTest::WriteStrip(dir, "scrollbar.png", 14, 14, 7, 3, {QColor(90, 90, 90)});
        // The head cache reads <program dir>head/<n>.png: head 0 exists, the others do not.
        QDir(dir.path()).mkpath("home/head");
        SkinTest::WriteStrip(dir, "home/head/0.png", 20, 20, 1, 1, {kHead0});
        oldHome = qgetenv("LOBBY_HOME");
        qputenv("LOBBY_HOME", dir.filePath("home").toUtf8());
        // Must come before the picker loads anything, or heads cached from another home folder
        // could show instead of these.
        FreeHeadImages();
        // Turns the HeadItem behind wParam into its index, which the tests then find in value.
        owner.readPointee = [](WPARAM w) { return reinterpret_cast<const HeadItem*>(w)->index; };
        picker = std::make_unique<CHeadWnd>(&owner, nullptr);
        picker->resize(254, 300);
        picker->Init(dir.path().toStdString() + "/", kBackground, 25);
        picker->ScrollBar()->TickByHand();
        host.Show(picker.get());
    }
    void TearDown() override {
        Testing::SaveScreenIfFailed(picker.get());
        // The control goes first, so that it no longer exists when the cached pictures are freed
        // and the home folder changes back.
        picker.reset();
        FreeHeadImages();
        qputenv("LOBBY_HOME", oldHome);
    }
    QImage Grab() { return Testing::ScreenImage(picker.get()); }
    // The centre of a cell's frame, clear of the head picture.
    static QPoint FramePoint(int index) {
        // Eight pixels into the cell is past the 5-pixel margin and short of the picture in the
        // middle. Index 6 gives (128, 68). Scrolling is not counted in, so these are window
        // positions.
        return QPoint((index % 4) * 60 + 8, (index / 4) * 60 + 8);
    }

    QTemporaryDir dir;
    QByteArray oldHome;
    MsgRecorder owner;
    SkinTest::Host host;
    std::unique_ptr<CHeadWnd> picker;
};

TEST_F(HeadWndTest, GridOfHeadsOnTheirFrames) {
    EXPECT_EQ(picker->CellWidth(), 60);
    EXPECT_EQ(picker->Layout().columns, 4);
    EXPECT_EQ(picker->Layout().rows, 7);
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(30, 30), kHead0);               // head 0 centred on its cell
    EXPECT_EQ(image.pixelColor(90, 30), kFrames[0]);           // head 1 is missing
    EXPECT_EQ(image.pixelColor(1, 1), ToQColor(kBackground));  // the 5-pixel margin
    EXPECT_FALSE(picker->ScrollBar()->isHidden());             // 420 in 300
    EXPECT_EQ(picker->HitTest(245, 10), -1);                   // right of the fourth column
}

TEST_F(HeadWndTest, ClickSelectsAndTellsTheOwnerSelectHeadDoesNot) {
    Grab();
    Testing::MoveTo(picker.get(), FramePoint(6));
    EXPECT_EQ(picker->HoverIndex(), 6);
    EXPECT_EQ(Grab().pixelColor(FramePoint(6)), kFrames[1]);
    Testing::Click(picker.get(), FramePoint(5));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].id, WM_HEADSELECT);
    EXPECT_EQ(owner.msgs[0].value, 5);
    EXPECT_EQ(owner.msgs[0].lParam, 0);
    Testing::Click(picker.get(), FramePoint(5));  // the selected head again: nothing
    EXPECT_EQ(owner.msgs.size(), 1u);

    picker->SelectHead(3);
    EXPECT_EQ(owner.msgs.size(), 1u);
    // The pointer still rests on head 5; once it leaves, 5 shows neither hover nor selection.
    Testing::LeaveAll();
    EXPECT_EQ(picker->HoverIndex(), -1);
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(FramePoint(3)), kFrames[2]);
    EXPECT_EQ(image.pixelColor(FramePoint(5)), kFrames[0]);
}

TEST_F(HeadWndTest, WheelMovesOneCellAndNarrowDoesNotCrash) {
    Grab();
    Testing::Wheel(picker.get(), {50, 50}, -1);
    EXPECT_EQ(picker->Offset(), 60);
    // (8 + 60) / 60 is row 1, whose first head is 1 * 4.
    EXPECT_EQ(picker->HitTest(8, 8), 4);
    EXPECT_EQ(Grab().pixelColor(FramePoint(0)), kFrames[0]);  // head 4 now on top
    Testing::Wheel(picker.get(), {50, 50}, -1);
    Testing::Wheel(picker.get(), {50, 50}, -1);
    // Three notches ask for 180; the offset stops where the last row meets the bottom edge.
    EXPECT_EQ(picker->Offset(), 120);  // 420 - 300
    picker->resize(20, 300);
    Grab();
    EXPECT_EQ(picker->Layout().columns, 1);
    // The offset of 120 survives the resize: (125 + 120) / 60 is row 4, and with one column the
    // row is the index.
    EXPECT_EQ(picker->HitTest(5, 5 + 120), 4);
}

}  // namespace
