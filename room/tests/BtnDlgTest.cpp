// The game window's button strip: its buttons from the skin, the posted commands, the pair that
// opens and closes the information pane, and the text tips of resting on a button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "room/BtnDlg.h"
#include "room/tests/RoomSkin.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/TextTipDlg.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

// The open and close buttons share the point 165,5, so only one of them should be visible at a
// time.
const char kConfig[] = R"([btndlg]
btnsaypt=5,5
btnpunpt=45,5
btnfacept=85,5
btnclearpt=125,5
btnopenpt=165,5
btnclosept=165,5
)";

struct StripButton {
    int id;
    const char* picture;
    const char* tip;
};
// The order matters: the tests loop over the first four as the plain command buttons and leave the
// pair at the end alone. A button's index also sets its colours in SetUp.
const StripButton kButtons[] = {
    {1003, "btn_say.png", "聊天"},      {1004, "btn_pun.png", "短语"},
    {1005, "btn_face.png", "表情"},     {1006, "btn_clear.png", "清屏"},
    {1001, "btn_open.png", "打开信息"}, {1002, "btn_close.png", "关闭信息"},
};

class BtnDlgTest : public ::testing::Test {
  protected:
    // The pictures and the ini must be in the folder before BuildControls reads them. The
    // background is 219 by 29 and the strip comes out at 220 by 30, one pixel larger each way.
    void SetUp() override {
        skin.Ini(kConfig);
        skin.Strip("btnbkg.png", 219, 29, 1, {QColor(40, 40, 40)});
        // Each button gets its own range of colours, 30 apart, so a pixel tells which button was
        // drawn: 60 for the first, 180 for the open button at index 4.
        int base = 60;
        for (const StripButton& b : kButtons) {
            skin.Strip(b.picture, 30, 20, 4, RoomTest::StateColours(base));
            base += 30;
        }
        strip = std::make_unique<CBtnDlg>(&owner);
        strip->BuildControls(skin.Path());
        strip->move(100, 600);
    }
    void TearDown() override { Testing::SaveScreenIfFailed(strip.get()); }

    // Reading the ids also checks each message received so far: the right message id and a zero
    // lParam.
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> ids;
        for (const SkinTest::Received& r : owner.got) {
            EXPECT_EQ(r.id, WM_GAMEBTNCMD);
            EXPECT_EQ(r.lParam, 0);
            ids.push_back(r.wParam);
        }
        return ids;
    }
    // The posted commands once the event loop has run.
    std::vector<WPARAM> WaitForCommands(size_t count) {
        // Posted messages arrive only through the event loop. The further processEvents lets
        // surplus ones in, so a command posted twice shows up in the list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.got.size() >= count; }, 5000));
        QCoreApplication::processEvents();
        return Commands();
    }

    RoomTest::SkinFolder skin;
    SkinTest::OwnerRecorder owner;
    std::unique_ptr<CBtnDlg> strip;
};

TEST_F(BtnDlgTest, TheButtonsComeFromTheSkinAndThePairStartsHidden) {
    EXPECT_EQ(strip->size(), QSize(220, 30));
    for (const StripButton& b : kButtons) {
        EXPECT_EQ(strip->Buttons()->GetButtonSize(b.id), QSize(30, 20)) << b.id;
        // True for the four plain buttons and false for 1001 and 1002, the pair.
        EXPECT_EQ(strip->Buttons()->IsButtonVisible(b.id), b.id >= 1003) << b.id;
        EXPECT_STREQ(CBtnDlg::ButtonTip(b.id), b.tip);
    }
    // An unknown id gives an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(CBtnDlg::ButtonTip(1007), "");
    EXPECT_EQ(strip->windowType(), Qt::Tool);
}

TEST_F(BtnDlgTest, EachClickIsPostedWithItsId) {
    strip->show();
    for (int i = 0; i < 4; ++i) RoomTest::ClickButton(strip.get(), kButtons[i].id);
    EXPECT_EQ(WaitForCommands(4), (std::vector<WPARAM>{1003, 1004, 1005, 1006}));
    EXPECT_TRUE(owner.got[0].onUiThread);
    // A press on the background neither posts nor moves the strip.
    Testing::Click(strip.get(), QPoint(210, 25));
    // Without this a wrongly posted command would still be in the queue when the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.got.size(), 4u);
    EXPECT_EQ(strip->pos(), QPoint(100, 600));
}

