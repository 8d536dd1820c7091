#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <memory>
#include <vector>

#include "skin/BtnGoup.h"
#include "skin/BtnGoupPictures.h"
#include "skin/SkinWindow.h"
#include "skin/tests/Host.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Image.h"

namespace {

struct Clicks : IBtnGroupCallback {
    std::vector<int> ids;
    void OnBtnClick(int id) override { ids.push_back(id); }
};

// The window the group belongs to: a skinned window that forwards its mouse to the group and
// drags from a press that hits no button (counted here, not done).
class CGroupWnd : public CSkinWindow<QWidget> {
  public:
    CGroupWnd() : CSkinWindow<QWidget>(Variant()) {
        m_btnGroup = std::make_unique<CBtnGoup>();
        resize(100, 60);
    }
    CBtnGoup* Group() { return static_cast<CBtnGoup*>(m_btnGroup.get()); }
    void BuildControls(const std::string&) override {}
    void ReloadSkin(const std::string&) override {}
    void OnBtnClick(int) override {}  // the group reports to the test's recorder

    int drags = 0;

  protected:
    void StartDrag() override { ++drags; }

  private:
    static SkinVariant Variant() {
        SkinVariant variant;
        variant.shape = SkinVariant::Shape::Plain;
        return variant;
    }
};

const QColor kFrames[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                          QColor(90, 90, 90)};

class BtnGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        strip = SkinTest::WriteStrip(dir, "btn.png", 20, 10, 4, 1,
                                     {kFrames[0], kFrames[1], kFrames[2], kFrames[3]});
        badge = SkinTest::WriteStrip(dir, "badge.png", 16, 14, 1, 1, {QColor(255, 0, 0)});
        group = window.Group();
        group->Init(&window, &clicks, RGB(255, 255, 255), false);
        SkinTest::ShowInsideScreen(&window);
    }
    // The pointer ends on the window's corner, where no test presses, so that the next test's
    // first move, at the same place of the screen, is one.
    void TearDown() override {
        Testing::SaveScreenIfFailed(&window);
        Testing::MoveTo(&window, QPoint(99, 59));
    }

    // The group's own drawing, a unit of its own: painted into a picture, no window needed.
    QColor PixelAt(int x, int y, int w = 100, int h = 60) {
        QImage surface = SkinTest::Surface(w, h);
        QPainter painter(&surface);
        group->Draw(painter);
        painter.end();
        return surface.pixelColor(x, y);
    }

    QTemporaryDir dir;
    std::string strip;
    std::string badge;
    CGroupWnd window;
    Clicks clicks;
    CBtnGoup* group = nullptr;  // the window's
};

enum Event { Move, Down, Up, Leave };

struct Row {
    Event event;
    int from;
    bool inside;
    int to;
    bool clicked;
    bool result;  // for move and down
};

// Every event against every state, with the point inside and outside the button.
const Row kTable[] = {
    {Move, 0, true, 1, false, true},   {Move, 1, true, 1, false, true},
    {Move, 2, true, 2, false, true},   {Move, 3, true, 3, false, true},
    {Move, 0, false, 0, false, false}, {Move, 1, false, 0, false, false},
    {Move, 2, false, 0, false, false}, {Move, 3, false, 3, false, false},
    {Down, 0, true, 2, false, true},   {Down, 1, true, 2, false, true},
    {Down, 2, true, 2, false, true},   {Down, 3, true, 3, false, true},
    {Down, 0, false, 0, false, false}, {Down, 1, false, 0, false, false},
    {Down, 2, false, 0, false, false}, {Down, 3, false, 3, false, false},
    {Up, 0, true, 0, false, false},    {Up, 1, true, 1, false, false},
    {Up, 2, true, 1, true, false},     {Up, 3, true, 3, false, false},
    {Up, 0, false, 0, false, false},   {Up, 1, false, 0, false, false},
    {Up, 2, false, 0, false, false},   {Up, 3, false, 3, false, false},
    {Leave, 0, true, 0, false, false}, {Leave, 1, true, 0, false, false},
    {Leave, 2, true, 0, false, false}, {Leave, 3, true, 3, false, false},
};

