#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "testing/WindowSystem.h"
#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDHostWnd.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

using Log = std::vector<std::string>;

// A widget that writes every event it gets as "<name> <kind> x,y flags" and fills itself with
// its colour when drawn.
class Probe : public QDWidget {
  public:
    Probe(std::string name, Log& log, QColor colour = Qt::red) : m_log(log), m_colour(colour) {
        SetName(std::move(name));
    }

    int OnMouseDown(const QDEvent& e) override {
        Write("down", e);
        return takes ? 1 : 0;
    }
    int OnMouseDrag(const QDEvent& e) override {
        Write("drag", e);
        return 1;
    }
    void OnMouseUp(const QDEvent& e, bool) override { Write("up", e); }
    void OnMouseMove(const QDEvent& e) override { Write("move", e); }
    void OnMouseEnter(const QDEvent&) override { m_log.push_back(Name() + " enter"); }
    void OnMouseLeave(const QDEvent&) override { m_log.push_back(Name() + " leave"); }
    int OnKeyDown(const QDEvent& e) override {
        m_log.push_back(Name() + " key " + std::to_string(e.keyCode));
        return 1;
    }
    int OnMouseWheel(const QDEvent& e) override {
        m_log.push_back(Name() + " wheel " + std::to_string(e.delta));
        return 1;
    }
    void ReloadImages() override { ++reloads; }
    void Draw(QDCanvas& canvas) override {
        ++draws;
        canvas.Painter().fillRect(0, 0, Width(), Height(), m_colour);
    }

    bool takes = true;
    int draws = 0;
    int reloads = 0;

  private:
    void Write(const char* kind, const QDEvent& e) {
        m_log.push_back(Name() + " " + kind + " " + std::to_string(e.x) + "," +
                        std::to_string(e.y) + " " + std::to_string(e.flags));
    }
    Log& m_log;
    QColor m_colour;
};

// A host that counts the redraw messages it receives.
class CountingHost : public QDHostWnd {
  public:
    using QDHostWnd::QDHostWnd;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_QDUI_REDRAW) ++redraws;
        if (id == WM_QDUI_SKINCHANGED) ++skinChanges;
        return QDHostWnd::OnMessage(id, wParam, lParam);
    }
    int redraws = 0;
    int skinChanges = 0;
};

using UiTest::Mouse;

// A host of 200 x 100 with widgets a at (10, 10, 50 x 30) and b at (100, 10, 50 x 30); a holds
// the child c at (5, 5, 10 x 10).
class WidgetTree : public ::testing::Test {
  protected:
    void SetUp() override {
        host.Create(Rect{0, 0, 200, 100}, Qt::Window | Qt::FramelessWindowHint, nullptr);
        host.resize(200, 100);
        a.SetBounds(10, 10, 50, 30);
        b.SetBounds(100, 10, 50, 30);
        c.SetBounds(5, 5, 10, 10);
        a.AddChild(&c);
        Root().AddChild(&a);
        Root().AddChild(&b);
    }
    QDRootWidget& Root() { return host.Root(); }

    Log log;
    CountingHost host;
    Probe a{"a", log, Qt::red}, b{"b", log, Qt::green}, c{"c", log, Qt::blue};
};

TEST_F(WidgetTree, OriginsAndHitTestsFollowTheTree) {
    EXPECT_EQ(c.Origin(), QPoint(15, 15));
    EXPECT_EQ(Root().HitTest(16, 16), &c);
    EXPECT_EQ(Root().HitTest(12, 12), &a);
    EXPECT_EQ(Root().HitTest(160, 50), &Root());
    // A later child is hit first; a hidden one not at all.
    Probe over("over", log);
    over.SetBounds(0, 0, 200, 100);
    Root().AddChild(&over);
    EXPECT_EQ(Root().HitTest(16, 16), &over);
    over.SetVisible(false);
    EXPECT_EQ(Root().HitTest(16, 16), &c);
    // Moving the parent moves the child's origin; so does adding a placed widget below a placed
    // parent.
    a.SetPosition(20, 30);
    EXPECT_EQ(c.Origin(), QPoint(25, 35));
    Probe late("late", log);
    late.SetBounds(1, 2, 3, 4);
    c.AddChild(&late);
    EXPECT_EQ(late.Origin(), QPoint(26, 37));
    EXPECT_EQ(Root().AddChild(&Root()), 0);
    EXPECT_EQ(c.AddChild(&a), 0);  // a holds c: no cycle
    EXPECT_EQ(Root().AddChild(nullptr), 0);
    EXPECT_EQ(Root().AddChild(&a), 1);
    EXPECT_EQ(Root().Children().size(), 3u);
}

