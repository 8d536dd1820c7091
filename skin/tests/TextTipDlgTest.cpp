// The text tip: measuring, placement inside the anchor, showing without the focus, the fade,
// and the colours of the default skin.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <memory>
#include <string>

#include "skin/TextTipDlg.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

constexpr COLORREF kBorder = RGB(0, 0, 120);
constexpr COLORREF kFill = RGB(255, 255, 200);
constexpr COLORREF kText = RGB(160, 0, 0);
// Opacity of a tip that has fully faded in, about 0.88.
constexpr double kAlpha = 225.0 / 255.0;

// Expected sizes are measured with the same font the tip uses, so the tests hold whatever font the
// machine substitutes.
int Width(const char* text) {
    return QFontMetrics(*GetFont("宋体,12,0")).horizontalAdvance(QString::fromUtf8(text));
}
int LineHeight() { return QFontMetrics(*GetFont("宋体,12,0")).height(); }

TEST(TextTip, MeasuresTheWidestLineByTheSumOfTheLines) {
    const QFont* font = GetFont("宋体,12,0");
    struct Case {
        const char* text;
        int width;
        int lines;
    };
    // Empty text has no lines at all, yet an empty line between two others counts: "x\n\ny" is
    // three lines high.
    const Case cases[] = {
        {"", 0, 0},
        {"关闭", Width("关闭"), 1},
        {"a\n一行更长的文字", Width("一行更长的文字"), 2},
        {"一行更长的文字\na", Width("一行更长的文字"), 2},
        {"x\n\ny", Width("x"), 3},
    };
    // If the long line were not wider than "a" in the font at hand, the two cases that swap them
    // could not show that the widest line wins.
    ASSERT_GT(Width("一行更长的文字"), Width("a"));
    for (const Case& c : cases) {
        EXPECT_EQ(MeasureTipText(c.text, font), QSize(c.width, c.lines * LineHeight())) << c.text;
    }
}

TEST(TextTip, IsPlacedUnderThePointAndKeptInsideTheAnchor) {
    const Rect anchor{100, 100, 500, 400};
    struct Case {
        int x, y;
        QSize text;
        QPoint at;
    };
    // The point is relative to the anchor's top left corner, the result is not. The tip is the
    // text plus 10 each way, so 40 by 14 gives 50 by 24. For the point 200, 50 the left edge is
    // 100 + 200 - 25 = 275, which centres the tip, and the top is 100 + 50 + 20 = 170.
    const Case cases[] = {
        {200, 50, {40, 14}, {100 + 200 - 25, 100 + 50 + 20}},
        {200, 50, {41, 14}, {100 + 200 - 25, 170}},  // (41 + 10) / 2 rounds down
        // Past the right edge: the tip's right edge lands at x + 10 from the anchor's left.
        {390, 50, {40, 14}, {100 + 390 - 40, 170}},
        // Past the bottom: the tip's bottom edge lands at y - 10.
        {200, 380, {40, 14}, {275, 100 + 380 - 14 - 20}},
        {390, 380, {40, 14}, {450, 446}},
        {375, 256, {40, 14}, {100 + 375 - 25, 100 + 256 + 20}},  // just fits: 500 and 400
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextTipPosition(anchor, c.x, c.y, c.text), c.at) << c.x << "," << c.y;
    }
    const QPoint right = TextTipPosition(anchor, 390, 50, {40, 14});
    EXPECT_EQ(right.x() + 40 + 10, anchor.left + 390 + 10);
    const QPoint low = TextTipPosition(anchor, 200, 380, {40, 14});
    EXPECT_EQ(low.y() + 14 + 10, anchor.top + 380 - 10);
}

class TextTipDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        anchor.resize(400, 300);
        anchor.move(100, 100);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
        tip = std::make_unique<CTextTipDlg>();
        tip->InitTextTip(kBorder, kFill, kText);
        // ShowTextTip reaches the tip through this global, so it must be set before a test calls
        // it.
        g_TextTipDlg = tip.get();
    }
    void TearDown() override { Testing::SaveScreenIfFailed(tip.get()); }

    QWidget anchor;
    std::unique_ptr<CTextTipDlg> tip;
};

