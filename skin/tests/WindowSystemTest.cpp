// The tests' window-system input and screen pictures: a modal window blocks input to the
// others as it does for a person, a pop-up placed off the screen cannot be clicked, and the
// picture is what the window put on the screen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "testing/WindowSystem.h"

namespace {

// A click and wheel target for the tests below. It tallies the input that reaches it, so a test
// can tell delivered input from blocked input, and it paints itself solid red so that its pixels
// stand out in a screen picture.
class Counter : public QWidget {
  public:
    using QWidget::QWidget;
    int presses = 0;
    int wheelSteps = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Qt reports 120 units of angle per wheel notch, so this adds signed notches: -240 counts as
    // -2. Integer division drops anything short of a full notch.
    void wheelEvent(QWheelEvent* event) override { wheelSteps += event->angleDelta().y() / 120; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(WindowSystem, AModalWindowBlocksInputToOthersButNotToItsTransientChildren) {
    QWidget main;
    main.setGeometry(50, 50, 300, 200);
    auto* target = new Counter(&main);
    target->setGeometry(10, 10, 100, 50);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    Testing::Click(target);
    EXPECT_EQ(target->presses, 1);

    QDialog modal;
    modal.setGeometry(400, 50, 200, 100);
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
    // The count must stay at 1 from the click made before the dialog opened.
    Testing::Click(target);
    EXPECT_EQ(target->presses, 1) << "a click through an application-modal window";

    // A top-level window whose window-system parent is the modal one takes input.
    Counter child;
    child.setWindowFlags(Qt::Tool);
    child.setGeometry(400, 200, 100, 50);
    // Asking for winId() makes the native window now. Before that windowHandle() would be null,
    // and the transient parent has to be set before the window is shown.
    child.winId();
    child.windowHandle()->setTransientParent(modal.windowHandle());
    child.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&child));
    Testing::Click(&child);
    EXPECT_EQ(child.presses, 1);

    modal.hide();
    Testing::Click(target);
    // Exactly 2: the click is let through again, and the one made while the dialog was up was
    // dropped, not held back for later.
    EXPECT_EQ(target->presses, 2);
}

TEST(WindowSystem, APointOutsideTheScreenOrAHiddenWidgetCannotBeClicked) {
    QWidget main;
    // With the window starting at x = -150, the target covers x -140 to -41, wholly left of a
    // screen that begins at 0.
    main.setGeometry(-150, 50, 300, 200);
    auto* target = new Counter(&main);
    target->setGeometry(10, 10, 100, 50);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_FALSE(Testing::OnScreen(&main));
    // The macro catches the failure that Click reports and passes only if there is exactly one,
    // containing this text.
    EXPECT_NONFATAL_FAILURE(Testing::Click(target), "outside the screen");
    EXPECT_EQ(target->presses, 0);

    // Back on the screen first, so that being hidden is the only reason left for the next click to
    // fail.
    main.move(50, 50);
    EXPECT_TRUE(Testing::OnScreen(&main));
    target->hide();
    EXPECT_NONFATAL_FAILURE(Testing::Click(target), "not shown");
}

TEST(WindowSystem, KeysAndTextGoToTheFieldThePersonClicked) {
    QWidget main;
    main.setGeometry(50, 50, 300, 200);
    auto* first = new QLineEdit(&main);
    first->setGeometry(10, 10, 200, 24);
    auto* second = new QLineEdit(&main);
    second->setGeometry(10, 50, 200, 24);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(&main);

    // The second field is clicked because the first comes earlier in the tab order; text landing
    // there would show that the click had not moved the focus.
    Testing::Click(second);
    Testing::Type(second, QString::fromUtf8("ab测试"));
    Testing::Key(second, Qt::Key_Backspace);
    EXPECT_EQ(second->text(), QString::fromUtf8("ab测"));
    EXPECT_TRUE(first->text().isEmpty());
}

TEST(WindowSystem, TheWheelReachesTheWidgetUnderThePointer) {
    QWidget main;
    main.setGeometry(50, 50, 300, 200);
    auto* target = new Counter(&main);
    target->setGeometry(100, 100, 100, 50);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Testing::Wheel(target, QPoint(), -2);
    Testing::Wheel(target, QPoint(), 1);
    // -2 + 1 = -1, so both direction and amount have to arrive intact.
    EXPECT_EQ(target->wheelSteps, -1);
}

TEST(WindowSystem, TheScreenImageOfAChildAtAnOffsetIsWhatItsWindowShowsThere) {
    QWidget main;
    main.setGeometry(50, 50, 300, 200);
    QPalette palette = main.palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    main.setPalette(palette);
    main.setAutoFillBackground(true);
    auto* child = new Counter(&main);
    child->setGeometry(40, 30, 60, 20);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QImage image = Testing::ScreenImage(child);
    ASSERT_EQ(image.size(), QSize(60, 20));
    // Two opposite corners and the middle: in a 60 by 20 picture the last pixel is (59, 19), so a
    // cut-out shifted by even one pixel would show the parent's blue.
    for (QPoint p : {QPoint(0, 0), QPoint(59, 19), QPoint(30, 10)}) {
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    }
    const QImage whole = Testing::ScreenImage(&main);
    // The child begins at (40, 30), which makes (39, 29) the parent's last pixel diagonally before
    // it.
    EXPECT_EQ(whole.pixelColor(39, 29), QColor(0, 0, 255));
    EXPECT_EQ(whole.pixelColor(40, 30), QColor(Qt::red));
}

}  // namespace
