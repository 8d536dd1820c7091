#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "skin/PicWnd.h"
#include "skin/ScrollModel.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/Host.h"
#include "skin/tests/MsgRecorder.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"

namespace {

using SkinTest::MsgRecorder;

// Cell (column, row) of the test bar image: red tells the column, green the row.
QColor CellColour(int column, int row) { return QColor(10 + 30 * column, 10 + 100 * row, 200); }

std::string WriteBarImage(const QTemporaryDir& dir) {
    std::vector<QColor> colours;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 7; ++column) colours.push_back(CellColour(column, row));
    }
    return SkinTest::WriteStrip(dir, "scrollbar.png", 14, 14, 7, 3, colours);
}

struct GeometryCase {
    int content;
    int offset;
    int visible;
    bool shown;
    int track;
    int thumb;
    int thumbPos;
};

TEST(ScrollModel, GeometryFromTheOwnersContent) {
    const GeometryCase cases[] = {
        {1000, 400, 200, true, 172, 34, 82},    // 14 + 172 * 400 / 1000
        {1000, 0, 200, true, 172, 34, 14},      // at the first arrow
        {1000, 800, 200, true, 172, 34, 151},   // the last offset
        {1000, 5000, 200, true, 172, 34, 152},  // pinned against the second arrow
        {200, 0, 200, false, 0, 0, 0},          // content that fits hides the bar
        {150, 0, 200, false, 0, 0, 0},         {0, 0, 200, false, 0, 0, 0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content << "/" << c.offset << "/" << c.visible);
        CScrollModel model;
        model.SetArrowLength(14);
        EXPECT_EQ(model.SetContent(c.content, c.offset, c.visible), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(model.Track(), c.track);
        EXPECT_EQ(model.ThumbLength(), c.thumb);
        EXPECT_EQ(model.ThumbPos(), c.thumbPos);
    }
    CScrollModel model;
    model.SetArrowLength(14);
    model.SetContent(1000, 0, 200);
    EXPECT_FLOAT_EQ(model.Scale(), 0.172f);
}

TEST(ScrollModel, StepsMoveInContentUnitsEvenWhenAPixelIsManyUnits) {
    // 100,000 pixels of content in a 200-pixel bar: a step of 4 is far less than one pixel.
    CScrollModel model;
    model.SetArrowLength(14);
    model.SetContent(100000, 0, 200);
    EXPECT_EQ(model.StepBy(4), 4);
    EXPECT_EQ(model.StepBy(4), 8);
    EXPECT_EQ(model.StepBy(-100), 0);
    EXPECT_EQ(model.StepBy(1000000), 100000 - 200);
    EXPECT_EQ(model.ThumbPos(), 14 + 172 * 99800 / 100000);
}

TEST(ScrollModel, AHiddenBarReportsNothingAndATinyBarDividesByNothing) {
    CScrollModel never;  // no SetContent yet: no scale
    never.SetArrowLength(14);
    EXPECT_FALSE(never.StepBy(4).has_value());
    EXPECT_FALSE(never.DragBy(10).has_value());

    CScrollModel tiny;  // shorter than its two arrows: no track
    tiny.SetArrowLength(14);
    ASSERT_TRUE(tiny.SetContent(1000, 500, 20));
    EXPECT_EQ(tiny.DragBy(5), 0);
    EXPECT_TRUE(tiny.StepBy(4).has_value());
    EXPECT_EQ(tiny.ThumbPos(), 14);
}

TEST(ScrollModel, DraggingPastEitherEndPins) {
    CScrollModel model;
    model.SetArrowLength(14);
    model.SetContent(1000, 400, 200);
    EXPECT_EQ(model.DragBy(-500), 0);
    EXPECT_EQ(model.ThumbPos(), 14);
    // The far end stands for (track - thumb) / scale = 138 / 0.172.
    EXPECT_EQ(model.DragBy(500), static_cast<int>(138 / 0.172f));
    EXPECT_EQ(model.ThumbPos(), 152);
}

TEST(ScrollModel, HitTestOrder) {
    CScrollModel model;
    model.SetArrowLength(14);
    model.SetContent(1000, 400, 200);  // thumb 82..116
    const std::pair<int, CScrollModel::Part> cases[] = {
        {0, CScrollModel::PART_FIRST_ARROW},    {13, CScrollModel::PART_FIRST_ARROW},
        {14, CScrollModel::PART_TRACK_BEFORE},  {81, CScrollModel::PART_TRACK_BEFORE},
        {82, CScrollModel::PART_THUMB},         {115, CScrollModel::PART_THUMB},
        {116, CScrollModel::PART_TRACK_AFTER},  {185, CScrollModel::PART_TRACK_AFTER},
        {186, CScrollModel::PART_SECOND_ARROW}, {199, CScrollModel::PART_SECOND_ARROW},
        {200, CScrollModel::PART_NONE},         {-1, CScrollModel::PART_NONE},
    };
    for (const auto& [along, part] : cases) EXPECT_EQ(model.HitTest(along), part) << along;
}

class ScrollWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        image = WriteBarImage(dir);
        owner.resize(300, 300);
        vertical = new CScrollWnd(&owner);
        vertical->Init(image, CScrollWnd::VERTICAL, 4);
        horizontal = new CScrollWnd(&owner);
        horizontal->Init(image, CScrollWnd::HORIZONTAL, 4);
        vertical->TickByHand();  // the tests tick it
        horizontal->TickByHand();
        // Low on the screen, so that a drag may go far above the bar and still lie on it.
        SkinTest::ShowInsideScreen(&owner, QPoint(40, 420));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(&owner); }

    std::vector<LPARAM> Offsets(WPARAM orientation) const {
        std::vector<LPARAM> out;
        for (const auto& m : owner.msgs) {
            if (m.id == WM_SKINSCROLL && m.wParam == orientation) out.push_back(m.lParam);
        }
        return out;
    }

    QTemporaryDir dir;
    std::string image;
    MsgRecorder owner;
    CScrollWnd* vertical = nullptr;  // children of owner
    CScrollWnd* horizontal = nullptr;
};

