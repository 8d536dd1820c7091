/*
 * Checks a skinned scroll bar from its arithmetic up to its behaviour on screen. The first tests
 * call the number functions and the SkinSBState operations directly, with a recording host in
 * place of a window. The fixture then attaches the bar to a shown chat view, and its tests send
 * mouse input and call the timer handler by hand, reading the result from the notification codes,
 * the thumb rectangle and screen pixels. The last test runs the Hook_ functions on a text widget
 * that was not attached, where its ordinary Qt bar answers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTextBrowser>
#include <memory>
#include <vector>

#include "skin/RichEditCtrlEx.h"
#include "skin/SkinAssets.h"
#include "skin/SkinSBState.h"
#include "skin/SkinScrollBar.h"
#include "skin/tests/Host.h"
#include "testing/WindowSystem.h"

namespace {

TEST(SkinSB, MulDivRoundsAndRefusesZero) {
    // Halves round away from zero: 1 * 1 / 2 gives 1 and -1 * 1 / 2 gives -1. A divisor of 0 gives
    // -1, the same value as that valid result, so a caller cannot tell the two apart. The last row
    // needs a product wider than 32 bits before the division.
    const std::tuple<int64_t, int64_t, int64_t, int> cases[] = {
        {10, 200, 100, 20}, {45, 180, 90, 90}, {1, 1, 2, 1},
        {-1, 1, 2, -1},     {7, 3, 0, -1},     {2147483647LL, 2, 2, 2147483647},
    };
    for (const auto& [a, b, c, result] : cases) EXPECT_EQ(MulDiv(a, b, c), result) << a << b << c;
}

// The mask starts with every field on; a test that wants a partial update narrows fMask
// afterwards, and the fields left out of the mask may then hold anything.
SCROLLINFO Info(int min, int max, UINT page, int pos) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = min;
    info.nMax = max;
    info.nPage = page;
    info.nPos = pos;
    return info;
}

TEST(SkinSB, ThumbGeometry) {
    struct Case {
        SCROLLINFO info;
        int track;
        bool present;
        int length;
        int offset;
    };
    // Length is track * page / units, and offset is pos * (track - length) / (units - page). First
    // row: 200 * 10 / 100 = 20, then 45 * 180 / 90 = 90. In the fourth the length 2 is raised to
    // 10, so the travel is 190 and the offset 50 * 190 / 99, rounded to 96. The minimum length
    // holds even on a track of 0 pixels.
    const Case cases[] = {
        {Info(0, 99, 10, 45), 200, true, 20, 90},  // 100 lines in a view of 10
        {Info(0, 99, 10, 0), 200, true, 20, 0},
        {Info(0, 99, 10, 90), 200, true, 20, 180},
        {Info(0, 99, 1, 50), 200, true, 10, 96},  // at least 10 pixels
        {Info(0, 9, 10, 0), 100, true, 100, 0},   // page = range + 1: nothing to divide by
        {Info(0, 99, 10, 50), 10, true, 10, 0},   // a 10-pixel track
        {Info(0, 99, 10, 50), 0, true, 10, 0},
        {Info(0, 99, 0, 50), 200, false, 0, 0},                 // no page
        {Info(5, 5, 10, 5), 200, false, 0, 0},                  // no range
        {Info(INT32_MIN, INT32_MAX, 1, 0), 200, true, 10, 95},  // the widest range, in 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info.nMin << ".." << c.info.nMax << " page "
                                        << c.info.nPage << " pos " << c.info.nPos);
        const SkinSBThumb thumb = SkinSB_Thumb(c.info, c.track);
        EXPECT_EQ(thumb.present, c.present);
        EXPECT_EQ(thumb.length, c.length);
        EXPECT_EQ(thumb.offset, c.offset);
    }
    // The inverse of the offset formula: 90 pixels of a travel of 180, times 90 scrollable
    // positions, gives 45. A drag past the end stops at the last page, 99 - 10 + 1 = 90.
    EXPECT_EQ(SkinSB_DragPosition(Info(0, 99, 10, 0), 90, 180), 45);
    EXPECT_EQ(SkinSB_DragPosition(Info(0, 99, 10, 0), 500, 180), 90);
    EXPECT_EQ(SkinSB_DragPosition(Info(0, 9, 10, 0), 5, 0), 0);  // no room for the thumb
}

// Counts frame recalculations apart from bar redraws, so a test can tell a bar that appeared or
// went from one that was merely repainted. The state is given its address, so each test declares
// the host before the state and it outlives it.
struct RecordingHost : ISkinSBHost {
    bool visible = true;
    int frames = 0;
    std::vector<int> redraws;
    bool IsWindowVisible() const override { return visible; }
    void RecalcFrame() override { ++frames; }
    void RedrawBar(int bar) override { redraws.push_back(bar); }
};

TEST(SkinSB, SetScrollInfoShowsClampsAndKeepsABarWithDisableNoScroll) {
    RecordingHost host;
    SkinSBState state;
    state.host = &host;

    SCROLLINFO in = Info(0, 99, 10, 0);
    in.fMask = SIF_PAGE;  // no range and no bar yet: ignored
    EXPECT_EQ(SkinSB_SetScrollInfo(state, SB_VERT, in, true), 0);
    EXPECT_FALSE(state.HasBar(SB_VERT));

    // Range and page together create the bar. The single frame recalculation counted below also
    // shows that the ignored call before it caused none.
    in.fMask = SIF_RANGE | SIF_PAGE;
    EXPECT_EQ(SkinSB_SetScrollInfo(state, SB_VERT, in, true), 0);
    EXPECT_TRUE(state.HasBar(SB_VERT));
    EXPECT_EQ(host.frames, 1);

    in.fMask = SIF_POS;
    in.nPos = 95;  // beyond the last page
    // The return value is the position after clamping: the last page starts at 99 - 10 + 1 = 90.
    // The redraw list then holds this one entry, so showing the bar had gone through the frame and
    // not through RedrawBar.
    EXPECT_EQ(SkinSB_SetScrollInfo(state, SB_VERT, in, true), 90);
    EXPECT_EQ(host.redraws, std::vector<int>{SB_VERT});

    in.fMask = SIF_RANGE;
    in.nMin = 10;
    in.nMax = 5;  // max is raised to min: no range, no bar
    SkinSB_SetScrollInfo(state, SB_VERT, in, true);
    EXPECT_EQ(state.vert.nMax, 10);
    EXPECT_FALSE(state.HasBar(SB_VERT));
    // The old position 90 is pulled into the new range 10..10, although the mask named the range
    // alone.
    EXPECT_EQ(state.vert.nPos, 10);

    // A page longer than the range: the bar goes, unless SIF_DISABLENOSCROLL keeps it.
    SkinSB_SetScrollInfo(state, SB_VERT, Info(0, 99, 10, 0), false);
    ASSERT_TRUE(state.HasBar(SB_VERT));
    SCROLLINFO longPage = Info(0, 10, 11, 0);
    longPage.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    SkinSB_SetScrollInfo(state, SB_VERT, longPage, true);
    EXPECT_TRUE(state.HasBar(SB_VERT));
    // Eleven units fit a page of 11, so nothing can scroll and both arrows go dead while the bar
    // stays. The flags are kept per bar: the horizontal ones are untouched.
    EXPECT_EQ(state.ArrowFlags(SB_VERT), int{ESB_DISABLE_BOTH});
    EXPECT_EQ(state.ArrowFlags(SB_HORZ), 0);
    EXPECT_EQ(state.vert.nPage, 11u);
    // A page of 5 in 11 units can scroll again, and the same flag now switches the arrows back on.
    SCROLLINFO shortPage = Info(0, 10, 5, 0);
    shortPage.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    SkinSB_SetScrollInfo(state, SB_VERT, shortPage, true);
    EXPECT_EQ(state.ArrowFlags(SB_VERT), 0);
    longPage.fMask = SIF_PAGE;  // without the flag the bar goes
    SkinSB_SetScrollInfo(state, SB_VERT, longPage, true);
    EXPECT_FALSE(state.HasBar(SB_VERT));

    // The range fields of this struct still hold 10 and 5 from above; the mask keeps them out. The
    // page is cut to the number of units, 99 - 0 + 1 = 100.
    in.fMask = SIF_PAGE;
    in.nPage = 500;  // limited to the range
    SkinSB_SetScrollInfo(state, SB_HORZ, Info(0, 99, 10, 0), false);
    SkinSB_SetScrollInfo(state, SB_HORZ, in, false);
    EXPECT_EQ(state.horz.nPage, 100u);
    // SB_CTL names neither bar of the state, so the call gives 0 and not the position 5 it was
    // passed.
    EXPECT_EQ(SkinSB_SetScrollInfo(state, SB_CTL, Info(0, 99, 10, 5), true), 0);
}

TEST(SkinSB, TheOtherOperations) {
    RecordingHost host;
    SkinSBState state;
    state.host = &host;
    SkinSB_SetScrollInfo(state, SB_VERT, Info(0, 99, 10, 0), false);

    SCROLLINFO out;
    // An empty mask asks for nothing and counts as a failure.
    out.fMask = 0;
    EXPECT_FALSE(SkinSB_GetScrollInfo(state, SB_VERT, out));
    out.fMask = SIF_RANGE | SIF_PAGE;
    EXPECT_TRUE(SkinSB_GetScrollInfo(state, SB_VERT, out));
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 10u);

    // Returns the previous position, unlike SkinSB_SetScrollInfo, which returns the new one. The
    // value is stored as given, where SkinSB_SetScrollInfo would have cut it to 90.
    EXPECT_EQ(SkinSB_SetScrollPos(state, SB_VERT, 500, false), 0);  // not clamped
    EXPECT_EQ(SkinSB_GetScrollPos(state, SB_VERT), 500);
    int min = -1;
    int max = -1;
    // Both pointers are required: one null makes the call fail.
    EXPECT_FALSE(SkinSB_GetScrollRange(state, SB_VERT, nullptr, &max));
    EXPECT_TRUE(SkinSB_GetScrollRange(state, SB_VERT, &min, &max));
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(0, 99));

    // Creating the bar in the setup has already moved the counter, so the removal is measured
    // against this value.
    const int frames = host.frames;
    EXPECT_TRUE(SkinSB_SetScrollRange(state, SB_VERT, 0, 0, false));  // 0..0 removes the bar
    EXPECT_FALSE(state.HasBar(SB_VERT));
    EXPECT_EQ(host.frames, frames + 1);
    EXPECT_TRUE(SkinSB_ShowScrollBar(state, SB_BOTH, true));
    EXPECT_EQ(state.style, WS_HSCROLL | WS_VSCROLL);
    EXPECT_FALSE(SkinSB_ShowScrollBar(state, SB_CTL, true));

    // Two bits per bar, the horizontal pair low and the vertical pair high. Disabling adds up:
    // vertical gets LTUP and then RTDN, 0b11, and horizontal just RTDN, 0b10, which together make
    // 0b1110. A call that changes no bit returns false, as the repeated RTDN shows.
    EXPECT_TRUE(SkinSB_EnableScrollBar(state, SB_VERT, ESB_DISABLE_LTUP));
    EXPECT_TRUE(SkinSB_EnableScrollBar(state, SB_BOTH, ESB_DISABLE_RTDN));
    EXPECT_EQ(state.arrowFlags, 0b1110);
    EXPECT_FALSE(SkinSB_EnableScrollBar(state, SB_VERT, ESB_DISABLE_RTDN));
    EXPECT_TRUE(SkinSB_EnableScrollBar(state, SB_BOTH, ESB_ENABLE_BOTH));
    EXPECT_EQ(state.arrowFlags, 0);
}

// scroll.bmp of the tests: the cell at (x, y) has red 10 + x / 14 * 15 and green 50 + y / 14 *
// 80, so every cell can be told from every other.
QColor SkinCell(int x, int y) { return QColor(10 + x / 14 * 15, 50 + y / 14 * 80, 100); }

// The skin is declared before the host and so destroyed after it: the bar is attached with a bare
// pointer to the image, which has to stay valid as long as the bar may paint.
class AttachedViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // 15 columns and 3 rows of 14-pixel cells. The largest red is 10 + 14 * 15 = 220 and the
        // largest green 50 + 2 * 80 = 210, so no colour overflows and two cells never share one.
        QImage bmp(210, 42, QImage::Format_RGB32);
        for (int y = 0; y < 42; ++y) {
            for (int x = 0; x < 210; ++x) bmp.setPixelColor(x, y, SkinCell(x, y));
        }
        ASSERT_TRUE(bmp.save(dir.filePath("scroll.bmp"), "BMP"));
        skin = SkinLoadImage(dir.filePath("scroll.bmp").toStdString());
        ASSERT_NE(skin, nullptr);
        host.resize(320, 240);
        // The chat view, the first user of the bars.
        view = new CRichEditCtrlEx();
        view->CreateControl(&host, 1, ES_READONLY);
        view->setGeometry(0, 0, 300, 214);
        // Far more lines than 214 pixels can show, so the vertical bar has a range to scroll.
        for (int i = 0; i < 200; ++i) view->AppendText("line " + std::to_string(i), 0);
        SkinTest::ShowInsideScreen(&host);
        ASSERT_TRUE(AttachSkinScrollBar(view, skin.get()));
        QCoreApplication::processEvents();
        view->verticalScrollBar()->setValue(0);  // the chat view follows its last line
        // Installed last, so the scrolling done by the setup itself leaves no entry in codes.
        SetSkinScrollListener(view, [this](int bar, int code, int pos) {
            codes.push_back({bar, code, pos});
        });
    }
    void TearDown() override {
        // Taken before the hide, while the window is still on the screen.
        Testing::SaveScreenIfFailed(&host);
        host.hide();
    }
    // Looks the bar up on each call, and gives null when the view's vertical bar is not a skinned
    // one.
    CSkinScrollBar* Bar() const { return dynamic_cast<CSkinScrollBar*>(view->verticalScrollBar()); }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const auto& c : codes) out.push_back(c[1]);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<QImage> skin;
    QWidget host;
    CRichEditCtrlEx* view = nullptr;
    std::vector<std::array<int, 3>> codes;
};

TEST_F(AttachedViewTest, TheStateFollowsTheTextAndTheThumbScrollsIt) {
    CSkinScrollBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), 14);
    SkinSBState* state = FindSkinScrollBar(view);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->richEdit);
    EXPECT_TRUE(state->HasBar(SB_VERT));
    // Qt's maximum is the last position, while nMax is the last unit. With a page of 10, a Qt
    // maximum of 90 matches an nMax of 90 + 10 - 1 = 99.
    EXPECT_EQ(state->vert.nMax, bar->maximum() + bar->pageStep() - 1);
    EXPECT_EQ(state->vert.nPage, static_cast<UINT>(bar->pageStep()));

    const QRect top = bar->ThumbRect();
    bar->setValue(bar->maximum() / 2);  // the text scrolls, as by the keyboard
    EXPECT_EQ(state->vert.nPos, bar->maximum() / 2);
    EXPECT_GT(bar->ThumbRect().top(), top.top());

    bar->setValue(0);
    const QPoint grip = bar->ThumbRect().center();
    Testing::Press(bar, grip);
    Testing::MoveTo(bar, grip + QPoint(0, 40));
    Testing::MoveTo(bar, grip + QPoint(0, 80));
    // Read before the release, to show further down that letting go at the same point reports this
    // same position again.
    const int dragged = view->verticalScrollBar()->value();
    EXPECT_GT(dragged, 0);
    Testing::Release(bar, grip + QPoint(0, 80));
    // A text view hears SB_THUMBPOSITION on every move, then once more and the end.
    EXPECT_EQ(Codes(), (std::vector<int>{SB_THUMBPOSITION, SB_THUMBPOSITION, SB_THUMBPOSITION,
                                         SB_ENDSCROLL}));
    EXPECT_EQ(codes[2][2], dragged);

    // Detaching puts a plain bar back at the same position. The checks from here on ask the view
    // for its bar again and leave the old pointer alone. A second detach, a second attach and a
    // null view are each refused.
    ASSERT_TRUE(DetachSkinScrollBar(view));
    EXPECT_EQ(FindSkinScrollBar(view), nullptr);
    EXPECT_EQ(dynamic_cast<CSkinScrollBar*>(view->verticalScrollBar()), nullptr);
    EXPECT_EQ(view->verticalScrollBar()->value(), dragged);
    EXPECT_FALSE(DetachSkinScrollBar(view));
    EXPECT_TRUE(AttachSkinScrollBar(view, skin.get()));
    EXPECT_FALSE(AttachSkinScrollBar(view, skin.get()));
    EXPECT_FALSE(AttachSkinScrollBar(nullptr, skin.get()));
}

TEST_F(AttachedViewTest, AHeldArrowRepeatsAfterTheDelayAndPausesOffIt) {
    CSkinScrollBar* bar = Bar();
    // The centre of the 14-pixel arrow at the lower end.
    const QPoint down(7, bar->height() - 7);
    Testing::Press(bar, down);
    EXPECT_EQ(Codes(), std::vector<int>{SB_LINEDOWN});
    EXPECT_TRUE(bar->IsTimerRunning(CSkinScrollBar::kDelayTimer));
    bar->OnTimer(CSkinScrollBar::kDelayTimer);  // 400 ms: the repeat starts, nothing yet
    EXPECT_EQ(Codes().size(), 1u);
    EXPECT_TRUE(bar->IsTimerRunning(CSkinScrollBar::kRepeatTimer));
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    EXPECT_EQ(Codes().size(), 2u);
    // Direct: the held moves come without the event loop that the window system's delivery
    // runs, in which the bar's own 50 ms repeat, out of the test's reach, would step too.
    auto heldMove = [bar](QPoint at) {
        // As in a real Qt move, no button caused the event, and the held left button stands in the
        // button state.
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    };
    heldMove(QPoint(7, 60));  // off the arrow
    // The repeat timer keeps running off the arrow, but its step is skipped; back on the arrow the
    // next tick scrolls again, without a new delay.
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    EXPECT_EQ(Codes().size(), 2u);
    heldMove(down);
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    EXPECT_EQ(Codes().size(), 3u);
    Testing::Release(bar, down);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_FALSE(bar->IsTimerRunning(CSkinScrollBar::kRepeatTimer));
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
}

TEST_F(AttachedViewTest, HoldingTheTrackPagesUntilTheThumbPassesTheCursor) {
    CSkinScrollBar* bar = Bar();
    const QPoint below(7, bar->height() / 2);
    Testing::Press(bar, below);
    bar->OnTimer(CSkinScrollBar::kDelayTimer);
    // Bounded, so a repeat that fails to stop ends in the check below and not in an endless loop.
    for (int i = 0; i < 50 && bar->IsTimerRunning(CSkinScrollBar::kRepeatTimer); ++i) {
        bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    }
    EXPECT_FALSE(bar->IsTimerRunning(CSkinScrollBar::kRepeatTimer));
    EXPECT_GE(Codes().size(), 2u);
    // Read before the release, so a closing SB_ENDSCROLL cannot be among the codes.
    for (int code : Codes()) EXPECT_EQ(code, SB_PAGEDOWN);
    EXPECT_LE(bar->ThumbRect().top(), below.y());  // the thumb reached the cursor
    Testing::Release(bar, below);
}

TEST_F(AttachedViewTest, DrawsFromTheSkinAndShowsDisabledArrowsWithoutAThumb) {
    CSkinScrollBar* bar = Bar();
    // Grabs the screen afresh on each call, so every check sees the bar as it is then painted.
    auto pixel = [&](QPoint p) { return Testing::ScreenImage(bar).pixelColor(p); };
    EXPECT_EQ(pixel({7, 7}), SkinCell(0, 0));                   // up arrow, normal
    EXPECT_EQ(pixel({7, bar->height() - 7}), SkinCell(56, 0));  // down arrow
    // Kept from before the arrows are disabled: the last check looks at the same spot, where the
    // track has to show once the thumb is gone.
    const QRect thumb = bar->ThumbRect();
    EXPECT_EQ(pixel({7, thumb.top() + 1}), SkinCell(112, 0));     // thumb cap
    EXPECT_EQ(pixel({7, thumb.bottom() + 3}), SkinCell(196, 0));  // track
    Testing::MoveTo(bar, {7, 7});
    EXPECT_EQ(pixel({7, 7}), SkinCell(14, 0));  // hot
    // The pointer still rests on the up arrow, so the next check also shows that disabled wins
    // over hot.
    Hook_EnableScrollBar(view, SB_VERT, ESB_DISABLE_BOTH);
    EXPECT_EQ(pixel({7, 7}), SkinCell(42, 0));                 // disabled
    EXPECT_EQ(pixel({7, thumb.top() + 1}), SkinCell(196, 0));  // no thumb
}

TEST_F(AttachedViewTest, RightToLeftPutsTheBarOnTheLeft) {
    // With wrapping on, the long line below would be broken to the view's width and need no
    // horizontal bar.
    view->setLineWrapMode(QTextEdit::NoWrap);
    view->append(QString(400, 'w'));  // a horizontal bar too, and so the size box
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible());
    // The bars sit in containers of the area: compare in the area's coordinates.
    auto barX = [&] { return Bar()->mapTo(view, QPoint(0, 0)).x(); };
    EXPECT_GT(barX(), view->viewport()->x());
    view->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FindSkinScrollBar(view)->leftScrollBar);
    EXPECT_LT(barX(), view->viewport()->x());
    // Qt shows the corner widget while both bars are visible, hence the check of the horizontal
    // bar above. Its cell is column 1, row 2: red 25, green 210.
    QWidget* box = view->cornerWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Testing::ScreenImage(box).pixelColor(3, 3), SkinCell(14, 28));
}

TEST(SkinSBHooks, AnAreaNotAttachedIsServedByItsOwnBar) {
    QTextBrowser plain;
    plain.resize(200, 200);
    SCROLLINFO in = Info(0, 99, 10, 45);
    // The Win32 numbers are translated for the Qt bar: the maximum becomes 99 - 10 + 1 = 90, and
    // reading back adds the page again to give 99.
    EXPECT_EQ(Hook_SetScrollInfo(&plain, SB_VERT, &in, true), 45);
    EXPECT_EQ(plain.verticalScrollBar()->maximum(), 90);
    EXPECT_EQ(plain.verticalScrollBar()->pageStep(), 10);
    SCROLLINFO out;
    out.fMask = SIF_RANGE | SIF_POS;
    EXPECT_TRUE(Hook_GetScrollInfo(&plain, SB_VERT, &out));
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPos, 45);
    // Gives the old position, as SkinSB_SetScrollPos does.
    EXPECT_EQ(Hook_SetScrollPos(&plain, SB_VERT, 20, true), 45);
    EXPECT_EQ(Hook_GetScrollPos(&plain, SB_VERT), 20);
    // A plain Qt bar has no separate arrow state, so disabling both arrows disables the whole bar.
    EXPECT_TRUE(Hook_EnableScrollBar(&plain, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_FALSE(plain.verticalScrollBar()->isEnabled());
    EXPECT_EQ(FindSkinScrollBar(&plain), nullptr);
}

}  // namespace
