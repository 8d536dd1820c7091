/*
 * Checks a strip of text that runs from right to left, one pixel per tick, and starts again at the
 * right edge once it has gone past the left. Most tests call Tick themselves, so positions are
 * exact; the visibility test uses the strip's own timer and waits. A text set with a count takes
 * over for that many passes, either after the current pass or at once, and then the default text
 * returns.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <functional>

#include "skin/Displayed.h"
#include "skin/tests/Host.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"

namespace {

class DisplayedTest : public ::testing::Test {
  protected:
    // The strip is shown at 500 pixels wide before the colours are set, and the tests count on the
    // text then standing at x 500.
    void SetUp() override {
        strip.SetTextFont(GetFont("宋体,13,0"));
        strip.SetDefaultText("default");
        strip.resize(500, 20);
        host.Show(&strip);  // delivers the size
        strip.SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(&strip); }
    // Ticks until the current pass ends and another text (or pass) starts; the ticks taken.
    int RunPass() {
        // From x it takes x plus the text's width ticks to reach minus that width, where the text
        // is just out of sight; one more tick starts the next pass at the right edge.
        const int ticks = strip.X() + strip.TextWidth() + 1;
        for (int i = 0; i < ticks; ++i) strip.Tick();
        return ticks;
    }

    // Declared before the strip so that it is destroyed after it, as a Qt parent going first would
    // delete its children itself.
    SkinTest::Host host;
    CDisplayed strip;
};

TEST_F(DisplayedTest, TheDefaultRunsEndlesslyFromTheRightEdge) {
    EXPECT_EQ(strip.CurrentText(), "default");
    EXPECT_EQ(strip.X(), 500);
    strip.Tick();
    EXPECT_EQ(strip.X(), 499);
    RunPass();
    EXPECT_EQ(strip.X(), 500);
    EXPECT_EQ(strip.CurrentText(), "default");
    EXPECT_EQ(strip.RepeatCount(), 0);
}

TEST_F(DisplayedTest, PassCountsThenTheDefaultReturns) {
    struct Case {
        int count;
        int passes;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.count);
        strip.SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
        // Puts the default's pass under way, so that the news has something to wait for.
        strip.Tick();
        strip.SetText("news", c.count, false);
        EXPECT_EQ(strip.CurrentText(), "default");  // waits for the default's pass
        RunPass();
        int passes = 0;
        // The limit of 10 keeps a text that never gives way from looping for ever.
        while (strip.CurrentText() == "news" && passes < 10) {
            EXPECT_EQ(strip.X(), 500);
            RunPass();
            ++passes;
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(strip.CurrentText(), "default");
        EXPECT_EQ(strip.RepeatCount(), 0);
    }
}

TEST_F(DisplayedTest, RedrawCutsThePassAndTheMouseFreezesIt) {
    // Moves the text to x 460, so the return to 500 shows that the running pass was cut.
    for (int i = 0; i < 40; ++i) strip.Tick();
    strip.SetText("now", 2, true);
    EXPECT_EQ(strip.CurrentText(), "now");
    EXPECT_EQ(strip.X(), 500);
    // With the mouse over the strip a tick changes nothing; after it leaves, the text goes on from
    // the same place.
    Testing::MoveTo(&strip, {10, 5});
    EXPECT_TRUE(strip.IsPaused());
    strip.Tick();
    EXPECT_EQ(strip.X(), 500);
    Testing::LeaveAll();
    strip.Tick();
    EXPECT_EQ(strip.X(), 499);
}

TEST_F(DisplayedTest, TwoLinesMakeOneBlockCentredInTheStrip) {
    strip.resize(500, 60);
    strip.SetText("ab\nlonger line", 0, true);
    const QFontMetrics metrics(*GetFont("宋体,13,0"));
    EXPECT_EQ(strip.TextWidth(), metrics.horizontalAdvance("longer line"));
    EXPECT_EQ(strip.TextHeight(), 2 * metrics.height());
    for (int i = 0; i < 500; ++i) strip.Tick();  // x 0: the block at the left edge
    const QImage image = Testing::ScreenImage(&strip);
    const int top = (60 - strip.TextHeight()) / 2;
    int firstInk = -1;
    int lastInk = -1;
    // Finds the first and last rows with bright pixels. They must lie within the centred block and
    // be more than one line height apart, which a single line could not give.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (image.pixelColor(x, y).lightness() > 128) {
                if (firstInk < 0) firstInk = y;
                lastInk = y;
            }
        }
    }
    EXPECT_GE(firstInk, top);
    EXPECT_LT(lastInk, top + strip.TextHeight());
    EXPECT_GT(lastInk - firstInk, metrics.height());  // ink on both lines
}

// The position keeps its share of the width: 250 of 500 becomes 500 of 1000.
TEST_F(DisplayedTest, ResizingScalesTheTextPosition) {
    for (int i = 0; i < 250; ++i) strip.Tick();
    ASSERT_EQ(strip.X(), 250);
    strip.resize(1000, 20);
    EXPECT_EQ(strip.X(), 500);

    SkinTest::Host freshHost;
    CDisplayed fresh;  // no width known yet: x is kept
    fresh.SetDefaultText("x");
    // A width of 0 gives nothing to scale by, so the later change to 300 must leave x alone.
    fresh.resize(0, 20);
    freshHost.Show(&fresh);
    fresh.SetColors(0, 0);
    for (int i = 0; i < 3; ++i) fresh.Tick();
    const int x = fresh.X();
    fresh.resize(300, 20);
    EXPECT_EQ(fresh.X(), x);
}

// The owner's timer runs only while the strip can be seen: not while its window is minimised or
// hidden, nor while the strip is hidden or of no size; the text then waits where it stands and
// goes on from there.
TEST_F(DisplayedTest, TheTextStandsStillWhileTheStripCannotBeSeen) {
    strip.StartTimer(5);
    EXPECT_TRUE(strip.IsMoving());
    // Waits until the text has left the right edge, so that a restart there could be told from a
    // text that stood still.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.X() < 490; }, 5000));
    // Takes the strip out of sight and back. The position must be the same on return and then move
    // on from there; the lower bound of 200 pixels rules out a jump that makes up for the time
    // away.
    const auto standsStill = [&](const char* what, const std::function<void()>& away,
                                 const std::function<void()>& back) {
        SCOPED_TRACE(what);
        away();
        EXPECT_FALSE(strip.IsMoving());
        const int x = strip.X();
        back();
        EXPECT_TRUE(strip.IsMoving());
        EXPECT_EQ(strip.X(), x);
        ASSERT_TRUE(QTest::qWaitFor([&] { return strip.X() < x; }, 5000));
        EXPECT_GT(strip.X(), x - 200);
    };
    standsStill(
        "window minimised", [&] { host.showMinimized(); },
        [&] {
            host.showNormal();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        });
    standsStill(
        "window hidden", [&] { host.hide(); },
        [&] {
            host.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        });
    standsStill(
        "strip hidden", [&] { strip.hide(); }, [&] { strip.show(); });
    standsStill(
        "no width", [&] { strip.resize(0, 20); }, [&] { strip.resize(500, 20); });
    // An interval of 0 stops the timer, and hiding and showing the window must not start it again.
    strip.StartTimer(0);
    EXPECT_FALSE(strip.IsMoving());
    host.hide();
    host.show();
    EXPECT_FALSE(strip.IsMoving());
}

// The text must start from the width already set, 525, although no resize event has come yet. When
// the event does arrive with the show, it must not scale or move the text a second time.
TEST(DisplayedPlacedHidden, StartsAtTheRightEdgeBeforeItsSizeArrives) {
    // Placed and given its text inside a hidden window: the size event comes only at the show.
    QWidget window;
    CDisplayed strip(&window);
    strip.SetDefaultText("notice");
    strip.setGeometry(10, 10, 525, 13);
    strip.show();
    strip.SetColors(0, RGB(255, 255, 255));
    EXPECT_EQ(strip.X(), 525);
    window.resize(545, 33);
    SkinTest::ShowInsideScreen(&window);
    EXPECT_EQ(strip.X(), 525);
    strip.Tick();
    EXPECT_EQ(strip.X(), 524);
}

}  // namespace