TEST_F(ScrollWndTest, ShowsForLongContentOnlyAndTakesTheRectangle) {
    vertical->SetContent(200, 0, 100, 0, 114, 200);
    EXPECT_TRUE(vertical->isHidden());
    vertical->SetContent(1000, 0, 100, 0, 114, 200);
    EXPECT_FALSE(vertical->isHidden());
    EXPECT_EQ(vertical->geometry(), QRect(100, 0, 14, 200));
    vertical->SetContent(150, 0, 100, 0, 114, 200);
    EXPECT_TRUE(vertical->isHidden());
    vertical->SetContent(1000, 0, 100, 0, 114, 200);
    EXPECT_FALSE(vertical->isHidden());
}

TEST_F(ScrollWndTest, ArrowsTrackAndWheelReportStepsWithTheirOrientation) {
    vertical->SetContent(100000, 1000, 0, 0, 14, 200);
    // Side by side: where bars overlap, the one on top takes the click.
    horizontal->SetContent(100000, 1000, 20, 186, 220, 200);
    struct Case {
        CScrollWnd* bar;
        QPoint at;
        LPARAM offset;
        int state;
    };
    const Case cases[] = {
        {vertical, {7, 190}, 1004, 12},   // down arrow, pressed
        {vertical, {7, 5}, 996, 9},       // up arrow
        {vertical, {7, 180}, 1008, 0},    // track after the thumb: two steps
        {vertical, {7, 14}, 992, 0},      // track before the thumb (at 15, 0 pixels long)
        {horizontal, {190, 7}, 1004, 6},  // right arrow
        {horizontal, {5, 7}, 996, 3},     // left arrow
    };
    for (const Case& c : cases) {
        CScrollWnd* bar = c.bar;
        SCOPED_TRACE(testing::Message()
                     << bar->Orientation() << " at " << c.at.x() << "," << c.at.y());
        owner.msgs.clear();
        bar->SetContent(100000, 1000, bar->x(), bar->y(), bar->x() + bar->width(),
                        bar->y() + bar->height());
        Testing::Press(bar, c.at);
        EXPECT_EQ(bar->PartState(), c.state);
        Testing::Release(bar, c.at);
        EXPECT_EQ(Offsets(bar->Orientation()), std::vector<LPARAM>{c.offset});
        EXPECT_EQ(Offsets(1 - bar->Orientation()), std::vector<LPARAM>{});
        EXPECT_EQ(bar->PartState(), 0);
    }
    owner.msgs.clear();
    vertical->SetContent(100000, 1000, 0, 0, 14, 200);
    vertical->Scroll(1, 3);
    vertical->Scroll(0, 1);
    EXPECT_EQ(Offsets(1), (std::vector<LPARAM>{1012, 1008}));
}