TEST_F(WidgetTree, PropertiesKeepTheirFirstValue) {
    EXPECT_EQ(a.GetProperty("Picture"), "");
    EXPECT_EQ(a.AddProperty("Picture", "install.watermark"), 1);
    EXPECT_EQ(a.AddProperty("Picture", "other"), 0);
    EXPECT_EQ(a.GetProperty("Picture"), "install.watermark");
}

TEST_F(WidgetTree, PressesGoToTheDeepestTakerAndBubbleUp) {
    struct Case {
        const char* name;
        bool cTakes, aTakes;
        bool cInput;  // c's input enabled
        int result;
        Log expected;
        QDWidget* capture;  // member offset: c, a or none
    };
    const Case cases[] = {
        {"taken by c", true, true, true, 1, {"c down 1,1 8"}, &c},
        {"bubbles to a", false, true, true, 1, {"c down 1,1 8", "a down 6,6 8"}, &a},
        {"taken by nobody", false, false, true, 0, {"c down 1,1 8", "a down 6,6 8"}, nullptr},
        {"swallowed by a disabled widget", true, true, false, 1, {}, nullptr},
    };
    for (const Case& k : cases) {
        log.clear();
        c.takes = k.cTakes;
        a.takes = k.aTakes;
        c.SetInputEnabled(k.cInput);
        EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 16, 16)), k.result) << k.name;
        EXPECT_EQ(log, k.expected) << k.name;
        EXPECT_EQ(Root().CaptureWidget(), k.capture) << k.name;
        Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 16, 16), false);
    }
}

TEST_F(WidgetTree, TheCaptureWidgetGetsEveryDragAndTheRelease) {
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 40, 30)), 1);
    EXPECT_EQ(Root().OnMouseDrag(Mouse(QDEVT_DRAG, 120, 20)), 1);  // over b
    Root().OnMouseDrag(Mouse(QDEVT_DRAG, -30, 250));               // outside the window
    // A second button while the first is held goes to the same widget.
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 150, 90, QDEVF_RBUTTON)), 1);
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 170, 80), false);
    EXPECT_EQ(Root().CaptureWidget(), nullptr);
    EXPECT_EQ(Root().OnMouseDrag(Mouse(QDEVT_DRAG, 20, 20)), 0);
    EXPECT_EQ(log, (Log{"a down 30,20 8", "a drag 110,10 8", "a drag -40,240 8", "a down 140,80 32",
                        "a up 160,70 8"}));
}

TEST_F(WidgetTree, OnlyTheFirstPressTakerSeesBothDoubleClickBits) {
    const int dbl = QDEVF_DBLCLK | QDEVF_DBLCLK_SAME | QDEVF_LBUTTON;
    Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 40, 30));
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 40, 30), false);
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 40, 30, dbl)), 1);
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 40, 30), false);
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 120, 20, dbl)), 1);
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 120, 20), false);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[2], "a down 30,20 " + std::to_string(dbl));
    EXPECT_EQ(log[4], "b down 20,10 " + std::to_string(QDEVF_DBLCLK | QDEVF_LBUTTON));
    // The double-click bit alone ends the press sequence: the last taker is forgotten.
    log.clear();
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 120, 20, QDEVF_DBLCLK)), 0);
    EXPECT_EQ(Root().LastPressedWidget(), nullptr);
    EXPECT_TRUE(log.empty());
    // A press on nothing that carries both bits after a taken press still counts as taken.
    Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 120, 20));
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 120, 20), false);
    EXPECT_EQ(Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 180, 90, dbl)), 1);
}

TEST_F(WidgetTree, HoverLeavesThenEntersThenMoves) {
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 12, 12, 0));
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 13, 12, 0));
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 110, 12, 0));
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 180, 90, 0));  // on no widget
    EXPECT_EQ(log, (Log{"a enter", "a move 2,2 0", "a move 3,2 0", "a leave", "b enter",
                        "b move 10,2 0", "b leave"}));
    EXPECT_EQ(Root().HoveredWidget(), nullptr);
    // A widget whose input is off passes the hover to its parent.
    log.clear();
    c.SetInputEnabled(false);
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 16, 16, 0));
    EXPECT_EQ(log, (Log{"a enter", "a move 6,6 0"}));
    log.clear();
    Root().CancelHover();
    EXPECT_EQ(log, (Log{"a leave"}));
    EXPECT_EQ(Root().HoveredWidget(), nullptr);
}

