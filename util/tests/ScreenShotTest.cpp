/*
 * Checks screenshots against real files in a temporary folder. The fixture makes a skin folder
 * holding a red logo and fixes the clock, so the path of a saved shot is known beforehand. Each
 * test calls Init with the skin folder, the save folder and the logo's alpha, then saves an image,
 * and the first two read the JPEG back. JPEG is lossy, so colours are compared with limits, not
 * for equality.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "util/ScreenShot.h"

namespace {

namespace fs = std::filesystem;

class ScreenShotFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/util_shot_XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        m_dir = mkdtemp(pattern);
        fs::create_directories(m_dir + "/skin/Common");
        QImage logo(20, 10, QImage::Format_ARGB32);
        logo.fill(qRgba(255, 0, 0, 255));
        ASSERT_TRUE(logo.save(QString::fromStdString(m_dir + "/skin/Common/logo.png")));
        m_shot.SetClock([] {
            std::tm t{};
            // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 become 2026-03 in the
            // expected path.
            t.tm_year = 126;
            t.tm_mon = 2;
            t.tm_mday = 5;
            t.tm_hour = 9;
            t.tm_min = 7;
            t.tm_sec = 2;
            return t;
        });
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, ec);
        fs::remove_all(m_dir, ec);
    }
    std::string m_dir;
    CScreenShot m_shot;
};

TEST_F(ScreenShotFiles, SavesTheWindowWithTheLogo) {
    // The save folder is given with a backslash, yet the path returned below has '/' throughout.
    m_shot.Init(m_dir + "/skin/", m_dir + "\\shots", 255);
    ASSERT_NE(m_shot.Logo(), nullptr);
    QWidget window;
    window.resize(100, 60);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);

    const std::string path = m_shot.Capture("screenshot", 30, 20, window);
    EXPECT_EQ(path, m_dir + "/shots/screenshot/2026-03-05/09-07-02.jpg");
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(path), "JPG"));
    EXPECT_EQ(saved.size(), QSize(100, 60));
    // The 20x10 logo lies at (30, 20), so (40, 25) is its middle, clear of edges that JPEG smears.
    const QColor logo = saved.pixelColor(40, 25);
    EXPECT_GT(logo.red(), 200);
    EXPECT_LT(logo.green(), 60);
    const QColor outside = saved.pixelColor(5, 5);
    EXPECT_GT(outside.green(), 200);
}

TEST_F(ScreenShotFiles, BlendsTheLogoWithItsAlpha) {
    m_shot.Init(m_dir + "/skin/", m_dir + "/shots", 80);
    QImage white(50, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    const std::string path = m_shot.Save("g", 0, 0, white);
    ASSERT_FALSE(path.empty());
    QImage saved(QString::fromStdString(path));
    const QColor c = saved.pixelColor(10, 5);
    // 80/255 of red over white: green and blue near 255 * 175 / 255.
    EXPECT_NEAR(c.green(), 175, 12);
    EXPECT_GT(c.red(), 240);
}

TEST_F(ScreenShotFiles, RefusesBadFoldersAndNames) {
    m_shot.Init(m_dir + "/skin/", m_dir + "/shots", 255);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const char* sub : {"..", "a/b", "/abs", "C:\\x", ""}) {
        EXPECT_EQ(m_shot.Save(sub, 0, 0, image), "") << sub;
    }
    EXPECT_FALSE(fs::exists(m_dir + "/shots/a"));
    // A save folder that cannot be made: failure, not a path.
    std::ofstream(m_dir + "/file") << "x";
    // "file" is a regular file, so no folder can be made beneath it.
    m_shot.Init(m_dir + "/skin/", m_dir + "/file/shots", 255);
    EXPECT_EQ(m_shot.Save("g", 0, 0, image), "");
    // Each step makes one level: a save folder whose parent is missing is not made.
    m_shot.Init(m_dir + "/skin/", m_dir + "/no/shots", 255);
    EXPECT_EQ(m_shot.Save("g", 0, 0, image), "");
    EXPECT_FALSE(fs::exists(m_dir + "/no"));
    // No logo: the shot is saved without it.
    m_shot.Init(m_dir + "/none/", m_dir + "/shots", 255);
    EXPECT_EQ(m_shot.Logo(), nullptr);
    EXPECT_FALSE(m_shot.Save("g", 0, 0, image).empty());
}

}  // namespace
