// The avatar chooser: its layout, a head click passed on to a hidden owner, the drag from any
// point off the close button, and a skin switch that takes the new common folder's frames.
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>

#include "account/ChooseHeadDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/LoginFixture.h"
#include "skin/HeadWnd.h"
#include "skin/tests/WidgetInput.h"
#include "util/ResourceCache.h"

namespace {

using AccountTest::WriteStripFile;

const std::vector<QColor> kFramesA{{0, 0, 200}, {0, 200, 0}, {200, 0, 0}};
const std::vector<QColor> kFramesB{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
const std::vector<QColor> kClose{{220, 0, 0}, {221, 0, 0}, {222, 0, 0}, {223, 0, 0}};
constexpr COLORREF kBackground = RGB(240, 230, 220);
constexpr COLORREF kBorder = RGB(20, 40, 60);

class TestChooseHeadDlg : public CChooseHeadDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

class ChooseHeadDlgTest : public AccountTest::AccountHome {
  protected:
    void SetUp() override {
        // Frames of 55 x 55, cells of 60; heads 0 to 3 in the program directory.
        for (const auto& [root, frames] : {std::pair{"a", kFramesA}, std::pair{"b", kFramesB}}) {
            const std::string common = home.File(root) + "/common/";
            WriteStripFile(common + "btn_cls.png", 20, 20, 4, 1, kClose);
            WriteStripFile(common + "headbkg.png", 55, 55, 3, 1, frames);
            WriteStripFile(common + "scrollbar.png", 14, 14, 7, 3, {QColor(90, 90, 90)});
        }
        for (int i = 0; i < 4; ++i) {
            WriteStripFile(home.File("head/" + std::to_string(i) + ".png"), 20, 20, 1, 1,
                           {QColor(250, 250, 10 * i)});
        }
        FreeHeadImages();
        owner.readPointee = [](WPARAM w) { return reinterpret_cast<const HeadItem*>(w)->index; };
        dlg.SetOwner(&owner);
        dlg.BuildControls(home.File("a") + "/common\\", kBackground, kBorder);
    }
    void TearDown() override { FreeHeadImages(); }
    QImage Grab(QWidget* widget, const char* name) {
        QImage image = widget->grab().toImage();
        SkinTest::KeepGrabOnFailure(image, name);
        return image;
    }
    // A point of a head cell's frame, clear of its picture, in the grid (three columns).
    static QPoint FramePoint(int index) { return QPoint(index % 3 * 60 + 8, index / 3 * 60 + 8); }

    SkinTest::MsgRecorder owner;
    TestChooseHeadDlg dlg;
};

TEST_F(ChooseHeadDlgTest, LaysOutTheButtonAndTheGridOnARoundedBackground) {
    EXPECT_EQ(dlg.geometry(), QRect(0, 0, 244, 265));
    EXPECT_EQ(dlg.Buttons()->GetButtonRect(CChooseHeadDlg::kCloseBtn), (Rect{219, 5, 239, 25}));
    ASSERT_NE(dlg.HeadWnd(), nullptr);
    EXPECT_EQ(dlg.HeadWnd()->geometry(), QRect(5, 30, 234, 230));
    EXPECT_FALSE(dlg.HeadWnd()->isHidden());
    const QImage image = Grab(&dlg, "choosehead");
    EXPECT_EQ(image.pixelColor(0, 132), ToQColor(kBorder));      // the left edge
    EXPECT_EQ(image.pixelColor(242, 132), ToQColor(kBorder));    // one pixel in on the right
    EXPECT_EQ(image.pixelColor(2, 132), ToQColor(kBackground));  // inside
    EXPECT_EQ(image.pixelColor(225, 10), kClose[0]);
    EXPECT_EQ(image.pixelColor(QPoint(5, 30) + FramePoint(2)), kFramesA[0]);
    EXPECT_EQ(image.pixelColor(5 + 2 * 60 + 30, 30 + 30), QColor(250, 250, 20));  // head 2
}

TEST_F(ChooseHeadDlgTest, AHeadClickReachesAHiddenOwnerAndHidesTheChooser) {
    ASSERT_TRUE(owner.isHidden());
    dlg.show();
    Grab(dlg.HeadWnd(), "choosehead-grid");
    SkinTest::Release(dlg.HeadWnd(), FramePoint(3));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].id, WM_HEADSELECT);
    EXPECT_EQ(owner.msgs[0].value, 3);
    EXPECT_EQ(owner.msgs[0].lParam, 0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.HeadWnd()->SelectedIndex(), 3);
}

TEST_F(ChooseHeadDlgTest, DragsFromAnyPointOffTheCloseButtonWhichHidesIt) {
    dlg.show();
    struct Case {
        QPoint at;
        int drags;
    };
    const Case cases[] = {
        {{100, 10}, 1},   // the top strip
        {{2, 262}, 2},    // a bottom corner, below any title band
        {{241, 150}, 3},  // the right margin beside the grid
        {{225, 10}, 3},   // the close button
    };
    for (const Case& c : cases) {
        SkinTest::Press(&dlg, c.at);
        EXPECT_EQ(dlg.drags, c.drags) << c.at.x() << "," << c.at.y();
    }
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(&dlg, key);
        EXPECT_TRUE(dlg.isVisible()) << key;  // Enter and Esc do nothing
    }
    SkinTest::Release(&dlg, {225, 10});
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(owner.msgs.empty());
}

TEST_F(ChooseHeadDlgTest, ASkinSwitchTakesTheNewCommonFramesAndColours) {
    dlg.HeadWnd()->SelectHead(1);
    dlg.ReloadSkin(home.File("b") + "/common\\", RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(dlg.BackgroundColour(), RGB(1, 2, 3));
    const QImage grid = Grab(dlg.HeadWnd(), "choosehead-b");
    EXPECT_EQ(grid.pixelColor(FramePoint(0)), kFramesB[0]);
    EXPECT_EQ(grid.pixelColor(FramePoint(1)), kFramesB[2]);  // the selected frame
    const QImage image = Grab(&dlg, "choosehead-b-window");
    EXPECT_EQ(image.pixelColor(0, 132), QColor(4, 5, 6));
    EXPECT_EQ(image.pixelColor(2, 132), QColor(1, 2, 3));
}

}  // namespace
