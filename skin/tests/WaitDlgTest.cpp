// The wait window: its count-down, the animated dots, a skin without a background, and calls
// from another thread that are carried over to the user-interface thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "skin/WaitDlg.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

const QColor kBackground(20, 90, 60);
const QColor kText(250, 250, 250);
constexpr int kHour = 3600 * 1000;  // timers that never fire during a test

class WaitDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("wait"));
        SkinTest::WriteStrip(root, "wait/bkg.png", 340, 75, 1, 1, {kBackground});
        WriteConfig("wait", kText);
        folder = root.filePath("wait").toStdString() + "\\";
        owner.resize(900, 700);
        owner.move(40, 30);
        owner.show();
    }

    void WriteConfig(const char* sub, const QColor& colour) {
        QFile config(root.filePath(QString(sub) + "/config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QString("[config]\ntextcolor=%1,%2,%3\n")
                         .arg(colour.red())
                         .arg(colour.green())
                         .arg(colour.blue())
                         .toLatin1());
    }

    // A box whose timers are driven by the test.
    std::unique_ptr<CWaitDlg> Make() {
        auto dlg = std::make_unique<CWaitDlg>(&owner, kHour, kHour);
        dlg->Init(folder);
        return dlg;
    }

    QTemporaryDir root;
    std::string folder;
    SkinTest::OwnerRecorder owner;
};