TEST_F(WidgetTree, KeysAndWheelReachOnlyTheFocusWidget) {
    QDEvent key;
    key.type = QDEVT_KEY_DOWN;
    key.keyCode = 32;
    QDEvent wheel;
    wheel.type = QDEVT_WHEEL;
    wheel.delta = -120;
    EXPECT_EQ(Root().DispatchKey(key), 0);
    EXPECT_EQ(Root().DispatchWheel(wheel), 0);
    EXPECT_TRUE(log.empty());
    Root().SetFocusWidget(&b);
    EXPECT_EQ(Root().DispatchKey(key), 1);
    EXPECT_EQ(Root().DispatchWheel(wheel), 1);
    key.type = QDEVT_KEY_UP;
    EXPECT_EQ(Root().DispatchKey(key), 0);  // b's key-up is the base's: not taken
    EXPECT_EQ(log, (Log{"b key 32", "b wheel -120"}));
}

TEST_F(WidgetTree, AWidgetLeavingTheTreeIsForgotten) {
    auto d = std::make_unique<Probe>("d", log);
    d->SetBounds(0, 60, 20, 20);
    auto inner = std::make_unique<Probe>("inner", log);
    inner->SetBounds(0, 0, 10, 10);
    d->AddChild(inner.get());
    Root().AddChild(d.get());
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 5, 65, 0));
    Root().OnMouseDown(Mouse(QDEVT_BUTTON_DOWN, 5, 65));
    Root().SetFocusWidget(inner.get());
    ASSERT_EQ(Root().CaptureWidget(), inner.get());
    d.reset();  // inner's parent goes: every pointer into that part of the tree is dropped
    EXPECT_EQ(Root().CaptureWidget(), nullptr);
    EXPECT_EQ(Root().HoveredWidget(), nullptr);
    EXPECT_EQ(Root().FocusWidget(), nullptr);
    EXPECT_EQ(Root().LastPressedWidget(), nullptr);
    EXPECT_EQ(inner->Parent(), nullptr);
    EXPECT_EQ(Root().Children().size(), 2u);
    Root().OnMouseMove(Mouse(QDEVT_MOVE, 5, 65, 0));
    Root().OnMouseUp(Mouse(QDEVT_BUTTON_UP, 5, 65), false);
}

TEST_F(WidgetTree, InvalidationsUniteIntoOneRectangle) {
    Root().ClearRedrawState();
    c.InvalidateArea(1, 1, 2, 2);  // (16, 16) to (18, 18)
    EXPECT_EQ(Root().DirtyRect(), (Rect{16, 16, 18, 18}));
    EXPECT_TRUE(Root().IsRedrawPending());
    EXPECT_TRUE(Root().IsRedrawPosted());
    b.SetPosition(100, 50);  // the old and the new area
    EXPECT_EQ(Root().DirtyRect(), (Rect{16, 10, 150, 80}));
    Root().ClearRedrawState();
    b.SetVisible(false);
    EXPECT_EQ(Root().DirtyRect(), (Rect{100, 50, 150, 80}));
    Root().ClearRedrawState();
    b.InvalidateAll();  // hidden: nothing
    b.SetRect(b.GetRect());
    EXPECT_TRUE(Root().DirtyRect().IsEmpty());
    EXPECT_FALSE(Root().IsRedrawPending());
}

TEST_F(WidgetTree, TenInvalidationsPostOneRedrawAndPaintOnce) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    host.redraws = 0;
    a.draws = b.draws = 0;
    for (int i = 0; i < 10; ++i) {
        a.InvalidateArea(i, 0, 2, 2);
        b.InvalidateAll();
    }
    EXPECT_EQ(host.redraws, 0);
    QApplication::processEvents();
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);
    EXPECT_FALSE(Root().IsRedrawPending());
    EXPECT_FALSE(Root().IsRedrawPosted());
    QApplication::processEvents();
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(a.draws, 1);
}

TEST_F(WidgetTree, PaintsEachWidgetInItsOwnRectangle) {
    Probe wide("wide", log, Qt::yellow);  // reaches out of c, its parent: drawn outside it
    wide.SetBounds(8, 0, 30, 4);
    c.AddChild(&wide);
    Probe hidden("hidden", log, Qt::magenta);
    hidden.SetBounds(0, 0, 200, 100);
    hidden.SetVisible(false);
    Root().AddChild(&hidden);
    a.SetDebugFrame(true);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shot = Testing::ScreenImage(&host);
    const auto colour = [&](int x, int y) { return shot.pixelColor(x, y); };
    EXPECT_EQ(colour(30, 30), QColor(Qt::red));
    EXPECT_EQ(colour(16, 16), QColor(Qt::blue));
    EXPECT_EQ(colour(120, 20), QColor(Qt::green));
    EXPECT_EQ(colour(35, 16), QColor(Qt::yellow));  // beyond c's right edge at 25
    EXPECT_EQ(colour(10, 25), QColor(255, 0, 0));   // a's debug frame
    EXPECT_EQ(hidden.draws, 0);
    if (HasFailure()) UiTest::SaveShot(shot, "tree_paint");
}

