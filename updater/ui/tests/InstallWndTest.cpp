#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "testing/WindowSystem.h"
#include "updater/ui/InstallWnd.h"
#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/tests/UpdaterFixture.h"

namespace {

using UpdaterTest::NearColour;
using UpdaterTest::UpdaterHome;
using UpdaterTest::WaitUntil;

const QColor kBarColour(32, 176, 32);  // the first set's "install.bar.bg"

class InstallWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_TRUE(UpdaterApp::LoadSkinSet(0));
        ASSERT_TRUE(wnd.Create(Rect{0, 0, InstallWnd::kWidth, InstallWnd::kHeight},
                               Qt::Tool | Qt::FramelessWindowHint, nullptr));
    }
    void TearDown() override {
        if (wnd.isVisible()) Testing::SaveScreenIfFailed(&wnd);
        wnd.hide();
        SkinImageRegistry::Instance().Clear();
    }
    QImage Shot() {
        wnd.repaint();
        return Testing::ScreenImage(&wnd);
    }

    UpdaterHome m_home;
    InstallWnd wnd;
};

TEST_F(InstallWndTest, TheBarShowsOnlyWithATotalAndFillsItsShare) {
    EXPECT_FALSE(wnd.ProgressBar().IsVisible());
    EXPECT_EQ(wnd.StatusLabel().Text(), "等待大厅退出...");
    EXPECT_EQ(wnd.StatusText(), "");
    wnd.show();
    // The bar lies at (30, 42), 200 x 10; its filling starts 2 pixels in.
    EXPECT_FALSE(NearColour(Shot().pixel(40, 47), kBarColour));

    wnd.SetProgress(30, 120);
    EXPECT_TRUE(wnd.ProgressBar().IsVisible());
    EXPECT_EQ(wnd.ProgressBar().Maximum(), 120);
    EXPECT_EQ(wnd.ProgressBar().Pos(), 30);
    QImage shot = Shot();
    // A quarter of 200 pixels: the filling ends at x 30 + 50 - 2.
    EXPECT_TRUE(NearColour(shot.pixel(33, 47), kBarColour));
    EXPECT_TRUE(NearColour(shot.pixel(76, 47), kBarColour));
    EXPECT_FALSE(NearColour(shot.pixel(82, 47), kBarColour));
    EXPECT_FALSE(NearColour(shot.pixel(200, 47), kBarColour));

    wnd.SetProgress(0, 0);
    EXPECT_FALSE(wnd.ProgressBar().IsVisible());
    EXPECT_FALSE(NearColour(Shot().pixel(40, 47), kBarColour));

    // Totals beyond the bar's range keep their share.
    wnd.SetProgress(6'000'000'000, 12'000'000'000);
    EXPECT_TRUE(wnd.ProgressBar().IsVisible());
    EXPECT_NEAR(static_cast<double>(wnd.ProgressBar().Pos()) / wnd.ProgressBar().Maximum(), 0.5,
                1e-6);
    // A position outside the range leaves the bar where it was.
    wnd.SetProgress(10, 100);
    wnd.SetProgress(150, 100);
    EXPECT_EQ(wnd.ProgressBar().Pos(), 10);
}

TEST_F(InstallWndTest, DotsRunBehindTheTextOnlyWhileTheWindowShows) {
    wnd.SetStatusText("等待大厅程序退出...");
    EXPECT_EQ(wnd.StatusLabel().Text(), "等待大厅程序退出...");
    const std::vector<std::string> dots = {".", "..", "...", "....", ".....", "", "."};
    for (const std::string& expected : dots) {
        wnd.OnTimer(InstallWnd::kTimerDots);
        EXPECT_EQ(wnd.Dots(), expected);
        EXPECT_EQ(wnd.StatusLabel().Text(), "等待大厅程序退出..." + expected);
    }
    wnd.OnTimer(InstallWnd::kTimerDots + 1);  // another timer: nothing
    EXPECT_EQ(wnd.Dots(), ".");

    EXPECT_FALSE(wnd.DotsRunning());
    wnd.show();
    EXPECT_TRUE(wnd.DotsRunning());
    ASSERT_TRUE(WaitUntil([&] { return wnd.Dots() == ".."; }, std::chrono::seconds(10)));
    wnd.hide();
    EXPECT_FALSE(wnd.DotsRunning());
    // A new text keeps the dots it had.
    wnd.SetStatusText("正在安装大厅更新...");
    EXPECT_EQ(wnd.StatusLabel().Text(), "正在安装大厅更新...");
    wnd.OnTimer(InstallWnd::kTimerDots);
    EXPECT_EQ(wnd.StatusLabel().Text(), "正在安装大厅更新......");
}

TEST_F(InstallWndTest, TheLabelIsDrawnCentredOnItsLine) {
    wnd.SetStatusText("大厅更新安装成功...");
    wnd.show();
    const QImage shot = Shot();
    // Dark text pixels in the label's middle, none at its far ends.
    auto dark = [&](int x0, int x1) {
        int count = 0;
        for (int x = x0; x < x1; ++x) {
            for (int y = 15; y < 35; ++y) count += qGray(shot.pixel(x, y)) < 90 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(dark(100, 160), 10);
    EXPECT_EQ(dark(30, 40), 0);
    EXPECT_EQ(dark(220, 230), 0);
}

// Under the status line and the bar the window shows its plain ground and nothing else, so that
// the status reads clearly.
TEST_F(InstallWndTest, NothingShowsUnderTheStatusLine) {
    wnd.SetStatusText("");
    wnd.show();
    const QImage shot = Testing::ScreenImage(&wnd);
    const QColor ground = shot.pixelColor(InstallWnd::kWidth / 2, InstallWnd::kHeight / 2);
    int other = 0;
    for (int y = 10; y < InstallWnd::kHeight - 10; ++y) {
        for (int x = 10; x < InstallWnd::kWidth - 10; ++x) other += shot.pixelColor(x, y) != ground;
    }
    EXPECT_EQ(other, 0);
    Testing::SaveScreenIfFailed(&wnd);
}

}  // namespace
