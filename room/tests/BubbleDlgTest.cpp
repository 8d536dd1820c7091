// The speech bubble: its frame and text window, the hide period that each Show starts again,
// moving only while shown, letting the mouse and the focus through, and a skin without the
// picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <memory>

#include "room/BubbleDlg.h"
#include "room/EditDlg.h"
#include "room/tests/RoomSkin.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

constexpr COLORREF kTextBkg = RGB(255, 250, 220);
constexpr COLORREF kText = RGB(20, 20, 120);
// One colour for each frame, so a single pixel tells which frame was drawn.
const std::vector<QColor> kFrames = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                                     QColor(200, 200, 0)};

// The bubble uses frame 2 of a strip of four frames, 60 by 40 each, with opacity 180 and a text
// area from 5,6 to 55,31, which is 50 by 25 pixels.
class BubbleDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Frame 2 is half clear: its right half lets the desktop through.
        QImage picture(4 * 60, 40, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int f = 0; f < 4; ++f) {
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < (f == 2 ? 30 : 60); ++x)
                    picture.setPixelColor(f * 60 + x, y, kFrames[f]);
            }
        }
        picture.save(skin.File("bubbledlg.png"));
        faces.Strip("0.png", 16, 16, 1, {QColor(0, 160, 0)});
        // One face: the code [:0] in a text stands for the picture 0.png.
        faces.Ini("[config]\nnum=1\nkey0=[:0],0.png\n");
        bubble = std::make_unique<CBubbleDlg>();
        // Comes last because the pictures and the face list must be on disk when the bubble is set
        // up.
        bubble->Init(skin.Path(), 2, kTextBkg, kText, 180, 5, 6, 55, 31, faces.Path());
    }
    void TearDown() override { Testing::SaveScreenIfFailed(bubble.get()); }

    CEditDlg* Text() const { return bubble->TextWindow(); }

    RoomTest::SkinFolder skin;
    RoomTest::SkinFolder faces{"gif"};
    std::unique_ptr<CBubbleDlg> bubble;
};

TEST_F(BubbleDlgTest, ShowPlacesTheFrameAndItsTextOverTheTextArea) {
    EXPECT_EQ(bubble->FrameSize(), QSize(60, 40));
    EXPECT_EQ(bubble->TextArea(), (Rect{5, 6, 55, 31}));
    EXPECT_FALSE(bubble->isVisible());
    bubble->SetText("你好[:0]");
    bubble->Show(true, 100, 200);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(Text()->isVisible());
    EXPECT_EQ(bubble->geometry(), QRect(100, 200, 60, 40));
    // The text is a window of its own, placed in screen coordinates: 100 + 5 and 200 + 6, with the
    // size 55 - 5 by 31 - 6.
    EXPECT_EQ(Text()->geometry(), QRect(105, 206, 50, 25));
    EXPECT_EQ(Text()->View()->geometry(), QRect(0, 0, 50, 25));
    EXPECT_TRUE(bubble->IsHideTimerActive());
    // The alpha of 180 out of 255 is about 0.71; the tolerance covers rounding in the stored
    // opacity.
    EXPECT_NEAR(Text()->windowOpacity(), 180.0 / 255.0, 0.01);

    // x 10 is in the painted left half of frame 2; x 50, read below, is in the clear half.
    EXPECT_EQ(Testing::ScreenImage(bubble.get()).pixelColor(10, 20), kFrames[2]);
    // The window's own alpha: no screen here keeps it (offscreen stores none, an X screen without
    // a compositor neither), so it is read from the widget.
    EXPECT_EQ(bubble->grab().toImage().pixelColor(50, 20).alpha(), 0);
    // The text: the line with its face as a picture, in the text colour on its background.
    EXPECT_EQ(Text()->View()->document()->toPlainText(),
              QString::fromUtf8("你好") + QChar(QChar::ObjectReplacementCharacter) + "\n");
    EXPECT_NE(Text()->View()->FaceMovie("0.png"), nullptr);
    EXPECT_EQ(Text()->View()->palette().color(QPalette::Base), ToQColor(kTextBkg));
    // A new text replaces the old.
    bubble->SetText("再见");
    EXPECT_EQ(Text()->View()->document()->toPlainText(), QString::fromUtf8("再见\n"));
}