TEST_F(WaitDlgTest, InitTakesThePictureSizeCentresOnTheOwnerAndStaysHidden) {
    auto dlg = Make();
    EXPECT_EQ(dlg->size(), QSize(340, 75));
    const QRect o = owner.frameGeometry();
    EXPECT_EQ(dlg->pos(), QPoint((o.left() * 2 + o.width()) / 2 - 170,
                                 (o.top() * 2 + o.height()) / 2 - 75 / 2));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Text(), "正在加载数据");
    EXPECT_EQ(dlg->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(WaitDlgTest, TheCountdownHidesOnItsLastTickAndZeroNever) {
    struct Case {
        int timeout;
        int hiddenAfter;  // ticks; 0 = still shown after twelve
    };
    const Case cases[] = {{3, 3}, {1, 1}, {5, 5}, {0, 0}, {-2, 0}};
    for (const Case& c : cases) {
        auto dlg = Make();
        dlg->ShowWaitDlg("正在选择最优网络线路...", c.timeout);
        ASSERT_TRUE(dlg->isVisible());
        int hiddenAt = 0;
        for (int tick = 1; tick <= 12 && hiddenAt == 0; ++tick) {
            dlg->OnTimer(CWaitDlg::kCountdownTimer);
            dlg->OnTimer(CWaitDlg::kAnimateTimer);  // the dots never hide it
            if (!dlg->isVisible()) hiddenAt = tick;
        }
        EXPECT_EQ(hiddenAt, c.hiddenAfter) << c.timeout;
    }
}

TEST_F(WaitDlgTest, ALaterShowReplacesTextAndCountdownAndHideEndsIt) {
    auto dlg = Make();
    dlg->ShowWaitDlg("第一", 2);
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    dlg->ShowWaitDlg("第二", 3);
    EXPECT_EQ(dlg->Text(), "第二");
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_TRUE(dlg->isVisible());
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_FALSE(dlg->isVisible());

    // Hide before the time-out: the count-down is over, and a later show with 0 stays up.
    dlg->ShowWaitDlg("第三", 2);
    dlg->Hide();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Countdown(), 0);
    dlg->ShowWaitDlg("第四", 0);
    for (int tick = 0; tick < 4; ++tick) dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_TRUE(dlg->isVisible());
    // Enter and Esc do nothing.
    Testing::Key(dlg.get(), Qt::Key_Escape);
    Testing::Key(dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
}

// The dots' timer runs while the box is shown and the count-down's while a count-down is on:
// a hidden box wakes nobody.
TEST_F(WaitDlgTest, ItsTimersRunOnlyWhileTheyHaveWork) {
    auto dlg = Make();
    const auto running = [&] {
        return std::pair(dlg->IsTimerRunning(CWaitDlg::kAnimateTimer),
                         dlg->IsTimerRunning(CWaitDlg::kCountdownTimer));
    };
    EXPECT_EQ(running(), std::pair(false, false));
    dlg->ShowWaitDlg("正在加载数据", 0);
    EXPECT_EQ(running(), std::pair(true, false));
    dlg->ShowWaitDlg("正在加载数据", 2);
    EXPECT_EQ(running(), std::pair(true, true));
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_EQ(running(), std::pair(true, true));
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(running(), std::pair(false, false));
    dlg->ShowWaitDlg("正在加载数据", 5);
    dlg->Hide();
    EXPECT_EQ(running(), std::pair(false, false));
    // Hidden some other way, the count-down still runs out.
    dlg->ShowWaitDlg("正在加载数据", 2);
    dlg->hide();
    EXPECT_EQ(running(), std::pair(false, true));
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    dlg->OnTimer(CWaitDlg::kCountdownTimer);
    EXPECT_EQ(dlg->Countdown(), 0);
    EXPECT_EQ(running(), std::pair(false, false));
}

TEST_F(WaitDlgTest, EachPaintAddsADotUpToThreeAndDrawsTheText) {
    auto dlg = Make();
    dlg->ShowWaitDlg("正在加载数据", 0);
    const QString expected[] = {"正在加载数据", "正在加载数据.", "正在加载数据..",
                                "正在加载数据...", "正在加载数据"};
    for (const QString& text : expected) {
        // Each paint adds a dot: grab() is one paint of the window, which this test counts; what
        // reaches the screen is checked by the tests below.
        const QImage shot = dlg->grab().toImage();
        EXPECT_EQ(dlg->LastPaintedText(), text);
        EXPECT_GT(SkinTest::CountNear(shot, QRect(130, 30, 180, 15), kText), 20);
        EXPECT_EQ(shot.pixelColor(100, 40), kBackground);
        // Nothing below the text's line.
        const int below = dlg->TextPaintRect().bottom() + 1;
        EXPECT_EQ(SkinTest::CountOther(shot, QRect(130, below, 180, 75 - below), kBackground), 0);
    }
    // An empty text shows the background alone and keeps the dots where they were (one grab,
    // one counted paint, as above).
    dlg->ShowWaitDlg("", 0);
    const QImage bare = dlg->grab().toImage();
    EXPECT_EQ(SkinTest::CountOther(bare, bare.rect(), kBackground), 0);
    dlg->ShowWaitDlg("x", 0);
    dlg->grab();
    EXPECT_EQ(dlg->LastPaintedText(), "x.");
}

TEST_F(WaitDlgTest, TheRealTimersAnimateAndTimeOut) {
    CWaitDlg dlg(&owner, 5, 20);
    dlg.Init(folder);
    dlg.ShowWaitDlg("等待", 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.LastPaintedText() == "等待..."; }, 5000));
    dlg.ShowWaitDlg("等待", 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 5000));
}

TEST_F(WaitDlgTest, CallsFromAnotherThreadRunOnTheUserInterfaceThread) {
    auto dlg = Make();
    theWaitDlg = dlg.get();
    std::thread worker([] { theWaitDlg->ShowWaitDlg("正在加载数据", 0); });
    worker.join();
    // Nothing of the window was touched by the worker: the call waits for the event loop.
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->isVisible(); }, 5000));

    std::thread hider([] {
        theWaitDlg->ShowWaitDlg("第二", 4);
        theWaitDlg->Hide();
    });
    hider.join();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 5000));
    EXPECT_EQ(dlg->Text(), "第二");  // handled in the order they were made
    EXPECT_EQ(dlg->Countdown(), 0);
    theWaitDlg = nullptr;
}

