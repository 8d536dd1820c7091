/*
 * Checks a check group by calling its mouse, state and drawing methods directly, then comparing
 * item states, reported clicks and painted pixels. The fixture writes a strip of eight coloured
 * frames, starts a group on it and hands it a recorder for its callbacks. An item's state is a
 * number from 0 to 7 that is also its frame index: 4 is added when checked, and the remainder by 4
 * is 0 normal, 1 under the mouse, 2 pressed, 3 disabled. A press followed by a release on the same
 * item toggles it and makes one report.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <memory>
#include <vector>

#include "skin/CheckGroup.h"
#include "skin/tests/SkinFiles.h"

namespace {

// Keeps the reports in the order they come. With a group set, it also calls back into that group
// from inside the report, so the group has to stand a state change while it is still handling the
// release.
struct Checks : ICheckGroupCallback {
    std::vector<std::pair<int, bool>> got;
    // Not owned. While it is null the reports are only recorded.
    ICheckGroup* group = nullptr;
    void OnCheck(int id, bool checked) override {
        got.emplace_back(id, checked);
        // The pair 1007/1008 excludes each other, as windows do it.
        if (group != nullptr && checked && (id == 1007 || id == 1008)) {
            // This nested call unchecks, so even if it were reported, the checked test above would
            // stop any further round.
            group->SetCheck(id == 1007 ? 1008 : 1007, false);
        }
    }
};

// Frame colours: row 0 (unchecked) then row 1 (checked), columns normal..disabled.
const std::vector<QColor> kFrames = {
    QColor(10, 0, 0), QColor(20, 0, 0), QColor(30, 0, 0), QColor(40, 0, 0),
    QColor(0, 10, 0), QColor(0, 20, 0), QColor(0, 30, 0), QColor(0, 40, 0),
};

// Direct: the group is the unit its window hands the mouse to, and each window forwards the
// events itself (tested through the window system with that window); here it is handed them.
class CheckGroupTest : public ::testing::Test {
  protected:
    // The directory is asserted first because the strip is written into it; a fatal failure here
    // makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        image = SkinTest::WriteStrip(dir, "check.png", 12, 12, 4, 2, kFrames);
        font.setPixelSize(12);
        font.setStyleStrategy(QFont::NoAntialias);  // so label pixels carry the exact colour
        group = std::make_unique<CCheckGroup>();
        group->Init(&parent, &checks, image, RGB(255, 255, 255), &font);
        // Links the recorder back to the group, which is what lets a report for one of the pair
        // change the other.
        checks.group = group.get();
    }

    // Paints the whole group on a new surface each time, so nothing from an earlier call shows
    // through. The painter is ended before the image is handed out, as no painter may still be
    // active on it.
    QImage Draw() {
        QImage surface = SkinTest::Surface(200, 60);
        QPainter painter(&surface);
        group->Draw(painter);
        painter.end();
        return surface;
    }

    // Whether any pixel of the label area has the colour.
    static bool LabelHas(const QImage& surface, const Rect& item, QColor colour) {
        for (int y = item.top; y < item.bottom; ++y) {
            // Starts past the box, which is 12 pixels wide, so that a frame's own colour is not
            // taken for label ink.
            for (int x = item.left + 13; x < item.right; ++x) {
                if (surface.pixelColor(x, y) == colour) return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the group goes first, while the parent, recorder
    // and font whose addresses it was given still exist, and the directory with the image goes
    // last.
    QTemporaryDir dir;
    std::string image;
    QFont font;
    QWidget parent;
    Checks checks;
    std::unique_ptr<CCheckGroup> group;
};

enum Event { Move, Down, Up };

// One transition with its two outcomes. For example {Up, 2, 5, 0, 1, false}: releasing over a
// pressed unchecked item leaves it checked under the mouse (5) and reports true, while releasing
// outside drops it to 0 with no report.
struct Row {
    Event event;
    int from;
    int inside;   // the state after the event with the point inside
    int outside;  // ... and outside
    int report;   // -1 none, 0 unchecked, 1 checked (inside only)
    // What a move or press returns with the point inside; outside, false is expected. It is not
    // compared for Up rows.
    bool insideResult;
};

// Three events by eight starting states, 24 rows. Disabled items (3 and 7) keep their state
// throughout, yet a press on one still returns true where a move returns false.
const Row kTable[] = {
    {Move, 0, 1, 0, -1, true},  {Move, 1, 1, 0, -1, true},  {Move, 2, 2, 0, -1, true},
    {Move, 3, 3, 3, -1, false}, {Move, 4, 5, 4, -1, true},  {Move, 5, 5, 4, -1, true},
    {Move, 6, 6, 4, -1, true},  {Move, 7, 7, 7, -1, false}, {Down, 0, 2, 0, -1, true},
    {Down, 1, 2, 0, -1, true},  {Down, 2, 2, 0, -1, true},  {Down, 3, 3, 3, -1, true},
    {Down, 4, 6, 4, -1, true},  {Down, 5, 6, 4, -1, true},  {Down, 6, 6, 4, -1, true},
    {Down, 7, 7, 7, -1, true},  {Up, 0, 0, 0, -1, false},   {Up, 1, 1, 0, -1, false},
    {Up, 2, 5, 0, 1, false},    {Up, 3, 3, 3, -1, false},   {Up, 4, 4, 4, -1, false},
    {Up, 5, 5, 4, -1, false},   {Up, 6, 1, 4, 0, false},    {Up, 7, 7, 7, -1, false},
};

// Runs each row twice, with the point just inside and just outside the item's right edge.
TEST_F(CheckGroupTest, StateTable) {
    const Rect rect{10, 10, 110, 30};
    for (const Row& row : kTable) {
        for (bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message() << "event " << row.event << " from " << row.from
                                            << (inside ? " inside" : " outside"));
            group->AddItem(1, "项", rect, false, true);
            // Reach the starting state through the public operations.
            group->SetCheck(1, row.from >= 4);
            // The check has to be set before this, since checking a disabled item enables it
            // again. For state 7, SetCheck gives 4 and disabling then gives 7.
            if (row.from % 4 == 3) group->EnableItem(1, false);
            if (row.from % 4 == 1) group->OnMouseMove(20, 20);
            if (row.from % 4 == 2) group->OnLButtonDown(20, 20);
            // Stops the test if the steps above missed the wanted state, because the row's
            // expectations would then mean nothing.
            ASSERT_EQ(group->GetItemState(1), row.from);
            checks.got.clear();

            // The right edge is exclusive: with a rect from 10 to 110, x 109 is the last column
            // inside and 110 the first outside.
            const int x = inside ? 109 : 110;
            bool result = false;
            switch (row.event) {
                case Move:
                    result = group->OnMouseMove(x, 20);
                    break;
                case Down:
                    result = group->OnLButtonDown(x, 20);
                    break;
                case Up:
                    group->OnLButtonUp(x, 20);
                    break;
            }
            EXPECT_EQ(group->GetItemState(1), inside ? row.inside : row.outside);
            if (inside && row.report >= 0) {
                ASSERT_EQ(checks.got.size(), 1u);
                EXPECT_EQ(checks.got[0], std::make_pair(1, row.report == 1));
            } else {
                EXPECT_TRUE(checks.got.empty());
            }
            if (row.event != Up) {
                EXPECT_EQ(result, inside && row.insideResult);
            }
        }
    }
}

// The two clicks go through states 0, 2, 5, 6, 1: the item ends unchecked but still under the
// mouse, until the move away gives 0.
TEST_F(CheckGroupTest, ClicksToggleAndMovingOffCancels) {
    group->AddItem(5, "记住密码", Rect{0, 0, 80, 16}, false, true);
    group->OnLButtonDown(4, 4);
    group->OnLButtonUp(4, 4);
    group->OnLButtonDown(4, 4);
    group->OnLButtonUp(4, 4);
    EXPECT_EQ(checks.got, (std::vector<std::pair<int, bool>>{{5, true}, {5, false}}));
    EXPECT_EQ(group->GetItemState(5), 1);
    group->OnMouseMove(100, 40);
    EXPECT_EQ(group->GetItemState(5), 0);

    checks.got.clear();
    group->OnLButtonDown(4, 4);
    // Leaving forgets the press: the state goes 2, 0, then 1 on return, and a release from 1
    // neither toggles nor reports.
    group->OnMouseMove(100, 4);  // off the item: back to normal
    group->OnMouseMove(4, 4);
    group->OnLButtonUp(4, 4);
    EXPECT_TRUE(checks.got.empty());
    EXPECT_FALSE(group->IsChecked(5));
}

// Item 1007 starts checked. Clicking 1008 reports (1008, true), and the recorder unchecks 1007
// during that report.
TEST_F(CheckGroupTest, PartnerUncheckedFromTheCallback) {
    group->AddItem(1007, "a", Rect{0, 0, 50, 16}, true, true);
    group->AddItem(1008, "b", Rect{60, 0, 110, 16}, false, true);
    group->OnLButtonDown(65, 5);
    group->OnLButtonUp(65, 5);
    EXPECT_TRUE(group->IsChecked(1008));
    EXPECT_FALSE(group->IsChecked(1007));
    EXPECT_EQ(checks.got.size(), 1u);  // SetCheck does not call back
}

TEST_F(CheckGroupTest, EnableAndCheckMapStates) {
    group->AddItem(1, "", Rect{0, 0, 20, 20}, false, true);
    group->EnableItem(1, false);
    EXPECT_EQ(group->GetItemState(1), 3);
    EXPECT_FALSE(group->IsItemEnabled(1));
    group->SetCheck(1, true);  // checking a disabled item also enables it
    EXPECT_EQ(group->GetItemState(1), 4);
    group->OnMouseMove(5, 5);
    EXPECT_EQ(group->GetItemState(1), 5);
    // Disabling keeps the check but loses the hover, so 5 becomes 7, and enabling then gives 4
    // rather than 5.
    group->EnableItem(1, false);
    EXPECT_EQ(group->GetItemState(1), 7);
    group->EnableItem(1, true);
    EXPECT_EQ(group->GetItemState(1), 4);
    // An id that was not added answers as unchecked and with an empty rect.
    EXPECT_FALSE(group->IsChecked(99));
    EXPECT_EQ(group->GetItemRect(99), Rect{});
}

TEST_F(CheckGroupTest, DrawsBoxFramesAndDisabledLabelsInGrey) {
    const Rect enabled{10, 0, 120, 24};
    const Rect disabled{10, 30, 120, 54};
    group->AddItem(1, "启用", enabled, true, true);
    group->AddItem(2, "禁用", disabled, false, true);
    group->EnableItem(2, false);
    const QImage surface = Draw();
    // Boxes centred vertically at the left edge: top = 0 + (24 - 12) / 2 = 6.
    EXPECT_EQ(surface.pixelColor(10, 6), kFrames[4]);
    EXPECT_EQ(surface.pixelColor(10, 5), QColor(0, 0, 0));
    // The bottom right pixel of the second box: its top is 30 + (24 - 12) / 2 = 36, so its last
    // row is 47 and its last column 10 + 11 = 21.
    EXPECT_EQ(surface.pixelColor(21, 36 + 11), kFrames[3]);
    EXPECT_TRUE(LabelHas(surface, enabled, QColor(255, 255, 255)));
    EXPECT_FALSE(LabelHas(surface, enabled, QColor(182, 182, 182)));
    EXPECT_TRUE(LabelHas(surface, disabled, QColor(182, 182, 182)));
    EXPECT_FALSE(LabelHas(surface, disabled, QColor(255, 255, 255)));

    group->ShowItem(2, false);
    // The point lies inside the hidden item's box, which covers columns 10 to 21 and rows 36 to
    // 47.
    EXPECT_EQ(Draw().pixelColor(15, 40), QColor(0, 0, 0));
}

TEST_F(CheckGroupTest, EmptyLabelDrawsOnlyTheBox) {
    group->AddItem(1, "", Rect{0, 0, 100, 12}, false, true);
    const QImage surface = Draw();
    EXPECT_EQ(surface.pixelColor(0, 0), kFrames[0]);
    // The box fills columns 0 to 11, so everything from 12 on must keep the surface's black.
    for (int x = 12; x < 100; ++x) EXPECT_EQ(surface.pixelColor(x, 6), QColor(0, 0, 0));
}

TEST_F(CheckGroupTest, SkinChangesOnlyTheColourWhenTheFirstImageFailed) {
    CCheckGroup bare;
    bare.Init(&parent, &checks, dir.filePath("none.png").toStdString(), RGB(1, 2, 3), &font);
    bare.AddItem(1, "文字", Rect{0, 0, 100, 20}, false, true);
    // This image is a good one, yet the group still draws nothing, because the image given to Init
    // could not be loaded.
    bare.SetSkin(image, RGB(255, 255, 255));
    QImage surface = SkinTest::Surface(120, 30);
    QPainter painter(&surface);
    bare.Draw(painter);  // no image: nothing of the group is drawn, labels included
    painter.end();
    EXPECT_EQ(surface, SkinTest::Surface(120, 30));

    // With an image loaded, a new skin replaces it.
    const std::string other =
        SkinTest::WriteStrip(dir, "other.png", 12, 12, 4, 2, {QColor(200, 200, 0)});
    group->AddItem(1, "", Rect{0, 0, 100, 12}, false, true);
    group->SetSkin(other, RGB(0, 0, 255));
    EXPECT_EQ(Draw().pixelColor(0, 0), QColor(200, 200, 0));
}

TEST_F(CheckGroupTest, LoadsTheGeneratedCheckImage) {
    CCheckGroup generated;
    generated.Init(&parent, &checks, SkinTest::BinaryDir() + "resource\\common\\check.png",
                   RGB(255, 255, 255), &font);
    // The item is exactly one frame in size (60 / 4 by 30 / 2), so column 15 is the first that a
    // wrongly cut frame would spill into.
    generated.AddItem(1, "", Rect{0, 0, 15, 15}, true, true);
    QImage surface = SkinTest::Surface(30, 30);
    QPainter painter(&surface);
    generated.Draw(painter);
    painter.end();
    // A 15 x 15 frame of the 60 x 30 image (its corners are round, so look at its middle).
    EXPECT_NE(surface.pixelColor(7, 7), QColor(0, 0, 0));
    EXPECT_EQ(surface.pixelColor(15, 7), QColor(0, 0, 0));
}

}  // namespace