// With a period of 1000 ms the test waits until at most 700 are left. A second Show that did not
// restart the timer could only leave the same or less.
TEST_F(BubbleDlgTest, ASecondShowWithinThePeriodStartsItAgain) {
    bubble->SetHidePeriod(1000);
    bubble->Show(true, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->HideTimeLeft() <= 700; }, 5000));
    const int left = bubble->HideTimeLeft();
    // The period must still be running here, or the comparison after the second Show would prove
    // nothing.
    ASSERT_GE(left, 0);
    bubble->Show(true, 10, 10);
    EXPECT_GT(bubble->HideTimeLeft(), left);
    EXPECT_TRUE(bubble->isVisible());
}

// Calls OnTimer directly, so the default period need not pass in real time; a 10 ms period then
// checks the real timer.
TEST_F(BubbleDlgTest, ThePeriodsEndHidesTheTextAndTheBubble) {
    bubble->Show(true, 0, 0);
    EXPECT_EQ(bubble->HidePeriod(), CBubbleDlg::kHideMs);  // 4 seconds by default
    bubble->OnTimer(CBubbleDlg::kHideTimer + 1);           // another timer does nothing
    EXPECT_TRUE(bubble->isVisible());
    bubble->OnTimer(CBubbleDlg::kHideTimer);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_FALSE(Text()->isVisible());
    EXPECT_FALSE(bubble->IsHideTimerActive());

    bubble->SetHidePeriod(10);  // and the real timer
    bubble->Show(true, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bubble->isVisible(); }, 5000));
    EXPECT_FALSE(Text()->isVisible());
}

// Show(false, 0, 0) hides without moving: the position found afterwards is still the 100,100 of
// the first Show.
TEST_F(BubbleDlgTest, MoveActsOnlyOnAShownBubbleAndLeavesThePeriod) {
    bubble->Show(true, 100, 100);
    bubble->Show(false, 0, 0);
    EXPECT_FALSE(Text()->isVisible());
    bubble->Move(300, 300);
    EXPECT_EQ(bubble->pos(), QPoint(100, 100));
    EXPECT_EQ(Text()->pos(), QPoint(105, 106));
    EXPECT_FALSE(bubble->isVisible());

    bubble->SetHidePeriod(1000);
    bubble->Show(true, 100, 100);
    // Part of the period has to pass first. If Move started it again, close to 1000 ms would be
    // left, clearly more than the 850 or less noted here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->HideTimeLeft() <= 850; }, 5000));
    const int left = bubble->HideTimeLeft();
    bubble->Move(300, 320);
    EXPECT_EQ(bubble->pos(), QPoint(300, 320));
    EXPECT_EQ(Text()->pos(), QPoint(305, 326));
    EXPECT_LE(bubble->HideTimeLeft(), left);
}

// Both windows are checked because the text window lies over the frame and would catch clicks by
// itself.
TEST_F(BubbleDlgTest, TheMouseAndTheFocusPassThrough) {
    for (QWidget* w : {static_cast<QWidget*>(bubble.get()), static_cast<QWidget*>(Text())}) {
        EXPECT_TRUE(w->isWindow());
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(Text()->View()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // In a Qt scroll area the mouse events go to the viewport, so the view's own attribute is not
    // enough.
    EXPECT_TRUE(Text()->View()->viewport()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(Text()->View()->focusPolicy(), Qt::NoFocus);
}

// The fixture's bubble was built while the picture was still there, so a second one is set up
// after its removal. Show must then start no hide timer either.
TEST_F(BubbleDlgTest, WithoutItsPictureABubbleIsNeverShown) {
    skin.Remove("bubbledlg.png");
    CBubbleDlg bare;
    bare.Init(skin.Path(), 0, kTextBkg, kText, 255, 5, 6, 55, 31, faces.Path());
    EXPECT_EQ(bare.FrameSize(), QSize(0, 0));
    bare.SetText("看不见");
    bare.Show(true, 10, 10);
    EXPECT_FALSE(bare.isVisible());
    EXPECT_FALSE(bare.TextWindow()->isVisible());
    EXPECT_FALSE(bare.IsHideTimerActive());
}

// All four edges are 0, so there is no room for text and the text window stays hidden even though
// the bubble is shown. Frame 0 is used here, hence the first colour.
TEST_F(BubbleDlgTest, ABubbleWithoutATextAreaShowsOnlyItsFrame) {
    CBubbleDlg zero;
    zero.Init(skin.Path(), 0, kTextBkg, kText, 255, 0, 0, 0, 0, faces.Path());
    zero.Show(true, 10, 10);
    EXPECT_TRUE(zero.isVisible());
    EXPECT_FALSE(zero.TextWindow()->isVisible());
    EXPECT_EQ(Testing::ScreenImage(&zero).pixelColor(30, 20), kFrames[0]);
}

}  // namespace
