// The avatar chooser: its layout, a head click passed on to a hidden owner, the drag from any
// point off the close button, and a skin switch that takes the new common folder's frames.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "account/ChooseHeadDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/LoginFixture.h"
#include "skin/HeadWnd.h"
#include "skin/tests/SkinFiles.h"
#include "skin/tests/WidgetInput.h"  // the recording owner
#include "testing/ScopedEnv.h"
#include "testing/WindowSystem.h"
#include "util/Image.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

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
    void TearDown() override {
        Testing::SaveScreenIfFailed(&dlg);
        FreeHeadImages();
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
    dlg.show();
    const QImage image = Testing::ScreenImage(&dlg);
    EXPECT_EQ(image.pixelColor(0, 132), ToQColor(kBorder));      // the left edge
    EXPECT_EQ(image.pixelColor(242, 132), ToQColor(kBorder));    // one pixel in on the right
    EXPECT_EQ(image.pixelColor(2, 132), ToQColor(kBackground));  // inside
    EXPECT_EQ(image.pixelColor(225, 10), kClose[0]);
    EXPECT_EQ(image.pixelColor(QPoint(5, 30) + FramePoint(2)), kFramesA[0]);
    EXPECT_EQ(image.pixelColor(5 + 2 * 60 + 30, 30 + 30), QColor(250, 250, 20));  // head 2
}

// A chooser never shown has taken no head and decoded no cell frame; hidden, it lets the frames
// go (the heads stay in their cache), and shown again it paints the same.
TEST_F(ChooseHeadDlgTest, PicturesAreTakenWhenTheChooserPaintsAndTheFramesGoWhenItHides) {
    ASSERT_NE(dlg.HeadWnd(), nullptr);
    const size_t built = SkinImageCacheSize();
    EXPECT_FALSE(dlg.HeadWnd()->IsCellBackgroundDecoded());
    dlg.show();
    // Between the rows of the rounded corners, whose half-transparent pixels show what the
    // window's off-screen picture held before it painted (unset memory, once it was let go).
    const QRect inside = dlg.rect().adjusted(0, 8, 0, -8);
    const QImage first = Testing::ScreenImage(&dlg).copy(inside);
    EXPECT_EQ(first.pixelColor(5 + 2 * 60 + 30, 30 + 30 - 8), QColor(250, 250, 20));  // head 2
    EXPECT_TRUE(dlg.HeadWnd()->IsCellBackgroundDecoded());
    dlg.hide();
    EXPECT_FALSE(dlg.HeadWnd()->IsCellBackgroundDecoded());
    EXPECT_EQ(SkinImageCacheSize(), built + CChooseHeadDlg::kHeadCount);
    dlg.show();
    EXPECT_EQ(Testing::ScreenImage(&dlg).copy(inside), first);
}

TEST_F(ChooseHeadDlgTest, AHeadClickReachesAHiddenOwnerAndHidesTheChooser) {
    ASSERT_TRUE(owner.isHidden());
    dlg.show();
    Testing::ScreenImage(dlg.HeadWnd());  // a paint lays the cells out
    Testing::Click(dlg.HeadWnd(), FramePoint(3));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].id, WM_HEADSELECT);
    EXPECT_EQ(owner.msgs[0].value, 3);
    EXPECT_EQ(owner.msgs[0].lParam, 0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.HeadWnd()->SelectedIndex(), 3);
    EXPECT_EQ(dlg.drags, 0);  // a press on the grid is the grid's, not a drag of the chooser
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
        {{225, 10}, 3},   // the close button, held while the keys go in
    };
    for (const Case& c : cases) {
        Testing::MoveTo(&dlg, c.at);
        Testing::Press(&dlg, c.at);
        EXPECT_EQ(dlg.drags, c.drags) << c.at.x() << "," << c.at.y();
        if (&c != &cases[3]) Testing::Release(&dlg, c.at);
    }
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Testing::Key(&dlg, key);
        EXPECT_TRUE(dlg.isVisible()) << key;  // Enter and Esc do nothing
    }
    Testing::Release(&dlg, {225, 10});
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(owner.msgs.empty());
}