TEST_F(ScrollWndTest, AHiddenBarReportsNothing) {
    vertical->Scroll(1, 1);  // never shown
    vertical->SetContent(100, 0, 0, 0, 14, 200);
    vertical->Scroll(1, 1);  // content fits
    EXPECT_TRUE(owner.msgs.empty());
}

TEST_F(ScrollWndTest, AHeldArrowStepsAtOnceThenPerTick) {
    vertical->SetContent(1000, 0, 0, 0, 14, 200);
    Testing::Press(vertical, {7, 195});
    EXPECT_EQ(Offsets(1), std::vector<LPARAM>{4});
    vertical->OnRepeatTimer();
    vertical->OnRepeatTimer();
    EXPECT_EQ(Offsets(1), (std::vector<LPARAM>{4, 8, 12}));
    Testing::Release(vertical, {7, 195});
    vertical->OnRepeatTimer();
    EXPECT_EQ(Offsets(1).size(), 3u);
}

// Its own timer repeats a held arrow, and runs only from the press to the release: an idle bar
// does not wake the program.
TEST_F(ScrollWndTest, ItsRepeatTimerRunsOnlyWhileAButtonIsHeld) {
    auto* bar = new CScrollWnd(&owner);
    bar->Init(image, CScrollWnd::VERTICAL, 4);
    bar->SetContent(1000, 0, 0, 0, 14, 200);
    EXPECT_FALSE(bar->RepeatTimer().isActive());
    Testing::Press(bar, {7, 195});
    EXPECT_TRUE(bar->RepeatTimer().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Offsets(1).size() >= 3; }, 5000));
    Testing::Release(bar, {7, 195});
    EXPECT_FALSE(bar->RepeatTimer().isActive());
    const std::vector<LPARAM> steps = Offsets(1);
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], 4 * static_cast<LPARAM>(i + 1));
    // A press on the track repeats as well, and its release stops the timer too.
    Testing::Press(bar, {7, 150});
    EXPECT_TRUE(bar->RepeatTimer().isActive());
    Testing::Release(bar, {7, 150});
    EXPECT_FALSE(bar->RepeatTimer().isActive());
}

TEST_F(ScrollWndTest, DraggingTheThumbReportsPixelsAndPinsAtBothEnds) {
    vertical->SetContent(1000, 400, 0, 0, 14, 200);  // thumb at 82..116
    Testing::Press(vertical, {7, 90});
    EXPECT_EQ(vertical->PartState(), 15);
    EXPECT_TRUE(owner.msgs.empty());
    Testing::MoveTo(vertical, {7, 100});  // 10 pixels: thumb at 92
    Testing::MoveTo(vertical, {7, -400});
    Testing::MoveTo(vertical, {7, 540});  // far below, as far as the screen goes
    Testing::Release(vertical, {7, 540});
    EXPECT_EQ(Offsets(1), (std::vector<LPARAM>{static_cast<int>(78 / 0.172f), 0,
                                               static_cast<int>(138 / 0.172f)}));
    EXPECT_EQ(vertical->PartState(), 0);
}

