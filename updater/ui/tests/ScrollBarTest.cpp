/*
 * Tests a skinned scroll bar: its range arithmetic, thumb geometry, hit tests, mouse handling and
 * painting. The fixture first fills the shared image registry with an atlas of plain colours, then
 * puts a vertical bar into an owner window. The bar sends its scroll commands to that owner, which
 * records them but does not move the bar, so the position stays where the test put it. Most
 * numbers in the cases rest on a bar 134 long with arrows of 17, a track of 100 and a range of 0
 * to 99.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/WindowSystem.h"
#include "updater/ui/QDScrollBar.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

using namespace QDScroll;
using Commands = std::vector<std::pair<int, int>>;  // code, position

// The bar's parent: a window that records the scroll commands it receives.
class Owner : public QWidget, public Platform::IMsgReceiver {
  public:
    // wParam packs the command code and the position, lParam carries the bar that sent it. Nothing
    // here sets a new position, which lets the drag test tell the tracked position from the real
    // one.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_VSCROLL || id == WM_HSCROLL) {
            commands.emplace_back(CodeOf(wParam), PositionOf(wParam));
            from = reinterpret_cast<QDScrollBar*>(lParam);
        }
        return 0;
    }
    Commands commands;
    QDScrollBar* from = nullptr;
};

// Every image of the bar's skin a colour of its own.
std::map<std::string, QColor> SkinColours() {
    // Two directions with 2 backgrounds and 4 parts in 3 states give 28 images. The red value n *
    // 8 runs from 8 to 224 without wrapping, so no two images share a colour and a sampled pixel
    // names its image.
    std::map<std::string, QColor> colours;
    int n = 0;
    for (const std::string o : {"horz", "vert"}) {
        const std::string first = o == "horz" ? "arrowleft" : "arrowup";
        const std::string second = o == "horz" ? "arrowright" : "arrowdown";
        std::vector<std::string> parts = {"back0", "back1"};
        for (const std::string& p : {std::string("item"), std::string("thumb"), first, second}) {
            for (int i = 0; i < 3; ++i) parts.push_back(p + std::to_string(i));
        }
        for (const std::string& p : parts) {
            ++n;
            colours[o + "." + p] = QColor(n * 8 % 256, 255 - n * 8 % 256, n * 37 % 256);
        }
    }
    return colours;
}

class ScrollBar : public ::testing::Test {
  protected:
    // The registry is one for the whole process, so it is emptied before and after each test. The
    // atlas is loaded before the bar is created, so its images are there from the start. The bar
    // belongs to owner, which deletes it as its child.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        SkinImageRegistry::Instance().Clear();
        std::vector<UiTest::FlatImage> images;
        for (const auto& [name, colour] : SkinColours()) {
            // The grip (item) is 9 by 8 and everything else 17 by 17; the expected geometry and
            // the sampled points depend on these sizes.
            images.emplace_back(name, name.find("item") != std::string::npos ? 9 : 17,
                                name.find("item") != std::string::npos ? 8 : 17, colour);
        }
        ASSERT_TRUE(
            UiTest::LoadFlatAtlas(m_dir.path().toStdString(), "scrollbar", "scrollbar", images));
        owner.resize(200, 200);
        bar = new QDScrollBar(Qt::Vertical, &owner);
        bar->setGeometry(0, 0, 17, 134);  // a track of 100 pixels between the arrows
        SetInfo(0, 99, 10, 0);
    }
    void TearDown() override { SkinImageRegistry::Instance().Clear(); }

    void SetInfo(int min, int max, int page, int pos) {
        ScrollInfo info;
        info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.min = min;
        info.max = max;
        info.page = page;
        info.pos = pos;
        bar->SetScrollInfo(info, true);
    }
    QColor Colour(const std::string& name) { return UiTest::Shown(SkinColours()[name]); }
    QImage Shot() { return Testing::ScreenImage(bar); }

    QTemporaryDir m_dir;
    Owner owner;
    QDScrollBar* bar = nullptr;
};

TEST(ScrollMulDiv, RoundsHalfAwayFromZeroInSixtyFourBits) {
    struct Case {
        int a, b, c, result;
    };
    // 10 * 2 / 3 = 6.67 gives 7, and -5 / 2 = -2.5 gives -3. A divisor of 0 gives 0. 2^30 * 4
    // would overflow 32 bits before the division, and a result too large for int stops at
    // INT32_MAX.
    const Case cases[] = {
        {100, 10, 100, 10},
        {10, 1, 3, 3},
        {10, 2, 3, 7},
        {-10, 2, 3, -7},
        {10, -2, -3, 7},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 9, 0, 0},
        {1 << 30, 4, 8, 1 << 29},
        {INT32_MAX, INT32_MAX, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST_F(ScrollBar, KeepsThePlatformsRangeOverQtsStorage) {
    EXPECT_EQ(bar->ScrollMin(), 0);
    EXPECT_EQ(bar->ScrollMax(), 99);
    EXPECT_EQ(bar->maximum(), 90);  // the last position a page of 10 can start at
    bar->SetScrollPos(95, true);
    EXPECT_EQ(bar->Position(), 90);
    // The range 0 to 99 holds 100 positions, so the page is cut from 500 to 100; the last start is
    // then 99 - 100 + 1 = 0, which pulls the position from 40 to 0.
    SetInfo(0, 99, 500, 40);  // a page longer than the range covers it all
    EXPECT_EQ(bar->Page(), 100);
    EXPECT_EQ(bar->Position(), 0);
    ScrollInfo pageOnly;
    pageOnly.mask = SIF_PAGE;
    pageOnly.page = 20;
    bar->SetScrollInfo(pageOnly, false);
    EXPECT_EQ(bar->GetScrollInfo().max, 99);
    EXPECT_EQ(bar->GetScrollInfo().page, 20);
    bar->SetScrollRange(10, 50, true);
    EXPECT_EQ(bar->ScrollMin(), 10);
    EXPECT_EQ(bar->ScrollMax(), 50);
    EXPECT_TRUE(bar->EnableArrows(QDScrollBar::kDisableFirst));
    EXPECT_FALSE(bar->EnableArrows(QDScrollBar::kDisableFirst));
}

TEST_F(ScrollBar, ThumbGeometry) {
    struct Case {
        const char* name;
        int length, page, pos;
        int start, size;  // size 0: no thumb
    };
    // With a page of 10 the track of 100 gives a thumb of 10 * 100 / 100 = 10, leaving 90 pixels
    // for positions 0 to 90: position 45 starts at 17 + 45 = 62. A page of 1 would give 1 pixel
    // and is raised to 8. A bar of 38 leaves 38 - 34 = 4, less than that minimum, so there is no
    // thumb.
    const Case cases[] = {
        {"a page of 10 in 100", 134, 10, 0, 17, 10},
        {"a page of 1: the minimum", 134, 1, 0, 17, 8},
        {"at the end", 134, 10, 90, 107, 10},
        {"half way", 134, 10, 45, 62, 10},
        {"no page: an arrow long", 134, 0, 0, 17, 17},
        {"a track of 4 has none", 38, 10, 0, 0, 0},
        {"shorter than two arrows", 30, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        bar->resize(17, c.length);
        SetInfo(0, 99, c.page, c.pos);
        const QRect thumb = bar->GetThumbRect();
        if (c.size == 0) {
            EXPECT_TRUE(thumb.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(thumb, QRect(0, c.start, 17, c.size)) << c.name;
        }
    }
    // A short bar splits its length between the arrows.
    bar->resize(17, 30);
    // 30 / 2 = 15: pixels 0 to 14 belong to the first arrow, 15 to 29 to the second.
    EXPECT_EQ(bar->HitTest(QPoint(5, 14)), QDScrollBar::kFirstArrow);
    EXPECT_EQ(bar->HitTest(QPoint(5, 15)), QDScrollBar::kSecondArrow);
    EXPECT_EQ(bar->HitTest(QPoint(5, 40)), QDScrollBar::kNone);
    // Disabled, or both arrows off: no thumb.
    bar->resize(17, 134);
    SetInfo(0, 99, 10, 0);
    bar->EnableArrows(QDScrollBar::kDisableFirst | QDScrollBar::kDisableSecond);
    EXPECT_TRUE(bar->GetThumbRect().isEmpty());
    EXPECT_EQ(bar->HitTest(QPoint(5, 60)), QDScrollBar::kTrackNoThumb);
    bar->EnableArrows(0);
    bar->setEnabled(false);
    EXPECT_TRUE(bar->GetThumbRect().isEmpty());
}

TEST_F(ScrollBar, HitTestsEveryPart) {
    SetInfo(0, 99, 10, 45);  // thumb 62..72
    // Neighbouring values test the borders between parts. A part includes its first pixel and not
    // its end: the thumb covers 62 to 71, and 72 is already the track after it.
    const std::pair<int, int> cases[] = {
        {0, QDScrollBar::kFirstArrow},    {16, QDScrollBar::kFirstArrow},
        {17, QDScrollBar::kTrackBefore},  {61, QDScrollBar::kTrackBefore},
        {62, QDScrollBar::kThumb},        {71, QDScrollBar::kThumb},
        {72, QDScrollBar::kTrackAfter},   {116, QDScrollBar::kTrackAfter},
        {117, QDScrollBar::kSecondArrow}, {133, QDScrollBar::kSecondArrow},
        {134, QDScrollBar::kNone},
    };
    for (const auto& [y, part] : cases) EXPECT_EQ(bar->HitTest(QPoint(8, y)), part) << y;
    EXPECT_EQ(bar->HitTest(QPoint(17, 60)), QDScrollBar::kNone);
}

TEST_F(ScrollBar, PositionFromADraggedThumb) {
    struct Case {
        int start, thumb, position;
    };
    // The reverse of the thumb geometry: a thumb of 10 has 90 pixels of travel for 90 steps, so a
    // start of 63 gives 63 - 17 = 46. Starts outside the track are held to its ends: 10 gives 0
    // and 200 gives 90.
    const Case cases[] = {
        {17, 10, 0}, {107, 10, 90}, {62, 10, 45}, {63, 10, 46},
        {10, 10, 0}, {200, 10, 90}, {17, 100, 0},  // the thumb fills the track: the lowest position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar->PosFromOffset(c.start, c.thumb), c.position) << c.start;
    }
}

TEST_F(ScrollBar, HeldArrowRepeatsAtOnceAfterTheDelayThenEveryStep) {
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Testing::Press(bar, QPoint(8, 125));
    EXPECT_EQ(owner.commands, (Commands{{SB_LINEDOWN, 0}}));
    EXPECT_EQ(owner.from, bar);
    EXPECT_EQ(bar->PressedPart(), QDScrollBar::kSecondArrow);
    EXPECT_TRUE(bar->IsTimerOn(QDScrollBar::kDelayTimer));
    EXPECT_EQ(bar->TimerInterval(QDScrollBar::kDelayTimer), 500);
    EXPECT_FALSE(bar->IsTimerOn(QDScrollBar::kRepeatTimer));
    // The timers are fired by hand, so that the test need not wait for them.
    bar->OnTimer(QDScrollBar::kRepeatTimer);  // not running yet: nothing
    EXPECT_EQ(owner.commands.size(), 1u);
    // The delay tick only swaps the timers and sends nothing: the press sent one command, and the
    // two repeat ticks below bring the count to 3.
    bar->OnTimer(QDScrollBar::kDelayTimer);
    EXPECT_FALSE(bar->IsTimerOn(QDScrollBar::kDelayTimer));
    EXPECT_TRUE(bar->IsTimerOn(QDScrollBar::kRepeatTimer));
    EXPECT_EQ(bar->TimerInterval(QDScrollBar::kRepeatTimer), 50);
    bar->OnTimer(QDScrollBar::kRepeatTimer);
    bar->OnTimer(QDScrollBar::kRepeatTimer);
    EXPECT_EQ(owner.commands.size(), 3u);
    // Off the arrow the repeats pause; the press goes on.
    Testing::MoveTo(bar, QPoint(8, 60));
    bar->OnTimer(QDScrollBar::kRepeatTimer);
    EXPECT_EQ(owner.commands.size(), 3u);
    EXPECT_EQ(bar->PressedPart(), QDScrollBar::kSecondArrow);
    Testing::MoveTo(bar, QPoint(8, 126));
    bar->OnTimer(QDScrollBar::kRepeatTimer);
    EXPECT_EQ(owner.commands,
              (Commands{{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}}));
    Testing::Release(bar, QPoint(8, 126));
    EXPECT_FALSE(bar->IsTimerOn(QDScrollBar::kRepeatTimer));
    EXPECT_EQ(bar->PressedPart(), QDScrollBar::kNone);
    EXPECT_EQ(owner.commands.size(), 4u);  // no end-scroll: nobody held the mouse before
}

TEST_F(ScrollBar, TrackPressesPageAndArrowsLine) {
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    SetInfo(0, 99, 10, 45);
    // The thumb covers 62 to 71, so 30 is the track before it, 100 the track after it and 5 the
    // first arrow. The owner does not move the bar, so this holds for each press.
    for (const auto& [y, code] :
         {std::pair{30, SB_PAGEUP}, std::pair{100, SB_PAGEDOWN}, std::pair{5, SB_LINEUP}}) {
        owner.commands.clear();
        Testing::Press(bar, QPoint(8, y));
        Testing::Release(bar, QPoint(8, y));
        EXPECT_EQ(owner.commands, (Commands{{code, 0}})) << y;
    }
}

TEST_F(ScrollBar, DraggingTheThumbTracksAndSnapsBackWhenPulledAside) {
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    SetInfo(0, 99, 10, 0);
    // The press lands 3 pixels into the thumb (20 - 17), and the drag keeps that distance: the
    // cursor at 65 puts the thumb at 65 - 3 = 62.
    Testing::Press(bar, QPoint(8, 20));
    EXPECT_EQ(owner.commands, (Commands{{SB_THUMBTRACK, 0}}));
    Testing::MoveTo(bar, QPoint(8, 65));  // 45 pixels down: half way
    EXPECT_EQ(bar->GetThumbRect(), QRect(0, 62, 17, 10));
    EXPECT_EQ(owner.commands.back(), std::make_pair(static_cast<int>(SB_THUMBTRACK), 45));
    EXPECT_EQ(bar->GetScrollInfo(SIF_TRACKPOS).trackPos, 45);
    EXPECT_EQ(bar->Position(), 0);         // the owner decides the position
    Testing::MoveTo(bar, QPoint(8, 400));  // beyond the end: held at the last place
    EXPECT_EQ(bar->GetThumbRect(), QRect(0, 107, 17, 10));
    EXPECT_EQ(owner.commands.back().second, 90);
    Testing::MoveTo(bar, QPoint(8 + 150, 65));  // 150 aside: back where the drag began
    EXPECT_EQ(bar->GetThumbRect(), QRect(0, 17, 17, 10));
    EXPECT_EQ(owner.commands.back().second, 0);
    Testing::MoveTo(bar, QPoint(8 + 149, 65));  // closer again: the drag resumes
    EXPECT_EQ(bar->GetThumbRect(), QRect(0, 62, 17, 10));
    const size_t sent = owner.commands.size();
    // Sideways movement within the limit leaves the thumb at 62, so no second command with the
    // same position is sent.
    Testing::MoveTo(bar, QPoint(8 + 140, 65));  // the same place: nothing new
    EXPECT_EQ(owner.commands.size(), sent);
    Testing::Release(bar, QPoint(148, 65));
    EXPECT_EQ(bar->PressedPart(), QDScrollBar::kNone);
    EXPECT_EQ(bar->GetThumbRect(), QRect(0, 17, 17, 10));  // until the owner moves it
}

TEST_F(ScrollBar, PaintsFromItsImages) {
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The thumb covers 17 to 46; its grip is 9 wide and centred, so it starts at x = (17 - 9) / 2
    // = 4. The point (1, 18) therefore shows the bare thumb.
    SetInfo(0, 99, 30, 0);  // a thumb of 30 with its grip
    QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(8, 8), Colour("vert.arrowup0"));
    EXPECT_EQ(shot.pixelColor(8, 125), Colour("vert.arrowdown0"));
    EXPECT_EQ(shot.pixelColor(1, 18), Colour("vert.thumb0"));
    EXPECT_EQ(shot.pixelColor(4, 32), Colour("vert.item0"));  // grip centred: 17 + (30 - 8) / 2
    EXPECT_EQ(shot.pixelColor(8, 80), Colour("vert.back0"));
    // Hovered and pressed parts take their images.
    Testing::MoveTo(bar, QPoint(9, 60));  // the cursor may stand at (8, 8) from before
    Testing::MoveTo(bar, QPoint(8, 8));
    EXPECT_EQ(bar->HoveredPart(), QDScrollBar::kFirstArrow);
    EXPECT_EQ(Shot().pixelColor(8, 8), Colour("vert.arrowup1"));
    Testing::Press(bar, QPoint(8, 80));
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(8, 80), Colour("vert.back1"));
    EXPECT_EQ(shot.pixelColor(8, 8), Colour("vert.arrowup0"));
    Testing::Release(bar, QPoint(8, 80));
    // Disabled: the track and the arrows' backgrounds only.
    bar->setEnabled(false);
    shot = Shot();
    for (int y : {8, 20, 32, 80, 125}) EXPECT_EQ(shot.pixelColor(8, y), Colour("vert.back0")) << y;
    if (HasFailure()) UiTest::SaveShot(shot, "scrollbar");
}

TEST_F(ScrollBar, LeavingEndsTheHover) {
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Testing::MoveTo(bar, QPoint(9, 60));
    Testing::MoveTo(bar, QPoint(8, 125));
    EXPECT_EQ(bar->HoveredPart(), QDScrollBar::kSecondArrow);
    // The timer goes with the hovered part: on here, off again once the mouse has left.
    EXPECT_TRUE(bar->IsTimerOn(QDScrollBar::kHoverTimer));
    Testing::LeaveAll();
    EXPECT_EQ(bar->HoveredPart(), QDScrollBar::kNone);
    EXPECT_FALSE(bar->IsTimerOn(QDScrollBar::kHoverTimer));
}

}  // namespace
