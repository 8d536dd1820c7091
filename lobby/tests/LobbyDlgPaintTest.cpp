#include <gtest/gtest.h>

#include <QTest>

#include "lobby/tests/LobbyFixture.h"

namespace {

using LobbyTest::kBackground;
using LobbyTest::kLogo;
using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;
using LobbyTest::VipCell;

class LobbyPaintTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        LobbyTest::WriteTestSkin(home, "paint", true, "[lobby]\r\ngoldcolor=255,255,255\r\n");
        home.Write("set.lock", "[lobby]\r\nrespath=paint\\\r\n");
        home.Write("config.ini",
                   "[main]\r\nviplink=https://vip.example/\r\nlevellink=http://level.example/\r\n");
        dlg.SetClock([this] { return now * 1000; });
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        dlg.OnInitDialog();
        // As the lobby login leaves it: the background's size, shown.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }

    QImage Grab() {
        const QImage image = dlg.grab().toImage();
        if (::testing::Test::HasFailure()) image.save("lobby_paint_failure.png");
        return image;
    }
    void SetMember(int level, int64_t secondsLeft) {
        dlg.Self().base.memberLevel = level;
        dlg.Self().base.memberEndTime = static_cast<int32_t>(now + secondsLeft);
        dlg.OnCountdownTimer();
    }

    const int64_t now = 1800000000;
    TestLobbyDlg dlg;
    std::vector<std::string> opened;
};

TEST_F(LobbyPaintTest, BackgroundLogoAndBadge) {
    SetMember(2, 3600);
    QImage image = Grab();
    EXPECT_EQ(image.pixelColor(600, 600), kBackground);
    EXPECT_EQ(image.pixelColor(15, 35), kLogo);
    EXPECT_EQ(image.pixelColor(54, 54), kLogo);
    EXPECT_EQ(image.pixelColor(14, 34), kBackground);
    EXPECT_EQ(image.pixelColor(55, 55), kBackground);
    // The badge: one cell of 30 x 20 at (135, 293), column = level, row = expired.
    EXPECT_EQ(dlg.VipRect(), (Rect{135, 293, 165, 313}));
    EXPECT_EQ(image.pixelColor(135, 293), VipCell(2, false));
    EXPECT_EQ(image.pixelColor(164, 312), VipCell(2, false));
    EXPECT_EQ(image.pixelColor(165, 313), kBackground);

    SetMember(2, -10);
    image = Grab();
    EXPECT_EQ(image.pixelColor(150, 300), VipCell(2, true));
    SetMember(0, 100);
    EXPECT_EQ(Grab().pixelColor(150, 300), VipCell(0, false));
    // A level the picture has no column for draws nothing.
    SetMember(3, 100);
    EXPECT_EQ(Grab().pixelColor(150, 300), kBackground);
}

bool AnyPixelOtherThan(const QImage& image, const Rect& rect, const QColor& colour) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            if (image.pixelColor(x, y) != colour) return true;
        }
    }
    return false;
}

TEST_F(LobbyPaintTest, OnlyTextItemsWithTextAreDrawn) {
    dlg.CheckGoldLimit(123456);
    const QImage image = Grab();
    EXPECT_TRUE(AnyPixelOtherThan(image, dlg.Text(CLobbyDlg::kGoldText).rect, kBackground));
    for (int item : {CLobbyDlg::kNicknameText, CLobbyDlg::kBankText, CLobbyDlg::kOnlineTimeText}) {
        EXPECT_FALSE(AnyPixelOtherThan(image, dlg.Text(item).rect, kBackground)) << item;
    }
}

TEST_F(LobbyPaintTest, OnlyTheTopThirtyOnePixelsDrag) {
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(500, 30));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(500, 30));
    EXPECT_EQ(dlg.drags, 1);
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(500, 31));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(500, 31));
    EXPECT_EQ(dlg.drags, 1);
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(500, 0));
    EXPECT_EQ(dlg.drags, 2);
}

TEST_F(LobbyPaintTest, TheBadgeAndTheLevelAreLinks) {
    QTest::mouseMove(&dlg, QPoint(140, 300));
    EXPECT_EQ(dlg.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&dlg, QPoint(80, 305));
    EXPECT_EQ(dlg.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&dlg, QPoint(600, 600));
    EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(140, 300));
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(80, 305));
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(600, 600));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://vip.example/", "http://level.example/"}));
}

TEST_F(LobbyPaintTest, OnlyWebAddressesAreOpened) {
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://x.example/", ""}) {
        home.Write("config.ini", std::string("[main]\r\nviplink=") + link + "\r\n");
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(140, 300));
    }
    EXPECT_TRUE(opened.empty());
}

}  // namespace