TEST_F(WaitDlgTest, WithoutABackgroundTheSizeStaysAndNoSkinAddsOne) {
    ASSERT_TRUE(QDir(root.path()).mkpath("bare"));
    WriteConfig("bare", kText);
    CWaitDlg dlg(&owner, kHour, kHour);
    dlg.resize(200, 60);
    dlg.Init(root.filePath("bare").toStdString() + "/");
    EXPECT_EQ(dlg.size(), QSize(200, 60));
    dlg.SetSkin(folder);  // this folder has a bkg.png
    dlg.ShowWaitDlg("文字", 0);
    const QImage shot = Testing::ScreenImage(&dlg);
    EXPECT_NE(shot.pixelColor(20, 20), kBackground);
    EXPECT_GT(SkinTest::CountNear(shot, QRect(130, 30, 70, 15), kText), 5);
}

TEST_F(WaitDlgTest, ASkinSwitchReplacesThePictureAndTheColourOnly) {
    auto dlg = Make();
    ASSERT_TRUE(QDir(root.path()).mkpath("other"));
    SkinTest::WriteStrip(root, "other/bkg.png", 100, 40, 1, 1, {QColor(1, 1, 1)});
    WriteConfig("other", QColor(255, 0, 0));
    dlg->SetSkin(root.filePath("other").toStdString() + "/");
    EXPECT_EQ(dlg->size(), QSize(340, 75));
    dlg->ShowWaitDlg("红色的字", 0);
    const QImage shot = Testing::ScreenImage(dlg.get());
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(1, 1, 1));
    EXPECT_GT(SkinTest::CountNear(shot, QRect(130, 30, 60, 10), QColor(255, 0, 0)), 10);
}

TEST_F(WaitDlgTest, TheDefaultSkinHoldsTheTextOnItsPicture) {
    CWaitDlg dlg(&owner, kHour, kHour);
    dlg.Init(SkinTest::BinaryDir() + "resource/wait/");
    EXPECT_EQ(dlg.size(), QSize(340, 75));
    dlg.ShowWaitDlg("正在选择最优网络线路...", 0);
    const QImage shot = Testing::ScreenImage(&dlg);
    const QColor text = ToQColor(
        IniReadColor("config", "textcolor", SkinTest::BinaryDir() + "resource/wait/config.ini"));
    EXPECT_NE(text, shot.pixelColor(5, 5));
    EXPECT_GT(SkinTest::CountNear(shot, QRect(130, 30, 180, 15), text), 20);
}

// The smallest rectangle holding every pixel of image that is not background.
QRect InkBox(const QImage& image, const QColor& background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The start-up's text with its dots in the lobby's face (宋体 is drawn in the CJK face that
// stands for it, taller and wider than the skin's rectangle was made for): what the screen shows
// of it is the whole text, as large as the text drawn without any bound.
TEST_F(WaitDlgTest, TheScreenShowsTheWholeText) {
    auto dlg = Make();
    for (const char* text : {"正在选择最优网络线路...", "正在加载数据"}) {
        SCOPED_TRACE(text);
        for (int paint = 0; paint < 4; ++paint) {
            dlg->ShowWaitDlg(text, 0);
            Testing::Settle();
            const QImage shown = Testing::ScreenImage(dlg.get());
            Testing::SaveScreenIfFailed(dlg.get());
            const QString painted = dlg->LastPaintedText();
            ASSERT_TRUE(painted.startsWith(QString::fromUtf8(text)));
            QImage free(800, 100, QImage::Format_ARGB32_Premultiplied);
            free.fill(kBackground);
            QPainter painter(&free);
            painter.setFont(*GetFont("宋体,15,0"));
            painter.setPen(kText);
            painter.drawText(QRect(10, 10, 780, 80), Qt::AlignLeft | Qt::AlignTop, painted);
            painter.end();
            const QRect whole = InkBox(free, kBackground);
            const QRect onScreen = InkBox(shown.copy(QRect(100, 0, 240, 75)), kBackground);
            EXPECT_EQ(onScreen.size(), whole.size()) << painted.toStdString();
            EXPECT_EQ(onScreen.top(), whole.top() - 10 + 30) << painted.toStdString();
            dlg->OnTimer(CWaitDlg::kAnimateTimer);
        }
    }
}

}  // namespace