TEST_F(BtnGroupTest, StateMachineTable) {
    // Direct: each row starts from a state set outright and reads the handler's own result,
    // which no input through the window can set up or see.
    // The button spans (10,10)-(30,20); its right and bottom edges lie outside.
    for (const Row& row : kTable) {
        SCOPED_TRACE(testing::Message() << "event " << row.event << " from " << row.from
                                        << (row.inside ? " inside" : " outside"));
        group->AddButton(1001, strip, 10, 10, true, row.from);
        clicks.ids.clear();
        const int x = row.inside ? 10 : 30;
        const int y = row.inside ? 19 : 15;
        bool result = false;
        switch (row.event) {
            case Move:
                result = group->OnMouseMove(x, y);
                break;
            case Down:
                result = group->OnLButtonDown(x, y);
                break;
            case Up:
                group->OnLButtonUp(x, y);
                break;
            case Leave:
                group->OnMouseLeave();
                break;
        }
        EXPECT_EQ(group->GetButtonState(1001), row.to);
        EXPECT_EQ(clicks.ids.size(), row.clicked ? 1u : 0u);
        EXPECT_EQ(result, row.result);
    }
}

TEST_F(BtnGroupTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    group->AddButton(1001, strip, 0, 0, true, 0);
    group->AddButton(1002, strip, 40, 0, true, 0);
    const QPoint a = group->GetButtonRect(1001).ToQRect().center();
    const QPoint b = group->GetButtonRect(1002).ToQRect().center();
    Testing::MoveTo(&window, a);
    Testing::Press(&window, a);
    Testing::MoveTo(&window, b);  // A back to normal, B hovered
    EXPECT_EQ(group->GetButtonState(1001), 0);
    EXPECT_EQ(group->GetButtonState(1002), 1);
    Testing::Release(&window, b);
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(group->GetButtonState(1002), 1);

    // Leaving the pressed button and coming back shows hover, and the release reports nothing.
    Testing::Press(&window, a);
    Testing::MoveTo(&window, QPoint(50, 30));
    Testing::MoveTo(&window, a);
    EXPECT_EQ(group->GetButtonState(1001), 1);
    Testing::Release(&window, a);
    EXPECT_TRUE(clicks.ids.empty());

    Testing::Click(&window, a);
    EXPECT_EQ(clicks.ids, std::vector<int>{1001});
    EXPECT_EQ(window.drags, 0);
}

TEST_F(BtnGroupTest, OverlappingButtonsLowerIdWins) {
    group->AddButton(1003, strip, 5, 0, true, 0);
    group->AddButton(1002, strip, 0, 0, true, 0);
    EXPECT_EQ(group->HitTest(8, 5), 1002);
    Testing::Press(&window, QPoint(8, 5));  // where both lie
    EXPECT_EQ(group->GetButtonState(1002), 2);
    EXPECT_EQ(group->GetButtonState(1003), 2);
    Testing::Release(&window, QPoint(8, 5));
    EXPECT_EQ(clicks.ids, std::vector<int>{1002});
    EXPECT_EQ(group->GetButtonState(1003), 1);
}

TEST_F(BtnGroupTest, DisabledButtonNeverClicksButStopsADrag) {
    group->AddButton(1001, strip, 0, 0, true, 3);
    const QPoint centre = group->GetButtonRect(1001).ToQRect().center();
    EXPECT_EQ(group->HitTest(centre.x(), centre.y()), 0);
    Testing::Click(&window, centre);
    EXPECT_EQ(window.drags, 0);  // the press lay on a button
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(group->GetButtonState(1001), 3);
    group->SetButtonState(1001, 0);
    Testing::Click(&window, centre);
    EXPECT_EQ(clicks.ids, std::vector<int>{1001});
}

TEST_F(BtnGroupTest, HiddenButtonsAndTheMissingParentDoNothing) {
    group->AddButton(1001, strip, 0, 0, false, 0);
    Testing::Press(&window, QPoint(5, 5));
    EXPECT_EQ(window.drags, 1);  // no button there: the window drags
    Testing::Release(&window, QPoint(5, 5));
    EXPECT_EQ(group->GetButtonState(1001), 0);
    EXPECT_TRUE(clicks.ids.empty());
    // Direct: a group without a window has no input but what it is handed.
    CBtnGoup orphan;
    orphan.Init(nullptr, &clicks, 0, false);
    orphan.AddButton(1001, strip, 0, 0, true, 0);
    orphan.OnLButtonDown(5, 5);
    orphan.OnLButtonUp(5, 5);
    EXPECT_EQ(orphan.GetButtonState(1001), 1);
    EXPECT_TRUE(clicks.ids.empty());
}

