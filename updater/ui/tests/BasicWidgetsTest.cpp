/*
 * Checks the button, progress bar, image widget, label and picture against skin images painted
 * mostly in flat colours, so that one pixel tells which image was drawn. Each test starts with a
 * new host window holding one button, and adds further widgets to the host's root itself. Mouse
 * rules are tested by events handed to the root, keys by events handed to the button, and drawing
 * by pixels read back from the screen. The skin registry is shared by the whole program, so it is
 * emptied before and after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "testing/WindowSystem.h"
#include "updater/ui/QDButton.h"
#include "updater/ui/QDHostWnd.h"
#include "updater/ui/QDImageWidget.h"
#include "updater/ui/QDLabel.h"
#include "updater/ui/QDPicture.h"
#include "updater/ui/QDProgressBar.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

using UiTest::FlatImage;
using UiTest::Shown;

const QColor kNormal(10, 200, 10), kHot(20, 20, 220), kPushed(220, 20, 20), kDisabled(90, 90, 90);

// Counts a button's clicks.
class ClickCounter : public EventSubscriber {
  public:
    void OnClick(QDButton* button) { clicks.push_back(button); }
    std::vector<QDButton*> clicks;
};

// The widgets belong to the test and the root gets plain pointers to them. A test that adds a
// local widget has to remove it before returning, or the root would keep a pointer to a dead
// object.
class BasicWidgets : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT ends SetUp and keeps the test body from running, so no test works
        // without its folder or atlas.
        ASSERT_TRUE(m_dir.isValid());
        SkinImageRegistry::Instance().Clear();
        ASSERT_TRUE(UiTest::LoadFlatAtlas(Folder(), "mainframe", "mainframe",
                                          {{"btn.normal", 20, 10, kNormal},
                                           {"btn.hot", 20, 10, kHot},
                                           {"btn.pushed", 20, 10, kPushed},
                                           {"btn.disable", 20, 10, kDisabled},
                                           {"half.normal", 30, 12, kNormal}}));
        host.Create(Rect{0, 0, 100, 60}, Qt::Window | Qt::FramelessWindowHint, nullptr);
        host.resize(100, 60);
        button.SetImageName("mainframe.btn");
        // Only the place is given; the relayout takes the size from the 20 x 10 image. The button
        // then covers x 10 to 29 and y 10 to 19, edges the mouse tests count on.
        button.SetPosition(10, 10);
        host.Root().AddChild(&button);
        host.Root().Relayout();
        button.click.Connect(&counter, &ClickCounter::OnClick);
    }
    void TearDown() override {
        host.Root().RemoveAllChildren();
        SkinImageRegistry::Instance().Clear();
    }
    std::string Folder() const { return m_dir.path().toStdString(); }

    // Mouse events to the root, in window coordinates: the tree's own rules (what it takes, whom
    // it captures, the right button), which no window input tells apart.
    int Down(int x, int y, int flags = QDEVF_LBUTTON) {
        // Returns 1 when a widget took the press. That widget then holds the capture, which brings
        // it the later drags and the release even when they fall outside it.
        return host.Root().OnMouseDown(Event(QDEVT_BUTTON_DOWN, x, y, flags));
    }
    void Drag(int x, int y, int flags = QDEVF_LBUTTON) {
        host.Root().OnMouseDrag(Event(QDEVT_DRAG, x, y, flags));
    }
    void Up(int x, int y, int flags = QDEVF_LBUTTON) {
        host.Root().OnMouseUp(Event(QDEVT_BUTTON_UP, x, y, flags), false);
    }
    void Move(int x, int y) { host.Root().OnMouseMove(Event(QDEVT_MOVE, x, y, 0)); }
    static QDEvent Event(int type, int x, int y, int flags) {
        return UiTest::Mouse(type, x, y, flags);
    }
    static QDEvent Key(int type, int code) {
        QDEvent e;
        e.type = type;
        e.keyCode = code;
        return e;
    }
    // What the screen shows of the host, shown first when it is not yet.
    QImage Shot() {
        // The window is shown at the first picture, so tests of event rules alone never show it.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        if (!host.isVisible()) {
            host.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        }
        return Testing::ScreenImage(&host);
    }
    QColor PixelAt(int x, int y) { return Shot().pixelColor(x, y); }

    QTemporaryDir m_dir;
    QDHostWnd host;
    QDButton button;
    ClickCounter counter;
};

TEST_F(BasicWidgets, ButtonTakesItsImagesSize) {
    EXPECT_EQ(button.GetRect(), (Rect{10, 10, 30, 20}));
    QDButton bare;
    bare.Relayout();
    EXPECT_EQ(bare.GetImageSize(), QSize(16, 14));
    EXPECT_EQ(bare.CurrentImage(), nullptr);
    // Missing state images fall back to the normal one.
    QDButton half;
    half.SetImageName("mainframe.half");
    half.Enable(false);
    ASSERT_NE(half.CurrentImage(), nullptr);
    EXPECT_EQ(half.CurrentImage()->name, "mainframe.half.normal");
}

// Checks the state and the click total after each step, so a wrong state in the middle shows even
// when the end is right. In the second case the drag to (50, 15) leaves the button and makes it
// normal, (20, 12) is inside and pushes it again, and the release there clicks once and leaves it
// normal, not hot.
TEST_F(BasicWidgets, ButtonMousePaths) {
    struct Step {
        char what;  // d down, g drag, u up, m move
        int x, y;
        int flags;
        int state;   // the state afterwards
        int clicks;  // clicks so far
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const int L = QDEVF_LBUTTON, R = QDEVF_RBUTTON;
    const Case cases[] = {
        {"a right press is taken and never clicks",
         {{'m', 15, 15, 0, QDButton::kHot, 0},
          {'d', 15, 15, R, QDButton::kHot, 0},
          {'g', 16, 15, R, QDButton::kHot, 0},
          {'u', 16, 15, R, QDButton::kHot, 0}}},
        {"out and back in, released inside: one click",
         {{'d', 15, 15, L, QDButton::kPushed, 0},
          {'g', 50, 15, L, QDButton::kNormal, 0},
          {'g', 20, 12, L, QDButton::kPushed, 0},
          {'u', 20, 12, L, QDButton::kNormal, 1}}},
        {"released outside: no click",
         {{'d', 15, 15, L, QDButton::kPushed, 0},
          {'g', 80, 50, L, QDButton::kNormal, 0},
          {'u', 80, 50, L, QDButton::kNormal, 0}}},
        {"hover follows the mouse",
         {{'m', 12, 12, 0, QDButton::kHot, 0}, {'m', 60, 40, 0, QDButton::kNormal, 0}}},
    };
    for (const Case& c : cases) {
        counter.clicks.clear();
        button.ResetState();
        for (const Step& s : c.steps) {
            switch (s.what) {
                case 'd':
                    EXPECT_EQ(Down(s.x, s.y, s.flags), 1) << c.name;  // taken: no one else sees it
                    EXPECT_EQ(host.Root().CaptureWidget(), &button) << c.name;
                    break;
                case 'g':
                    Drag(s.x, s.y, s.flags);
                    break;
                case 'u':
                    Up(s.x, s.y, s.flags);
                    break;
                default:
                    Move(s.x, s.y);
            }
            EXPECT_EQ(button.GetState(), s.state) << c.name << " after " << s.what;
            EXPECT_EQ(counter.clicks.size(), static_cast<size_t>(s.clicks)) << c.name;
        }
    }
}

// A disabled button still takes the press, so nothing else gets it, but press, drag, release and
// hover leave its state alone. Keys differ: it returns 0 for them, as for keys it does not use.
TEST_F(BasicWidgets, DisabledButtonTakesPressesAndIgnoresThem) {
    button.Enable(false);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_EQ(Down(15, 15), 1);
    EXPECT_EQ(button.GetState(), QDButton::kDisabled);
    Drag(16, 15);
    Up(16, 15);
    Move(15, 15);
    EXPECT_EQ(button.GetState(), QDButton::kDisabled);
    EXPECT_EQ(button.OnKeyDown(Key(QDEVT_KEY_DOWN, 13)), 0);
    EXPECT_EQ(button.OnKeyUp(Key(QDEVT_KEY_UP, 32)), 0);
    EXPECT_TRUE(counter.clicks.empty());
    // Enabled again under the mouse: normal, not hot.
    button.Enable(true);
    EXPECT_EQ(button.GetState(), QDButton::kNormal);
    EXPECT_FALSE(button.CanTakeInput());  // no widget here sets the keyboard flag
}

// The keys are given to the button itself: no widget here takes the keyboard from its window.
TEST_F(BasicWidgets, SpaceAndEnterClick) {
    // Space works like the mouse: the key down only pushes the button, and the click comes with
    // the key up.
    EXPECT_EQ(button.OnKeyDown(Key(QDEVT_KEY_DOWN, 32)), 1);
    EXPECT_EQ(button.GetState(), QDButton::kPushed);
    EXPECT_TRUE(counter.clicks.empty());
    EXPECT_EQ(button.OnKeyUp(Key(QDEVT_KEY_UP, 32)), 1);
    EXPECT_EQ(button.GetState(), QDButton::kNormal);
    ASSERT_EQ(counter.clicks.size(), 1u);
    EXPECT_EQ(counter.clicks[0], &button);
    // Enter clicks at the key down already, so its key up returns 0 and adds no click.
    EXPECT_EQ(button.OnKeyDown(Key(QDEVT_KEY_DOWN, 13)), 1);
    EXPECT_EQ(counter.clicks.size(), 2u);
    EXPECT_EQ(button.OnKeyDown(Key(QDEVT_KEY_DOWN, 65)), 0);
    EXPECT_EQ(button.OnKeyUp(Key(QDEVT_KEY_UP, 13)), 0);
    EXPECT_EQ(counter.clicks.size(), 2u);
}

TEST_F(BasicWidgets, ButtonDrawsItsStateAndFollowsASkinSwitch) {
    EXPECT_EQ(PixelAt(15, 15), Shown(kNormal));
    Testing::Press(&host, QPoint(15, 15));
    EXPECT_EQ(PixelAt(15, 15), Shown(kPushed));
    Testing::Release(&host, QPoint(15, 15));
    button.Enable(false);
    // (29, 19) is the button's last pixel and (30, 20) the first past its corner, so the two
    // checks fix the drawn size too.
    EXPECT_EQ(PixelAt(29, 19), Shown(kDisabled));
    EXPECT_EQ(PixelAt(30, 20), QColor(0, 0, 0));  // outside the button nothing is drawn
    button.Enable(true);

    SkinImageRegistry::Instance().Clear();
    const QColor blue(0, 0, 255);
    // The set name stays mainframe, so the button's unchanged image name now leads to a blue 24 x
    // 12 image. The message goes out before anything is drawn again, since Clear dropped the
    // images shown until then.
    ASSERT_TRUE(
        UiTest::LoadFlatAtlas(Folder(), "second", "mainframe", {{"btn.normal", 24, 12, blue}}));
    Platform::SendMsg(&host, WM_QDUI_SKINCHANGED, 2, 0);
    EXPECT_EQ(button.GetRect(), (Rect{10, 10, 30, 20}));  // the size follows at the relayout
    host.Root().Relayout();
    // 10 + 24 and 10 + 12 give (34, 22). The pixel (32, 21) lies beyond the old edges, so it is
    // blue only if the button draws at its new size.
    EXPECT_EQ(button.GetRect(), (Rect{10, 10, 34, 22}));
    EXPECT_EQ(PixelAt(32, 21), Shown(blue));
}

// The share of the whole width comes first and the right inset of 2 is taken from it: 30 of 120 in
// a width of 200 is 50 pixels, so the filling runs from 2 to 48. With a minimum of 20, position 70
// is 50 of 100 and ends at 98. Position 2 of 100 gives 4 pixels, and 4 - 2 only reaches the left
// inset; position 3 gives 6 and a filling 2 wide.
TEST_F(BasicWidgets, ProgressFillsItsShareInsideTheInset) {
    struct Case {
        int minimum, maximum, position, width;
        Rect fill;
    };
    const Case cases[] = {
        {0, 100, 50, 200, {2, 2, 98, 8}},
        {0, 120, 30, 200, {2, 2, 48, 8}},     // a quarter
        {20, 120, 120, 200, {2, 2, 198, 8}},  // the whole, though the minimum is not 0
        {20, 120, 70, 200, {2, 2, 98, 8}},
        {5, 5, 5, 200, {}},    // no range: no bar
        {0, 100, 2, 200, {}},  // 4 pixels: nothing inside the inset
        {0, 100, 3, 200, {2, 2, 4, 8}},
    };
    for (const Case& c : cases) {
        QDProgressBar bar;
        bar.SetBounds(0, 0, c.width, 10);
        // The range goes in before the position, since SetPos ignores a position outside the range
        // in force.
        bar.SetRange(c.minimum, c.maximum);
        bar.SetPos(c.position);
        EXPECT_EQ(bar.Pos(), c.position);
        EXPECT_EQ(bar.FillRect(), c.fill) << c.minimum << "-" << c.maximum << " at " << c.position;
    }
    QDProgressBar bar;
    bar.SetBounds(0, 0, 200, 10);
    bar.SetRange(0, 100);
    bar.SetPos(50);
    bar.SetPos(101);  // outside the range: ignored
    bar.SetPos(-1);
    EXPECT_EQ(bar.Pos(), 50);
    bar.SetRange(0, 10);  // the kept position is beyond the new range: the bar stays in its frame
    // The position stays 50 in a range of 10, which would put the end at 1000 - 2; it is held at
    // 200 - 2.
    EXPECT_EQ(bar.FillRect(), (Rect{2, 2, 198, 8}));
}

// The bar covers x 10 to 89 and y 30 to 39: the left cap has x 10 to 12, the right cap 87 to 89,
// and the middle piece the rest. A quarter of 80 is 20, less the inset 18, so the filling covers x
// 12 to 27 and y 32 to 37 of the window.
TEST_F(BasicWidgets, ProgressDrawsFrameAndFilling) {
    const QColor left(200, 0, 0), middle(0, 200, 0), right(0, 0, 200), fill(200, 200, 0);
    ASSERT_TRUE(UiTest::LoadFlatAtlas(Folder(), "install", "install",
                                      {{"bar.left", 3, 4, left},
                                       {"bar.middle", 2, 4, middle},
                                       {"bar.right", 3, 4, right},
                                       {"bar.bg", 2, 2, fill}}));
    QDProgressBar bar;
    bar.AddProperty("LeftImg", "install.bar.left");
    bar.AddProperty("MidImg", "install.bar.middle");
    bar.AddProperty("RightImg", "install.bar.right");
    bar.AddProperty("BarImg", "install.bar.bg");
    bar.SetBounds(10, 30, 80, 10);
    bar.SetRange(0, 120);
    bar.SetPos(30);
    host.Root().AddChild(&bar);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(10, 39), Shown(left));  // stretched to the full height
    EXPECT_EQ(shot.pixelColor(12, 30), Shown(left));
    EXPECT_EQ(shot.pixelColor(13, 31), Shown(middle));
    EXPECT_EQ(shot.pixelColor(50, 39), Shown(middle));
    EXPECT_EQ(shot.pixelColor(87, 35), Shown(right));
    // The filling lies over the frame: column 12 shows the left cap at y 30 but the filling here.
    // (27, 37) is its last pixel; the next two points lie just past its right and lower edges.
    EXPECT_EQ(shot.pixelColor(12, 32), Shown(fill));  // (2, 2) to (18, 8): a quarter of 80
    EXPECT_EQ(shot.pixelColor(27, 37), Shown(fill));
    EXPECT_EQ(shot.pixelColor(28, 35), Shown(middle));
    EXPECT_EQ(shot.pixelColor(20, 38), Shown(middle));
    if (HasFailure()) UiTest::SaveShot(shot, "progress");
    host.Root().RemoveChild(&bar);
}

// A 12 x 12 image, opaque but for the three pixels at each corner's tip.
bool CornerTip(int x, int y) {
    // dx and dy are distances to the nearer side, so one rule serves all four corners: (0, 0), (1,
    // 0) and (0, 1) sum to less than 2, and so do (11, 11), (10, 11) and (11, 10).
    const int dx = std::min(x, 11 - x), dy = std::min(y, 11 - y);
    return dx + dy < 2;
}

TEST_F(BasicWidgets, WindowRegionCutsTheTransparentCorners) {
    ASSERT_TRUE(UiTest::LoadFlatAtlas(Folder(), "frame", "frame",
                                      {{"bkg", 12, 12, QColor(), [](int x, int y) {
                                            return CornerTip(x, y) ? QColor(0, 0, 0, 0)
                                                                   : QColor(50, 60, 70);
                                        }}}));
    QDImageWidget background;
    EXPECT_FALSE(background.BuildWindowRegion().has_value());  // no image: the window keeps its box
    // Margins of 4 leave a 4 x 4 block at each corner, which keeps its size in the 40 x 30 widget.
    // The transparent pixels all lie in these blocks.
    background.SetImage("frame.bkg", 4, 4, 4, 4);
    background.SetBounds(0, 0, 40, 30);
    const std::optional<QRegion> region = background.BuildWindowRegion();
    ASSERT_TRUE(region.has_value());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Moves a point of a right or lower corner back into the image: x 39 becomes 11 and y
            // 26 becomes 8. Elsewhere cx and cy may fall outside the image, but inCorner then
            // settles the result and CornerTip is not called.
            const int cx = x < 20 ? x : x - 28, cy = y < 15 ? y : y - 18;  // into the 12 x 12
            const bool inCorner = (x < 4 || x >= 36) && (y < 4 || y >= 26);
            const bool expected = !inCorner || !CornerTip(cx, cy);
            ASSERT_EQ(region->contains(QPoint(x, y)), expected) << x << "," << y;
        }
    }
    // The background draws its nine-slice over the widget.
    host.Root().AddChild(&background);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(20, 15), Shown(QColor(50, 60, 70)));
    host.Root().RemoveChild(&background);
}

TEST_F(BasicWidgets, WindowRegionOfACornerWithManyRuns) {
    // A corner 20 wide and 30 high whose even columns are opaque: 10 runs a row, 300 in all.
    ASSERT_TRUE(UiTest::LoadFlatAtlas(Folder(), "striped", "striped",
                                      {{"bkg", 50, 50, QColor(), [](int x, int y) {
                                            return x < 20 && y < 30 && x % 2 == 1
                                                       ? QColor(0, 0, 0, 0)
                                                       : QColor(1, 2, 3);
                                        }}}));
    QDImageWidget background;
    // The first two margins are left and top, so the striped block is exactly the top left corner
    // and goes unstretched into the 60 x 60 widget.
    background.SetImage("striped.bkg", 20, 30, 5, 5);
    background.SetBounds(0, 0, 60, 60);
    const std::optional<QRegion> region = background.BuildWindowRegion();
    ASSERT_TRUE(region.has_value());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Each opaque column is a run one pixel wide. None may be lost or joined to the next,
            // so the whole corner is compared.
            ASSERT_EQ(region->contains(QPoint(x, y)), x % 2 == 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(region->contains(QPoint(30, 30)));
    EXPECT_TRUE(region->contains(QPoint(59, 59)));
}

TEST_F(BasicWidgets, LabelAndPicture) {
    QDLabel label;
    const std::string face(40, 'F');
    label.SetFont(14, 700, face);
    // The face name is cut to 31 characters: 40 go in and the first 31 come back.
    EXPECT_EQ(label.Font().family().toStdString(), face.substr(0, 31));
    EXPECT_EQ(label.Font().weight(), 700);
    EXPECT_EQ(label.Format(), 0x8824u);
    label.SetText("自动更新");
    label.SetTextColor(RGB(255, 255, 0));
    label.SetBounds(5, 35, 90, 20);
    host.Root().AddChild(&label);
    const QImage shot = Shot();
    bool drawn = false;
    // Looks for any clearly lit pixel, not a glyph at a fixed place, since the shapes depend on
    // the installed fonts. Red is high in the yellow text and 0 on the bare window.
    for (int y = 35; y < 55 && !drawn; ++y) {
        for (int x = 5; x < 95 && !drawn; ++x) drawn = shot.pixelColor(x, y).red() > 128;
    }
    EXPECT_TRUE(drawn);
    host.Root().RemoveChild(&label);

    QDPicture picture;
    picture.SetBounds(-1, 0, 265, 60);
    EXPECT_EQ(picture.GetImageSize(), QSize(0, 0));
    picture.Relayout();
    EXPECT_EQ(picture.GetRect(), (Rect{-1, 0, -1, 0}));  // no image: no size
    picture.AddProperty("Picture", "mainframe.half.normal");
    picture.Relayout();
    // Relayout keeps the left top point and replaces the given size by the image's: -1 + 30 = 29
    // and 0 + 12 = 12.
    EXPECT_EQ(picture.GetRect(), (Rect{-1, 0, 29, 12}));
    host.Root().AddChild(&picture);
    EXPECT_EQ(PixelAt(28, 11), Shown(kNormal));
    host.Root().RemoveChild(&picture);
}

}  // namespace