TEST_F(WidgetTree, SkinChangeReloadsEveryWidgetAndReachesChildWindows) {
    CountingHost* child = new CountingHost(&host);  // a child window
    child->Create(Rect{0, 0, 20, 20}, Qt::Widget, &host);
    Probe inChild("inChild", log);
    child->Root().AddChild(&inChild);
    CountingHost* grandchild = new CountingHost();
    grandchild->Create(Rect{0, 0, 5, 5}, Qt::Widget, child);
    CountingHost* popup = new CountingHost();  // owned, but a window of its own
    popup->Create(Rect{0, 0, 20, 20}, Qt::Tool, &host);

    EXPECT_EQ(Platform::SendMsg(&host, WM_QDUI_SKINCHANGED, 2, 0), 1);
    EXPECT_EQ(a.reloads, 1);
    EXPECT_EQ(c.reloads, 1);
    EXPECT_EQ(b.reloads, 1);
    EXPECT_EQ(child->skinChanges, 1);
    EXPECT_EQ(inChild.reloads, 1);
    EXPECT_EQ(grandchild->skinChanges, 1);
    EXPECT_EQ(popup->skinChanges, 0);
    // A child window passes the message on only when asked to.
    Platform::SendMsg(child, WM_QDUI_SKINCHANGED, 0, 0);
    EXPECT_EQ(grandchild->skinChanges, 1);
    Platform::SendMsg(child, WM_QDUI_SKINCHANGED, 0, 1);
    EXPECT_EQ(grandchild->skinChanges, 2);
    child->Root().RemoveAllChildren();
}

TEST_F(WidgetTree, TheHostTurnsMouseInputIntoTreeEvents) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    Testing::MoveTo(&host, QPoint(12, 12));
    Testing::MoveTo(&host, QPoint(110, 12));
    // Shift held: the window's own overloads, the path Testing's helpers take, carry it.
    QWindow* window = host.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(110, 12));
    Testing::Settle();
    EXPECT_TRUE(host.IsMouseCaptured());
    Testing::MoveTo(&host, QPoint(250, 140));  // outside the window: still b's drag
    QTest::mouseRelease(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 140));
    Testing::Settle();
    EXPECT_FALSE(host.IsMouseCaptured());
    const int press = QDEVF_LBUTTON | QDEVF_SHIFT;
    const Log expected = {"a enter",
                          "a move 2,2 0",
                          "a leave",
                          "b enter",
                          "b move 10,2 0",
                          "b down 10,2 " + std::to_string(press),
                          "b drag 150,130 " + std::to_string(QDEVF_LBUTTON),
                          "b up 150,130 " + std::to_string(press)};
    EXPECT_EQ(log, expected);
    // A press that nothing takes holds nothing.
    b.takes = false;
    Testing::Press(&host, QPoint(180, 90));
    EXPECT_FALSE(host.IsMouseCaptured());
    Testing::Release(&host, QPoint(180, 90));
}

TEST_F(WidgetTree, TheHostMarksTheSecondPressOfADoubleClick) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Through the window, as the platform delivers them: press, release, press, release.
    Testing::DoubleClick(&host, QPoint(40, 30));
    QWindow* window = host.windowHandle();
    const int dbl = QDEVF_LBUTTON | QDEVF_DBLCLK | QDEVF_DBLCLK_SAME;
    EXPECT_EQ(log, (Log{"a enter", "a move 30,20 0", "a down 30,20 8", "a up 30,20 8",
                        "a down 30,20 " + std::to_string(dbl), "a up 30,20 8"}));
    // The second press of a right double click makes no event, so its release finds no taker.
    log.clear();
    QTest::mouseDClick(window, Qt::RightButton, Qt::NoModifier, QPoint(40, 30), 600);
    EXPECT_EQ(log, (Log{"a down 30,20 32", "a up 30,20 32"}));
    // The mouse leaving the window ends the hover.
    log.clear();
    QTest::mouseMove(window, QPoint(110, 12), 600);
    Testing::LeaveAll();
    EXPECT_EQ(log, (Log{"a leave", "b enter", "b move 10,2 0", "b leave"}));
    EXPECT_EQ(Root().HoveredWidget(), nullptr);
}

}  // namespace
