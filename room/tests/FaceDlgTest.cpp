// The face picker: its grid, the faces read from the face folder's table, what a release on a
// cell reports, the picture with its hover frame, and what hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "room/FaceDlg.h"
#include "room/tests/RoomSkin.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

// Checks the grid arithmetic by itself, then drives a picker built from a small skin folder that
// the tests write. SetUp writes one-colour pictures and a face table, and LoadFaces reads them.
// Simulated clicks make the picker report to the owner, whose handler collects the cell numbers in
// chosen for the tests to compare. The table is read only by LoadFaces, so a test that changes it
// has to load again. All colours differ, so a single pixel tells which part was painted there.
constexpr COLORREF kFill = RGB(250, 250, 240);
constexpr COLORREF kBorder = RGB(0, 0, 160);
constexpr COLORREF kCell = RGB(180, 180, 180);
constexpr COLORREF kHover = RGB(255, 120, 0);
const QColor kFace0(220, 0, 0);
const QColor kFace2(0, 0, 220);

// Gives (30, 30) for cell 0, whose edges are 15 and 45.
QPoint Centre(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The margins take 15 pixels on each side: (270 - 30) / 30 gives 8 columns and (180 - 30) / 30
// gives 5 rows, numbered row by row.
TEST(FaceGrid, EightByFiveCellsOf30FromTheMargins) {
    const std::vector<Rect> cells = FaceGridCells(270, 180);
    ASSERT_EQ(cells.size(), 40u);
    EXPECT_EQ(cells[0], (Rect{15, 15, 45, 45}));
    EXPECT_EQ(cells[7], (Rect{225, 15, 255, 45}));
    EXPECT_EQ(cells[8], (Rect{15, 45, 45, 75}));
    EXPECT_EQ(cells[39], (Rect{225, 135, 255, 165}));
    struct Case {
        int x, y, cell;
    };
    // Left and top edges belong to a cell, right and bottom edges to the next one or to none. For
    // (135, 90) the column is 120 / 30 = 4 and the row 75 / 30 = 2 rounded down, so the cell is 2
    // * 8 + 4 = 20.
    const Case cases[] = {{15, 15, 0},    {14, 15, -1}, {44, 44, 0},    {45, 15, 1},
                          {15, 45, 8},    {20, 50, 8},  {254, 164, 39}, {255, 164, -1},
                          {254, 165, -1}, {0, 0, -1},   {135, 90, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(FaceCellAt(cells, c.x, c.y), c.cell) << c.x << "," << c.y;
    }
    // At 59 only 29 pixels remain between the margins, too few for a cell; at 60 exactly one fits.
    EXPECT_TRUE(FaceGridCells(59, 59).empty());
    EXPECT_EQ(FaceGridCells(60, 60).size(), 1u);
}

class FaceDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        skin.Strip("gif/0.png", 20, 20, 1, {kFace0});
        skin.Strip("gif/2.png", 24, 24, 1, {kFace2});
        // The three values cover a complete entry, one without a picture and one with a surplus
        // field.
        Table("num=3\nkey0=[:0],0.png\nkey1=[:1]\nkey2=[:2],2.png,extra\n");
        owner.onMessage = [this](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // Only messages with a zero lParam are collected, so a report carrying anything else
            // there would show up as a missing choice.
            if (id == WM_LOBBY_FACE && lParam == 0) chosen.push_back(static_cast<int>(wParam));
            return 0;
        };
        picker = std::make_unique<CFaceDlg>(&owner);
        picker->LoadFaces(skin.Path(), kFill, kBorder, kCell, kHover);
    }
    void TearDown() override { Testing::SaveScreenIfFailed(picker.get()); }

    // Replaces the whole table on disk. A picker that is already loaded keeps its old faces until
    // LoadFaces runs again.
    void Table(const std::string& keys) const { skin.Ini("[config]\n" + keys, "gif/config.ini"); }

    // Shows the picker, moves in from its margin onto a cell and clicks there.
    void ChooseCell(int cell) {
        // Each release hides the picker, so it has to be shown again for every choice. The list of
        // choices is not cleared here; callers do that when they compare a single click.
        picker->show();
        const QPoint at = Centre(picker->Cells()[static_cast<size_t>(cell)]);
        Testing::MoveTo(picker.get(), QPoint(5, 90));
        Testing::MoveTo(picker.get(), at);
        Testing::Click(picker.get(), at);
    }

    RoomTest::SkinFolder skin{"Lobby"};
    SkinTest::OwnerRecorder owner;
    std::vector<int> chosen;
    // Declared last, so it is destroyed first, while the owner it points to and the skin folder
    // still exist.
    std::unique_ptr<CFaceDlg> picker;
};