TEST_F(ScrollWndTest, DrawsArrowsThumbAndTrackInTheirLooks) {
    vertical->SetContent(1000, 400, 0, 0, 14, 200);
    auto pixel = [&](int x, int y) { return Testing::ScreenImage(vertical).pixelColor(x, y); };
    EXPECT_EQ(pixel(7, 7), CellColour(0, 0));    // up arrow
    EXPECT_EQ(pixel(7, 193), CellColour(1, 0));  // down arrow
    EXPECT_EQ(pixel(7, 50), CellColour(3, 0));   // track
    EXPECT_EQ(pixel(7, 83), CellColour(0, 0));   // the thumb's top cap comes from the up arrow
    EXPECT_EQ(pixel(7, 100), CellColour(2, 0));  // thumb middle
    EXPECT_EQ(pixel(7, 115), CellColour(2, 0));  // bottom cap
    Testing::MoveTo(vertical, {7, 193});
    EXPECT_EQ(vertical->PartState(), 11);
    EXPECT_EQ(pixel(7, 193), CellColour(1, 1));
    Testing::MoveTo(vertical, {7, 100});
    EXPECT_EQ(pixel(7, 100), CellColour(2, 1));
    Testing::Press(vertical, {7, 100});
    EXPECT_EQ(pixel(7, 100), CellColour(2, 2));
    Testing::Release(vertical, {7, 100});
    Testing::LeaveAll();
    EXPECT_EQ(vertical->PartState(), 0);
}

// A picture of 200 x height with red rows above y 500 and green rows below.
std::string WritePicture(const QTemporaryDir& dir, const QString& name, int w, int height) {
    QImage picture(w, height, QImage::Format_ARGB32);
    picture.fill(QColor(220, 0, 0));
    QPainter painter(&picture);
    if (height > 500) painter.fillRect(0, 500, w, height - 500, QColor(0, 200, 0));
    painter.end();
    picture.save(dir.filePath(name), "PNG");
    return dir.filePath(name).toStdString();
}

class PicWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("common");
        QDir(dir.path()).mkpath("pics");
        QTemporaryDir* d = &dir;
        QFile::copy(QString::fromStdString(WriteBarImage(*d)),
                    dir.filePath("common/scrollbar.png"));
        WritePicture(dir, "pics/1.png", 200, 1000);
        WritePicture(dir, "pics/2.png", 200, 300);
        WritePicture(dir, "pics/3.png", 100, 300);
        view.resize(214, 400);
        view.Init(dir.filePath("pics/").toStdString(), RGB(0, 0, 255));
        view.ScrollBar()->TickByHand();
        host.Show(&view);
    }
    void TearDown() override { Testing::SaveScreenIfFailed(&view); }
    QImage Grab() { return Testing::ScreenImage(&view); }

    QTemporaryDir dir;
    SkinTest::Host host;
    CPicWnd view;
};

TEST_F(PicWndTest, AShortPictureHidesTheBarAndTheRestIsBackground) {
    view.LoadPicture(2);
    const QImage image = Grab();
    EXPECT_TRUE(view.ScrollBar()->isHidden());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(220, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 350), QColor(0, 0, 255));
    view.LoadPicture(3);  // narrower than the view too
    EXPECT_EQ(Grab().pixelColor(150, 10), QColor(0, 0, 255));
    view.LoadPicture(9);  // no such file
    EXPECT_FALSE(view.HasPicture());
    EXPECT_EQ(Grab().pixelColor(10, 10), QColor(0, 0, 255));
}

TEST_F(PicWndTest, ScrollsALongPictureByTheBarAndTheWheel) {
    view.LoadPicture(1);
    Grab();
    ASSERT_FALSE(view.ScrollBar()->isHidden());
    EXPECT_EQ(view.ScrollBar()->geometry(), QRect(200, 0, 14, 400));
    // Direct: the bar's own offsets, past both ends too, which no drag reports exactly.
    view.OnMessage(WM_SKINSCROLL, 1, 300);
    QImage image = Grab();
    EXPECT_EQ(view.Offset(), 300);
    EXPECT_EQ(image.pixelColor(10, 150), QColor(220, 0, 0));  // picture row 450
    EXPECT_EQ(image.pixelColor(10, 250), QColor(0, 200, 0));  // picture row 550
    view.OnMessage(WM_SKINSCROLL, 1, 5000);
    EXPECT_EQ(view.Offset(), 600);
    view.OnMessage(WM_SKINSCROLL, 1, -7);
    EXPECT_EQ(view.Offset(), 0);
    Grab();
    Testing::Wheel(&view, {50, 50}, -1);
    EXPECT_EQ(view.Offset(), 50);
    Testing::Wheel(&view, {50, 50}, 1);
    EXPECT_EQ(view.Offset(), 0);
}

}  // namespace
