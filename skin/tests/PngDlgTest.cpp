// The PNG-shaped window: its size from the picture, kept across skin switches, transparent
// pixels cut out of its shape, and a skin without the picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "skin/PngDlg.h"
#include "skin/tests/SkinFiles.h"

namespace {

const QColor kOpaque(30, 120, 200);

// A w x h picture, opaque but for transparent 8 x 8 corners and a half-transparent left column.
void WritePicture(const QTemporaryDir& dir, const QString& sub, int w, int h) {
    QDir(dir.path()).mkpath(sub);
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kOpaque);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (QPoint p : {QPoint(x, y), QPoint(w - 1 - x, y), QPoint(x, h - 1 - y),
                             QPoint(w - 1 - x, h - 1 - y)}) {
                image.setPixelColor(p, Qt::transparent);
            }
        }
    }
    for (int y = 8; y < h - 8; ++y) image.setPixelColor(0, y, QColor(0, 0, 0, 100));
    ASSERT_TRUE(image.save(dir.filePath(sub + "/pngbkg.png"), "PNG"));
}

TEST(PngDlg, TakesThePictureSizeAndCutsOutItsTransparentPixels) {
    QTemporaryDir dir;
    WritePicture(dir, "giftbag", 120, 80);
    CPngDlg png;
    png.Init(dir.filePath("giftbag").toStdString() + "\\");
    EXPECT_EQ(png.geometry(), QRect(0, 0, 120, 80));
    const QRegion shape = png.mask();
    for (QPoint out :
         {QPoint(0, 0), QPoint(7, 7), QPoint(119, 0), QPoint(0, 79), QPoint(112, 72)}) {
        EXPECT_FALSE(shape.contains(out)) << out.x() << "," << out.y();
    }
    for (QPoint in : {QPoint(8, 0), QPoint(0, 8), QPoint(60, 40), QPoint(119, 8)}) {
        EXPECT_TRUE(shape.contains(in)) << in.x() << "," << in.y();
    }
    png.move(50, 60);
    png.show();
    ASSERT_TRUE(png.isVisible());
    // The window's own alpha: the offscreen screen keeps none, and what shows through the
    // picture needs a real display (the gift bag's test on the virtual display).
    // Direct: grab() is the only picture that still holds the window's alpha.
    const QImage shot = png.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(60, 40), kOpaque);
    EXPECT_NEAR(shot.pixelColor(0, 40).alpha(), 100, 2);
}

// The picture is decoded for the shape and for each paint, and let go after each: a shown
// window paints it whole every time all the same.
TEST(PngDlg, HoldsThePicturesPixelsOnlyWhileItCutsItsShapeOrPaints) {
    QTemporaryDir dir;
    WritePicture(dir, "giftbag", 120, 80);
    CPngDlg png;
    png.Init(dir.filePath("giftbag").toStdString() + "/");
    EXPECT_FALSE(png.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(png.mask().contains(QPoint(60, 40)));
    EXPECT_FALSE(png.IsBackgroundDecoded());
    png.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&png));
    EXPECT_FALSE(png.IsBackgroundDecoded());
    for (int paint = 0; paint < 2; ++paint) {
        const QImage shot = png.grab().toImage();
        EXPECT_EQ(shot.pixelColor(60, 40), kOpaque) << paint;
        EXPECT_NEAR(shot.pixelColor(0, 40).alpha(), 100, 2) << paint;
        EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0) << paint;
        EXPECT_FALSE(png.IsBackgroundDecoded()) << paint;
    }
    EXPECT_TRUE(png.HasPicture());
}

TEST(PngDlg, ASkinSwitchKeepsTheSizeTakenAtInit) {
    QTemporaryDir dir;
    WritePicture(dir, "first", 120, 80);
    WritePicture(dir, "second", 200, 50);
    CPngDlg png;
    png.Init(dir.filePath("first").toStdString() + "/");
    png.SetSkin(dir.filePath("second").toStdString() + "/");
    EXPECT_EQ(png.size(), QSize(120, 80));
    // The new picture's shape, cut to the old size: its corners are at the new places.
    const QRegion shape = png.mask();
    EXPECT_FALSE(shape.contains(QPoint(2, 45)));
    EXPECT_TRUE(shape.contains(QPoint(119, 45)));
    EXPECT_FALSE(shape.contains(QPoint(60, 60)));
    // Direct: the alpha of the window's own picture, which no screen of the tests keeps.
    const QImage shot = png.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 20), kOpaque);
    EXPECT_EQ(shot.pixelColor(60, 60).alpha(), 0);
}

TEST(PngDlg, WithoutAPictureTheWindowStaysHiddenAtZeroSize) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("empty");
    WritePicture(dir, "full", 40, 30);
    CPngDlg png;
    png.Init(dir.filePath("empty").toStdString() + "/");
    EXPECT_FALSE(png.HasPicture());
    EXPECT_EQ(png.size(), QSize(0, 0));
    png.show();
    EXPECT_FALSE(png.isVisible());
    // Only a window that had a picture reloads one.
    png.SetSkin(dir.filePath("full").toStdString() + "/");
    EXPECT_FALSE(png.HasPicture());

    // A switch to a skin without the picture hides a shown window and keeps it hidden.
    CPngDlg shown;
    shown.Init(dir.filePath("full").toStdString() + "/");
    shown.show();
    ASSERT_TRUE(shown.isVisible());
    shown.SetSkin(dir.filePath("empty").toStdString() + "/");
    EXPECT_FALSE(shown.isVisible());
    shown.show();
    EXPECT_FALSE(shown.isVisible());
}

TEST(PngDlg, TheShapeIsEveryPixelWithAlpha) {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(1, 0, QColor(0, 0, 0, 1));
    image.setPixelColor(2, 0, QColor(0, 0, 0, 255));
    image.setPixelColor(0, 2, QColor(9, 9, 9, 50));
    image.setPixelColor(3, 2, QColor(9, 9, 9, 50));
    const QRegion region = AlphaRegion(image, 4, 3);
    EXPECT_EQ(region.rectCount(), 3);
    EXPECT_TRUE(region.contains(QRect(1, 0, 2, 1)));
    EXPECT_TRUE(region.contains(QPoint(0, 2)));
    EXPECT_TRUE(region.contains(QPoint(3, 2)));
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(1, 1)));
    EXPECT_FALSE(region.contains(QPoint(1, 2)));
    // Cut to a smaller window.
    EXPECT_EQ(AlphaRegion(image, 2, 1), QRegion(1, 0, 1, 1));
    EXPECT_TRUE(AlphaRegion(QImage(), 10, 10).isEmpty());
}

TEST(PngDlg, RowsOfOneShapeMakeOneBandOfTheRegion) {
    // A frame two pixels wide round a clear middle, with one visible pixel in the middle.
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRegion pixels;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (x < 2 || x >= 28 || y < 2 || y >= 18 || (x == 15 && y == 10)) {
                image.setPixelColor(x, y, QColor(9, 9, 9, 200));
                pixels += QRect(x, y, 1, 1);
            }
        }
    }
    const QRegion region = AlphaRegion(image, 30, 20);
    EXPECT_TRUE(region.xored(pixels).isEmpty());
    // Top, sides, the row with the middle pixel, sides, bottom: the painter's clip of a shaped
    // window grows with the rows times the rectangles.
    EXPECT_EQ(region.rectCount(), 1 + 2 + 3 + 2 + 1);
    // Cut to a smaller window, the bands stay whole.
    EXPECT_EQ(AlphaRegion(image, 30, 12).rectCount(), 1 + 2 + 3 + 2);
}

}  // namespace