// Both buttons of the pair start hidden, so the test has to offer one before it can click. The
// swap is checked before waiting for the command, which shows that it does not depend on the
// owner's answer.
TEST_F(BtnDlgTest, OpenAndCloseInformationSwapAfterEachClick) {
    strip->Buttons()->ShowButton(CBtnDlg::kOpenInfo, true);  // the game window offers one
    strip->show();
    RoomTest::ClickButton(strip.get(), CBtnDlg::kOpenInfo);  // "打开信息"
    EXPECT_FALSE(strip->Buttons()->IsButtonVisible(CBtnDlg::kOpenInfo));
    EXPECT_TRUE(strip->Buttons()->IsButtonVisible(CBtnDlg::kCloseInfo));
    EXPECT_EQ(WaitForCommands(1), (std::vector<WPARAM>{1001}));
    RoomTest::ClickButton(strip.get(), CBtnDlg::kCloseInfo);  // "关闭信息"
    EXPECT_TRUE(strip->Buttons()->IsButtonVisible(CBtnDlg::kOpenInfo));
    EXPECT_FALSE(strip->Buttons()->IsButtonVisible(CBtnDlg::kCloseInfo));
    EXPECT_EQ(WaitForCommands(2), (std::vector<WPARAM>{1001, 1002}));
    // The picture shows the button now offered.
    const QColor seen = Testing::ScreenImage(strip.get()).pixelColor(170, 8);
    // The pixel at 170,8 lies inside the shared place of the pair, and 180 is the open button's
    // base. Any of its state colours will do, since the mouse still rests there after the click.
    const std::vector<QColor> open = RoomTest::StateColours(180);
    EXPECT_NE(std::find(open.begin(), open.end(), seen), open.end());
}

TEST_F(BtnDlgTest, WithoutAnOwnerAClickStillSwapsThePair) {
    CBtnDlg lone(nullptr);
    lone.BuildControls(skin.Path());
    lone.Buttons()->ShowButton(CBtnDlg::kOpenInfo, true);  // as a game window's strip offers it
    lone.move(100, 600);
    lone.show();
    RoomTest::ClickButton(&lone, CBtnDlg::kOpenInfo);
    EXPECT_TRUE(lone.Buttons()->IsButtonVisible(CBtnDlg::kCloseInfo));
    EXPECT_FALSE(lone.Buttons()->IsButtonVisible(CBtnDlg::kOpenInfo));
}

// Adds the shared tip window, with no fade and a rest of 5 ms so that the tests need not wait
// long.
class BtnDlgTipTest : public BtnDlgTest {
  protected:
    void SetUp() override {
        BtnDlgTest::SetUp();
        tip = std::make_unique<CTextTipDlg>();
        tip->InitTextTip(RGB(0, 0, 0), RGB(255, 255, 225), RGB(0, 0, 0));
        tip->SetFadeMs(0);
        g_TextTipDlg = tip.get();
        strip->SetHoverInterval(5);
        strip->show();
    }
    void TearDown() override {
        // Cleared before the windows go: the tip is a member of this derived fixture and is
        // destroyed before the strip, which must not find a dangling pointer.
        g_TextTipDlg = nullptr;
        BtnDlgTest::TearDown();
    }
    // Returns at once if the tip is already up, so a test has to see it hidden before resting
    // again.
    bool RestOn(QPoint p) {
        Testing::MoveTo(strip.get(), p);
        return QTest::qWaitFor([&] { return tip->isVisible(); }, 5000);
    }

    std::unique_ptr<CTextTipDlg> tip;
};

TEST_F(BtnDlgTipTest, RestingOnAButtonShowsItsTipAndMovingOffHidesIt) {
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(RestOn(RoomTest::ButtonCentre(*strip, kButtons[i].id))) << kButtons[i].id;
        EXPECT_EQ(tip->Item().text, kButtons[i].tip);
        EXPECT_EQ(strip->LastTipButton(), kButtons[i].id);
        Testing::MoveTo(strip.get(), QPoint(210, 25));  // off the buttons
        // Checked without waiting: moving off must hide the tip during the move itself. The point
        // 210,25 is right of the last button, which ends at x 195.
        EXPECT_FALSE(tip->isVisible()) << kButtons[i].id;
    }
    ASSERT_TRUE(RestOn(RoomTest::ButtonCentre(*strip, kButtons[0].id)));
    Testing::LeaveAll();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(strip->IsTrackingLeave());
}

TEST_F(BtnDlgTipTest, ResumingOnTheSameButtonKeepsTheShownTip) {
    ASSERT_TRUE(RestOn(RoomTest::ButtonCentre(*strip, kButtons[1].id)));
    // The odd position serves as a marker, since showing the tip again would place it elsewhere.
    // The 3 pixel move below stays inside the 30 pixel wide button.
    tip->move(5, 5);  // where the tip stands now
    Testing::MoveTo(strip.get(), RoomTest::ButtonCentre(*strip, kButtons[1].id) + QPoint(3, 0));
    // Longer than the rest (5 ms) that would show it again, begun after the move.
    ASSERT_TRUE(Testing::HandleTimersDueWithin(30));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->pos(), QPoint(5, 5));  // not shown again
    // After it was hidden the same button shows it again.
    tip->hide();
    ASSERT_TRUE(RestOn(RoomTest::ButtonCentre(*strip, kButtons[1].id)));
    EXPECT_EQ(tip->Item().text, "短语");
}

}  // namespace