TEST_F(BtnGroupTest, MissingStripAddsNothing) {
    group->AddButton(1001, dir.filePath("none.png").toStdString(), 10, 10, true, 0);
    EXPECT_EQ(group->GetButtonRect(1001), Rect{});
    EXPECT_EQ(group->GetButtonSize(1001), QSize());
    EXPECT_EQ(group->HitTest(12, 12), 0);
    Testing::Press(&window, QPoint(12, 12));
    EXPECT_EQ(window.drags, 1);  // nothing was added there: the window drags
    Testing::Release(&window, QPoint(12, 12));
    group->ShowButton(1001, true);
    EXPECT_FALSE(group->IsButtonVisible(1001));
}

TEST_F(BtnGroupTest, HitTestFromAHoverHandlerKeepsTheClick) {
    group->AddButton(1001, strip, 0, 0, true, 0);
    const QPoint centre = group->GetButtonRect(1001).ToQRect().center();
    Testing::Press(&window, centre);
    EXPECT_EQ(group->HitTest(centre.x(), centre.y()), 1001);
    EXPECT_EQ(group->GetButtonState(1001), 2);
    Testing::Release(&window, centre);
    EXPECT_EQ(clicks.ids, std::vector<int>{1001});
    Testing::LeaveAll();
    EXPECT_EQ(group->GetButtonState(1001), 0);
    EXPECT_EQ(group->HitTest(centre.x(), centre.y()), 1001);  // a normal button becomes hover
    EXPECT_EQ(group->GetButtonState(1001), 1);
}