TEST_F(ChooseHeadDlgTest, ASkinSwitchTakesTheNewCommonFramesAndColours) {
    dlg.HeadWnd()->SelectHead(1);
    dlg.ReloadSkin(home.File("b") + "/common\\", RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(dlg.BackgroundColour(), RGB(1, 2, 3));
    dlg.show();
    const QImage grid = Testing::ScreenImage(dlg.HeadWnd());
    EXPECT_EQ(grid.pixelColor(FramePoint(0)), kFramesB[0]);
    EXPECT_EQ(grid.pixelColor(FramePoint(1)), kFramesB[2]);  // the selected frame
    const QImage image = Testing::ScreenImage(&dlg);
    EXPECT_EQ(image.pixelColor(0, 132), QColor(4, 5, 6));
    EXPECT_EQ(image.pixelColor(2, 132), QColor(1, 2, 3));
}

// Pixels of picture (its opaque ones) that the screen does not show at place.
int Unshown(const QImage& shot, const QImage& picture, QPoint place) {
    int unshown = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor want = picture.pixelColor(x, y);
            if (want.alpha() < 255) continue;
            const QPoint at = place + QPoint(x, y);
            const QColor got = shot.valid(at) ? shot.pixelColor(at) : QColor();
            unshown += !got.isValid() || std::abs(got.red() - want.red()) > 8 ||
                       std::abs(got.green() - want.green()) > 8 ||
                       std::abs(got.blue() - want.blue()) > 8;
        }
    }
    return unshown;
}

// The chooser of the sign-up window and of the player data page, in the default skin: each of
// the four heads shows whole on its own cell's frame, and the frame's edge shows around it.
TEST(ChooseHeadDefaultSkin, EveryHeadShowsWholeInsideItsCell) {
    ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    Testing::ScopedEnv home("LOBBY_HOME", SkinTest::BinaryDir());
    const std::string skin = SkinTest::BinaryDir() + "resource/";
    const QImage frames(QString::fromStdString(skin + "common/headbkg.png"));
    ASSERT_FALSE(frames.isNull());
    const QImage frame = frames.copy(0, 0, frames.width() / 3, frames.height());
    for (const char* owner : {"register", "playerdata"}) {
        SCOPED_TRACE(owner);
        FreeHeadImages();
        const std::string config = skin + owner + "/config.ini";
        CChooseHeadDlg dlg;
        dlg.BuildControls(skin + "common\\", IniReadColor("choosehead", "bkgcolor", config),
                          IniReadColor("choosehead", "bordercolor", config));
        dlg.move(200, 150);
        dlg.show();
        CHeadWnd* grid = dlg.HeadWnd();
        const QImage shot = Testing::ScreenImage(grid);
        const HeadGridLayout& layout = grid->Layout();
        for (int i = 0; i < CChooseHeadDlg::kHeadCount; ++i) {
            const QImage* head = GetHeadImage(i);
            ASSERT_NE(head, nullptr) << i;
            const QPoint cell(i % layout.columns * grid->CellWidth(),
                              i / layout.columns * grid->CellHeight());
            const QPoint framePlace = cell + QPoint((grid->CellWidth() - frame.width()) / 2,
                                                    (grid->CellHeight() - frame.height()) / 2);
            const QPoint headPlace = framePlace + QPoint((frame.width() - head->width()) / 2,
                                                         (frame.height() - head->height()) / 2);
            EXPECT_EQ(Unshown(shot, *head, headPlace), 0) << "head " << i;
            // The frame's top and left edges, beside the head.
            EXPECT_EQ(Unshown(shot, frame.copy(0, 0, frame.width(), 1), framePlace), 0) << i;
            EXPECT_EQ(Unshown(shot, frame.copy(0, 0, 1, frame.height()), framePlace), 0) << i;
        }
        Testing::SaveScreenIfFailed(&dlg);
    }
    FreeHeadImages();
}

}  // namespace