TEST_F(TextTipDlgTest, ShowsTheTextNearThePointWithoutTakingTheFocus) {
    // With no fade the tip is at its final look at once, so the screenshot can be compared with
    // exact colours.
    tip->SetFadeMs(0);
    anchor.activateWindow();
    // The anchor has to be active beforehand, or finding it active after the tip appears would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anchor));
    ShowTextTip("关闭", &anchor, 20, 30);
    const QSize text = MeasureTipText("关闭", GetFont("宋体,12,0"));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->size(), text + QSize(10, 10));
    const QPoint origin = anchor.mapToGlobal(QPoint(0, 0));
    const Rect screen{origin.x(), origin.y(), origin.x() + 400, origin.y() + 300};
    EXPECT_EQ(tip->pos(), TextTipPosition(screen, 20, 30, text));
    // The text sits 5 pixels in from each side, which accounts for the 10 added to the window
    // size.
    EXPECT_EQ(tip->Item().rect, (Rect{5, 5, text.width() + 5, text.height() + 5}));
    EXPECT_TRUE(anchor.isActiveWindow());
    EXPECT_TRUE(tip->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(tip->windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    const QImage shot = Testing::ScreenImage(tip.get());
    // Column 0 is the border and column 3 lies between it and the text, which starts at 5, so it
    // shows plain fill.
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(3, shot.height() / 2), ToQColor(kFill));
    EXPECT_GT(SkinTest::CountNear(shot, tip->Item().rect.ToQRect(), ToQColor(kText)), 10);

    // Near the right and bottom edges of the anchor it moves left and above the point.
    ShowTextTip("关闭", &anchor, 395, 295);
    // The right edge lands at x + 10 and the tip is the text width + 10 wide, so the two tens
    // cancel out. Vertically the bottom lands at y - 10 and the height is the text height + 10,
    // which leaves 20 to subtract.
    EXPECT_EQ(tip->pos(),
              QPoint(origin.x() + 395 - text.width(), origin.y() + 295 - text.height() - 20));
    // Two lines: as wide as the longer, as high as both.
    ShowTextTip("a\n一行更长的文字", &anchor, 100, 100);
    EXPECT_EQ(tip->size(), QSize(Width("一行更长的文字") + 10, 2 * LineHeight() + 10));
}

TEST_F(TextTipDlgTest, FadesInAndOut) {
    ShowTextTip("大喇叭", &anchor, 50, 50);
    EXPECT_TRUE(tip->isVisible());
    // The fade has only begun here, so the opacity is still below its final value.
    EXPECT_LT(tip->windowOpacity(), kAlpha);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::abs(tip->windowOpacity() - kAlpha) < 1e-6; }, 5000));
    tip->hide();
    EXPECT_TRUE(tip->isVisible());  // still fading
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000));
    // Once hidden, the window has its full opacity back and does not keep the last value of the
    // fade-out.
    EXPECT_NEAR(tip->windowOpacity(), kAlpha, 1e-6);

    // Shown again while it fades out: it stays.
    ShowTextTip("小喇叭", &anchor, 50, 50);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::abs(tip->windowOpacity() - kAlpha) < 1e-6; }, 5000));
    // This hide only starts a fade-out. The next ShowTextTip has to cancel it, or the tip would
    // vanish with the new text on it.
    tip->hide();
    ShowTextTip("表情", &anchor, 50, 50);
    // Past the end the fade-out would have had.
    ASSERT_TRUE(Testing::HandleTimersDueWithin(2 * CTextTipDlg::kFadeMs));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_NEAR(tip->windowOpacity(), kAlpha, 1e-6);
    EXPECT_EQ(tip->Item().text, "表情");
}

TEST_F(TextTipDlgTest, WithoutTheTipWindowShowTextTipDoesNothing) {
    g_TextTipDlg = nullptr;
    ShowTextTip("关闭", &anchor, 10, 10);
    EXPECT_FALSE(tip->isVisible());
    // The pointer is put back before the tip is destroyed. Left null, it would make the next check
    // pass without the destructor having cleared anything.
    g_TextTipDlg = tip.get();
    tip.reset();  // the pointer does not outlive its window
    EXPECT_EQ(g_TextTipDlg, nullptr);
    // With the window gone, the call must return without touching it.
    ShowTextTip("关闭", &anchor, 10, 10);
}

TEST_F(TextTipDlgTest, ASkinSwitchRepaintsWithTheNewColours) {
    tip->SetFadeMs(0);
    ShowTextTip("清屏", &anchor, 50, 50);
    // There is no second ShowTextTip, so the new colours in the screenshot can come only from
    // SetColours repainting the visible tip.
    tip->SetColours(RGB(1, 2, 3), RGB(200, 255, 255), RGB(0, 128, 0));
    const QImage shot = Testing::ScreenImage(tip.get());
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(1, 2, 3));
    EXPECT_EQ(shot.pixelColor(3, shot.height() / 2), QColor(200, 255, 255));
    EXPECT_GT(SkinTest::CountNear(shot, tip->Item().rect.ToQRect(), QColor(0, 128, 0)), 10);
}

// Text and border are each compared with the fill they are drawn on, since either would disappear
// if it had the same colour.
TEST(TextTipSkin, TheDefaultSkinGivesThreeDistinctColours) {
    const std::string config = SkinTest::BinaryDir() + "resource/Lobby/config.ini";
    const COLORREF border = IniReadColor("texttip", "bordercolor", config);
    const COLORREF fill = IniReadColor("texttip", "bkgcolor", config);
    const COLORREF text = IniReadColor("texttip", "textcolor", config);
    EXPECT_NE(fill, text);
    EXPECT_NE(fill, border);
    EXPECT_NE(fill, RGB(0, 0, 0));
}

}  // namespace