TEST_F(BtnGroupTest, ButtonWhoseNewStripFailsNeitherDrawsNorClicks) {
    group->AddButton(1001, strip, 0, 0, true, 0);
    group->SetButtonImage(1001, dir.filePath("none.png").toStdString());
    EXPECT_EQ(group->GetButtonRect(1001), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(group->GetButtonSize(1001), QSize());
    EXPECT_EQ(PixelAt(5, 5), QColor(0, 0, 0));
    const QPoint centre = group->GetButtonRect(1001).ToQRect().center();
    Testing::Press(&window, centre);
    EXPECT_EQ(window.drags, 1);  // the window may drag from here
    Testing::Release(&window, centre);
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(group->HitTest(centre.x(), centre.y()), 0);
    group->SetButtonImage(1001, strip);
    Testing::Click(&window, centre);
    EXPECT_EQ(clicks.ids, std::vector<int>{1001});
}

TEST_F(BtnGroupTest, DrawsTheFrameOfItsState) {
    group->AddButton(1001, strip, 10, 10, true, 0);
    for (int state = 0; state < 4; ++state) {
        group->SetButtonState(1001, state);
        EXPECT_EQ(PixelAt(15, 15), kFrames[state]) << state;
    }
    EXPECT_EQ(PixelAt(30, 15), QColor(0, 0, 0));  // right edge outside
    // A strip of another size is stretched into the old rectangle.
    const std::string big = SkinTest::WriteStrip(dir, "big.png", 40, 30, 4, 1,
                                                 {kFrames[1], kFrames[2], kFrames[0], kFrames[3]});
    group->SetButtonState(1001, 0);
    group->SetButtonImage(1001, big);
    EXPECT_EQ(group->GetButtonRect(1001), (Rect{10, 10, 30, 20}));
    EXPECT_EQ(PixelAt(29, 19), kFrames[1]);
    EXPECT_EQ(PixelAt(31, 21), QColor(0, 0, 0));
    group->ShowButtonAt(1001, true, 50, 40);
    EXPECT_EQ(PixelAt(55, 45), kFrames[1]);
    EXPECT_EQ(PixelAt(15, 15), QColor(0, 0, 0));
}

TEST_F(BtnGroupTest, BadgeNumberZeroShowsOnlyWithTheFlag) {
    // Badge at (10+22, 0+2): 16 x 14, the number band 12 high from y = 4.
    auto countNotBadge = [&](CBtnGoup& g) {
        QImage surface = SkinTest::Surface(100, 60);
        QPainter painter(&surface);
        g.Draw(painter);
        painter.end();
        int red = 0, other = 0;
        for (int y = 2; y < 16; ++y) {
            for (int x = 32; x < 48; ++x) {
                (surface.pixelColor(x, y) == QColor(255, 0, 0) ? red : other)++;
            }
        }
        return std::pair{red, other};
    };
    for (bool showZero : {false, true}) {
        CBtnGoup g;
        g.Init(&window, &clicks, RGB(0, 255, 0), showZero);
        g.AddBadgeButton(1001, strip, badge, 10, 0, 22, 2, true, 0, 0);
        const auto [red, other] = countNotBadge(g);
        if (showZero) {
            EXPECT_GT(red, 0);
            EXPECT_GT(other, 0);  // "0" drawn on it
        } else {
            EXPECT_EQ(red, 0);
        }
        g.SetButtonNumber(1001, 3);
        EXPECT_GT(countNotBadge(g).first, 0);
        EXPECT_EQ(g.GetButtonNumber(1001), 3);
    }
    // The badge goes with a new strip and comes back with both images.
    group->AddBadgeButton(1001, strip, badge, 10, 0, 22, 2, true, 0, 5);
    group->SetButtonImage(1001, strip);
    EXPECT_EQ(PixelAt(40, 3), QColor(0, 0, 0));
    group->SetButtonImages(1001, strip, badge);
    EXPECT_EQ(PixelAt(40, 3), QColor(255, 0, 0));
}

// A strip takes its size from its file at once, and each of its frames is decoded only when the
// group first draws the button in that state; all are let go when its window is hidden: a window
// never shown holds no picture of its buttons, a button never hovered only its normal frame, and
// a window shown again paints what it painted before.
TEST_F(BtnGroupTest, FramesAreDecodedWhenFirstDrawnAndLetGoWhenTheWindowHides) {
    const std::string hiddenStrip =
        SkinTest::WriteStrip(dir, "hidden.png", 20, 10, 4, 1, {kFrames[3]});
    CGroupWnd other;
    CBtnGoup* g = other.Group();
    g->Init(&other, &clicks, RGB(255, 255, 255), false);
    const size_t before = SkinImageCacheSize();
    g->AddBadgeButton(1001, strip, badge, 10, 10, 22, 2, true, BTN_NORMAL, 5);
    g->AddButton(1002, hiddenStrip, 40, 40, false, BTN_NORMAL);
    EXPECT_EQ(g->GetButtonRect(1001), (Rect{10, 10, 30, 20}));
    EXPECT_EQ(g->GetButtonSize(1002), QSize(20, 10));
    EXPECT_EQ(g->DecodedFrames(), 0);
    EXPECT_EQ(SkinImageCacheSize(), before);

    // Decoded ahead of the first paint, what it would draw: the normal frame of the shown
    // button (the strip itself goes once the frame is cut out of it) and the badge.
    DecodeShownButtonPictures(&other);
    EXPECT_EQ(g->DecodedFrames(), 1);
    EXPECT_EQ(g->DecodedPictures(), 2);
    EXPECT_EQ(SkinImageCacheSize(), before + 1);
    g->DropPictures();
    EXPECT_EQ(g->DecodedPictures(), 0);
    EXPECT_EQ(SkinImageCacheSize(), before);

    SkinTest::ShowInsideScreen(&other, QPoint(40, 140));
    const QImage first = Testing::ScreenImage(&other);
    EXPECT_EQ(first.pixelColor(15, 15), kFrames[0]);
    EXPECT_EQ(first.pixelColor(33, 13), QColor(255, 0, 0));  // the badge
    EXPECT_EQ(g->DecodedFrames(), 1);                        // not the hidden button's
    // The hover frame when the pointer comes, and the normal one kept when it leaves.
    Testing::MoveTo(&other, QPoint(15, 15));
    EXPECT_EQ(Testing::ScreenImage(&other).pixelColor(15, 15), kFrames[1]);
    EXPECT_EQ(g->DecodedFrames(), 2);
    Testing::MoveTo(&other, QPoint(90, 50));
    EXPECT_EQ(Testing::ScreenImage(&other), first);
    EXPECT_EQ(g->DecodedFrames(), 2);

    other.hide();
    EXPECT_EQ(g->DecodedPictures(), 0);
    EXPECT_EQ(SkinImageCacheSize(), before);
    SkinTest::ShowInsideScreen(&other, QPoint(40, 140));
    EXPECT_EQ(Testing::ScreenImage(&other), first);
    EXPECT_EQ(g->DecodedFrames(), 1);
    Testing::SaveScreenIfFailed(&other);
}

TEST_F(BtnGroupTest, LoadsTheGeneratedCloseButton) {
    group->AddButton(1001, SkinTest::BinaryDir() + "resource\\common\\btn_cls.png", 0, 0, true, 0);
    EXPECT_EQ(group->GetButtonSize(1001), QSize(21, 21));
    // File names are matched without regard to case, as skins are written for Windows.
    group->AddButton(1002, SkinTest::BinaryDir() + "resource/Common/BTN_CLS.png", 30, 0, true, 0);
    EXPECT_EQ(group->GetButtonRect(1002), (Rect{30, 0, 51, 21}));
}

}  // namespace