TEST_F(FaceDlgTest, CellsBelowNumReportTheirIndexAndEveryReleaseHides) {
    EXPECT_EQ(picker->FaceCount(), 3);
    EXPECT_EQ(picker->geometry(), QRect(0, 0, 270, 180));
    struct Case {
        int cell;
        std::vector<int> reported;
    };
    // With three faces, cell 3 is the first that must stay silent and cell 39 the last of the
    // grid. Cell 1 reports although it has no picture.
    const Case cases[] = {{0, {0}}, {1, {1}}, {2, {2}}, {3, {}}, {39, {}}};
    for (const Case& c : cases) {
        chosen.clear();
        ChooseCell(c.cell);
        EXPECT_EQ(chosen, c.reported) << c.cell;
        EXPECT_FALSE(picker->isVisible()) << c.cell;
    }
    // A release off every cell reports nothing and hides.
    chosen.clear();
    picker->show();
    Testing::MoveTo(picker.get(), QPoint(5, 90));
    Testing::Click(picker.get(), QPoint(5, 90));
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(FaceDlgTest, AOneFieldValueReportsItsIndexWithoutAPicture) {
    EXPECT_NE(picker->FacePicture(0), nullptr);
    EXPECT_EQ(picker->FacePicture(1), nullptr);
    // Without a comma the value gives neither a code nor a picture, but the entry still counts
    // towards num and keeps its cell.
    EXPECT_EQ(picker->FaceCode(1), "");
    EXPECT_EQ(picker->FaceCode(0), "[:0]");
    EXPECT_EQ(picker->FaceCode(2), "[:2]");  // fields after the second are left
    ChooseCell(1);
    EXPECT_EQ(chosen, (std::vector<int>{1}));
}

TEST_F(FaceDlgTest, TheTableDecidesTheNumberOfFaces) {
    struct Case {
        const char* keys;
        int count;
        int lastReporting;  // the highest cell that reports, -1 none
    };
    // The table claims 50 faces but holds keys 0 to 44, so the count is seen to come from num, and
    // some keys lie beyond the 40 cells.
    std::string many = "num=50\n";
    for (int i = 0; i < 45; ++i)
        many += "key" + std::to_string(i) + "=[:" + std::to_string(i) + "],0.png\n";
    const Case cases[] = {
        {"num=-4\nkey0=[:0],0.png\n", 0, -1},
        {"key0=[:0],0.png\n", 0, -1},
        {"num=2\n", 2, 1},  // counted faces without values still report
        {many.c_str(), 50, 39},
    };
    for (const Case& c : cases) {
        Table(c.keys);
        picker->LoadFaces(skin.Path(), kFill, kBorder, kCell, kHover);
        EXPECT_EQ(picker->FaceCount(), c.count) << c.keys;
        // Tries the first cell, the last that reports and the one after it. For two faces these
        // are cells 0, 1 and 2.
        for (int cell : {0, c.lastReporting, c.lastReporting + 1}) {
            // Skips the -1 of a table without faces and the 40 that follows a full grid, as
            // neither is a cell.
            if (cell < 0 || cell >= 40) continue;
            chosen.clear();
            ChooseCell(cell);
            EXPECT_EQ(chosen.size(), cell <= c.lastReporting ? 1u : 0u) << c.keys << cell;
        }
    }
    // Only the first 40 faces have cells.
    EXPECT_NE(picker->FacePicture(39), nullptr);
    // The table does have a picture for face 40, so the null comes from the limit of 40 cells and
    // not from a missing entry.
    EXPECT_EQ(picker->FacePicture(40), nullptr);

    skin.Remove("gif/config.ini");
    picker->LoadFaces(skin.Path(), kFill, kBorder, kCell, kHover);
    // A missing table must clear the faces of the load before, which had 50.
    EXPECT_EQ(picker->FaceCount(), 0);
}

TEST_F(FaceDlgTest, PaintsTheGridTheFacesAndTheHoveredCell) {
    picker->show();
    QImage shot = Testing::ScreenImage(picker.get());
    EXPECT_EQ(shot.pixelColor(135, 0), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(0, 90), ToQColor(kBorder));
    // The right and bottom border lines are looked for at x = 268 and y = 178, one pixel inside
    // the last column and row of the 270 x 180 window.
    EXPECT_EQ(shot.pixelColor(268, 90), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(135, 178), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(5, 90), ToQColor(kFill));
    EXPECT_EQ(shot.pixelColor(15, 30), ToQColor(kCell));  // cell 0's left edge
    EXPECT_EQ(shot.pixelColor(44, 30), ToQColor(kCell));  // and its right edge
    EXPECT_EQ(shot.pixelColor(30, 30), kFace0);           // 20 x 20, centred at (20, 20)
    EXPECT_EQ(shot.pixelColor(20, 20), kFace0);
    EXPECT_EQ(shot.pixelColor(19, 19), ToQColor(kFill));
    // Cell 2 starts at x = 75, and (30 - 24) / 2 = 3 puts the picture's corner at (78, 18).
    EXPECT_EQ(shot.pixelColor(78, 18), kFace2);           // 24 x 24 from (78, 18)
    EXPECT_EQ(shot.pixelColor(60, 30), ToQColor(kFill));  // cell 1 has no picture

    Testing::MoveTo(picker.get(), QPoint(20, 50));
    EXPECT_EQ(picker->HoverCell(), 8);
    shot = Testing::ScreenImage(picker.get());
    // The point lies on the left edge of cell 8, which spans y = 45 to 74. Cell 0 must keep its
    // ordinary frame.
    EXPECT_EQ(shot.pixelColor(15, 60), ToQColor(kHover));
    EXPECT_EQ(shot.pixelColor(15, 30), ToQColor(kCell));
    Testing::MoveTo(picker.get(), QPoint(5, 90));
    EXPECT_EQ(picker->HoverCell(), -1);
    EXPECT_EQ(Testing::ScreenImage(picker.get()).pixelColor(15, 60), ToQColor(kCell));
}

// A picker never opened holds no picture; hidden, it lets them go, and opened again it paints
// the same.
TEST_F(FaceDlgTest, PicturesAreMadeWhenThePickerPaintsAndLetGoWhenItHides) {
    // SetUp has already run LoadFaces, so loading the table alone must not create pictures.
    EXPECT_FALSE(picker->HoldsPictures());
    picker->show();
    const QImage first = Testing::ScreenImage(picker.get());
    EXPECT_EQ(first.pixelColor(30, 30), kFace0);
    EXPECT_EQ(first.pixelColor(78, 18), kFace2);
    // Checked after the screen image, since it is painting that makes the pictures.
    EXPECT_TRUE(picker->HoldsPictures());
    picker->hide();
    EXPECT_FALSE(picker->HoldsPictures());
    picker->show();
    // Compares the whole image, so a face that was not made again after hiding would be noticed in
    // any cell.
    EXPECT_EQ(Testing::ScreenImage(picker.get()), first);
}

TEST_F(FaceDlgTest, ASkinSwitchRedrawsTheGridAndKeepsTheFaces) {
    // This folder gets no face table or pictures, so whatever faces remain must come from the
    // first load.
    RoomTest::SkinFolder bare{"other"};
    picker->ReloadSkin(bare.Path(), RGB(10, 10, 10), RGB(0, 200, 0), RGB(90, 90, 90), kHover);
    EXPECT_EQ(picker->FaceCount(), 3);
    EXPECT_NE(picker->FacePicture(0), nullptr);
    // The grid picture can be read without showing the picker. It includes the faces, as the pixel
    // at (30, 30) proves.
    const QImage& grid = picker->Grid();
    EXPECT_EQ(grid.pixelColor(135, 0), QColor(0, 200, 0));
    EXPECT_EQ(grid.pixelColor(5, 90), QColor(10, 10, 10));
    EXPECT_EQ(grid.pixelColor(15, 30), QColor(90, 90, 90));
    EXPECT_EQ(grid.pixelColor(30, 30), kFace0);
}

TEST_F(FaceDlgTest, EscapeAndTheLossOfActivationHideItEnterDoesNot) {
    picker->show();
    Testing::Key(picker.get(), Qt::Key_Return);
    EXPECT_TRUE(picker->isVisible());
    Testing::Key(picker.get(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    // A click on another window, which the window manager activates. The other window is
    // active first, as it is when the owner opens the picker from it.
    QWidget other;
    other.setGeometry(400, 400, 100, 100);
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop, so each step waits for it; otherwise the picker
    // could miss the loss of activation that is tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 5000));
    picker->show();
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isActiveWindow(); }, 5000));
    Testing::Click(&other);
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->isVisible(); }, 5000));
    // Neither Escape nor the loss of activation may report a face.
    EXPECT_TRUE(chosen.empty());
    EXPECT_NEAR(picker->windowOpacity(), 200.0 / 255.0, 0.01);
}

}  // namespace
