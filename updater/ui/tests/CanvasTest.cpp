/*
 * Checks how the canvas puts skin images on a painter: nine-slice stretching, refused images,
 * blending with a constant alpha, and drawing through a buffer. Most tests draw from a source
 * whose pixels all differ and compare raw 32-bit values, so a match tells exactly which source
 * pixel arrived. The canvas always lives in an inner block and is gone before the painter ends and
 * the target is read.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <set>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

namespace {

// An 8 x 8 image whose pixel (x, y) is opaque with red 30x and green 30y; the sub-image is the
// 6 x 6 square at (1, 1).
struct Source {
    Source() {
        image = SkinImageRegistry::CreateImage(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) image->Row(y)[x] = Colour(x, y);
        }
        // The sub-image starts at (1, 1) and leaves a border of the image around it, so drawing
        // that forgets the offset gives wrong colours. It holds a plain pointer to the image,
        // which Source owns and must outlive it.
        sub = SkinImage{"test.sub", 1, 1, 6, 6, image.get()};
    }
    static uint32_t Colour(int x, int y) {
        // The largest part is 30 * 7 = 210, which fits its byte. Sub(0, 0) is Colour(1, 1), or
        // 0xFF1E1E00.
        return 0xFF000000u | static_cast<uint32_t>(30 * x) << 16 |
               static_cast<uint32_t>(30 * y) << 8;
    }
    // The colour of the sub-image's own pixel (x, y).
    static uint32_t Sub(int x, int y) { return Colour(x + 1, y + 1); }

    std::unique_ptr<QDImage> image;
    SkinImage sub;
};

QImage Target(int w, int h) {
    QImage target(w, h, QImage::Format_ARGB32_Premultiplied);
    // Opaque blue, while the source has no blue at all: a pixel that was not drawn cannot pass for
    // a source pixel.
    target.fill(0xFF0000FF);
    return target;
}

uint32_t At(const QImage& image, int x, int y) {
    // Reads the stored premultiplied value without conversion; x and y must lie inside the image.
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
}

// Draws the nine-slice of the source over (0, 0, w, h) with margins 1, 2, 2, 1.
QImage NineSlice(const Source& source, int w, int h) {
    QImage target = Target(w, h);
    QPainter painter(&target);
    {
        QDCanvas canvas(painter, false);
        EXPECT_TRUE(canvas.DrawNineSlice(&source.sub, Rect{0, 0, w, h}, 1, 2, 2, 1));
    }
    painter.end();
    return target;
}

TEST(Canvas, NineSliceAtTheImagesSizeReproducesIt) {
    const Source source;
    const QImage out = NineSlice(source, 6, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(out, x, y), Source::Sub(x, y)) << x << "," << y;
    }
}

TEST(Canvas, NineSliceStretchesOnlyTheMiddle) {
    const Source source;
    {  // wider: the left column and the two right ones keep their pixels
        // Of 14 columns the margins keep 1 at the left and 2 at the right, so the source's 3
        // middle columns spread over x 1 to 11.
        const QImage out = NineSlice(source, 14, 6);
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(At(out, 0, y), Source::Sub(0, y));
            EXPECT_EQ(At(out, 12, y), Source::Sub(4, y));
            EXPECT_EQ(At(out, 13, y), Source::Sub(5, y));
            std::set<int> columns;  // the middle shows the middle columns 1 to 3, each of them
            for (int x = 1; x < 12; ++x) {
                // A mixed colour matches no source column and leaves -1, so the stretch has to
                // repeat whole pixels. The set then shows that no middle column was skipped.
                int found = -1;
                for (int c = 1; c <= 3; ++c) {
                    if (At(out, x, y) == Source::Sub(c, y)) found = c;
                }
                EXPECT_NE(found, -1) << x << "," << y;
                columns.insert(found);
            }
            EXPECT_EQ(columns, (std::set<int>{1, 2, 3}));
        }
    }
    {  // taller: the two top rows and the bottom one keep their pixels
        // Rows 0 and 1 and row 14 are the margins; the 3 middle rows fill the 12 between them.
        const QImage out = NineSlice(source, 6, 15);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(At(out, x, 0), Source::Sub(x, 0));
            EXPECT_EQ(At(out, x, 1), Source::Sub(x, 1));
            EXPECT_EQ(At(out, x, 14), Source::Sub(x, 5));
            for (int y = 2; y < 14; ++y) {
                const uint32_t v = At(out, x, y);
                EXPECT_TRUE(v == Source::Sub(x, 2) || v == Source::Sub(x, 3) ||
                            v == Source::Sub(x, 4))
                    << x << "," << y;
            }
        }
    }
}

TEST(Canvas, NineSliceWithMarginsWiderThanTheTargetDrawsTheCornersOnly) {
    const Source source;
    // Width 2 < 1 + 2: the middle column has no width; the right corners are drawn after the
    // left ones over the same pixels.
    const QImage out = NineSlice(source, 2, 6);
    // The right corner starts at 2 - 2 = 0 and covers both columns, so source columns 4 and 5 show
    // and the left corner's column 0 is painted over.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(At(out, 0, y), Source::Sub(4, y));
        EXPECT_EQ(At(out, 1, y), Source::Sub(5, y));
    }
    EXPECT_EQ(At(out, 0, 5), Source::Sub(4, 5));
}

TEST(Canvas, RefusesMissingEmptyAndOutsideImages) {
    const Source source;
    QImage target = Target(10, 10);
    QPainter painter(&target);
    {
        QDCanvas canvas(painter, false);
        EXPECT_FALSE(canvas.DrawImage(nullptr, 0, 0, 5, 5, 255));
        EXPECT_FALSE(canvas.DrawNineSlice(nullptr, Rect{0, 0, 5, 5}, 1, 1, 1, 1));
        SkinImage orphan = source.sub;
        orphan.image = nullptr;
        EXPECT_FALSE(canvas.DrawImageAt(&orphan, 0, 0, 255));
        // The copy gets the bad place, so the source itself stays usable for the size checks
        // below.
        SkinImage outside = source.sub;
        outside.x = 4;  // 4 + 6 > 8
        EXPECT_FALSE(canvas.DrawImageAt(&outside, 0, 0, 255));
        EXPECT_FALSE(canvas.DrawImage(&source.sub, 0, 0, 0, 5, 255));
        EXPECT_FALSE(canvas.DrawImage(&source.sub, 0, 0, 5, -1, 255));
        QDImage unmade;
        EXPECT_FALSE(unmade.Create(0, 4));
        // The image pointer is set here, but Create refused the width 0 and there are no pixels
        // behind it; a null check alone would not catch this.
        SkinImage empty{"e", 0, 0, 1, 1, &unmade};
        EXPECT_FALSE(canvas.DrawImageAt(&empty, 0, 0, 255));
    }
    painter.end();
    // A refusal must also leave the target as it was, not just return false.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) ASSERT_EQ(At(target, x, y), 0xFF0000FFu);
    }
}

TEST(Canvas, BlendsWithTheConstantAlpha) {
    auto white = SkinImageRegistry::CreateImage(2, 2);
    for (int y = 0; y < 2; ++y) white->Row(y)[0] = white->Row(y)[1] = 0xFFFFFFFF;
    const SkinImage sub{"w", 0, 0, 2, 2, white.get()};
    QImage target(2, 2, QImage::Format_ARGB32_Premultiplied);
    target.fill(0xFF000000);
    QPainter painter(&target);
    {
        QDCanvas canvas(painter, false);
        EXPECT_TRUE(canvas.DrawImageAt(&sub, 0, 0, 128));
    }
    painter.end();
    // White at 128 of 255 over black gives about 128, with 2 allowed for rounding. The target
    // stays opaque, so the premultiplied value can be read as a plain colour.
    const QColor mixed = QColor::fromRgba(At(target, 1, 1));
    EXPECT_NEAR(mixed.red(), 128, 2);
    EXPECT_EQ(mixed.alpha(), 255);
}

TEST(Canvas, BufferedCanvasDrawsInTargetCoordinatesAndCopiesItsArea) {
    const Source source;
    QImage target = Target(50, 50);
    QPainter painter(&target);
    // The canvas takes its area from the painter's clip: x 10 to 24 and y 20 to 34.
    painter.setClipRect(QRect(10, 20, 15, 15));
    {
        QDCanvas canvas(painter, true);
        EXPECT_TRUE(canvas.IsBuffered());
        EXPECT_EQ(canvas.Area(), QRect(10, 20, 15, 15));
        canvas.Painter().fillRect(12, 22, 3, 3, QColor(255, 0, 0));
        EXPECT_TRUE(canvas.DrawImageAt(&source.sub, 18, 27, 255));
        // Drawing in a widget's coordinates: origin and clip.
        canvas.Save();
        canvas.SetOrigin(QPoint(20, 30));
        // The clip is given in target coordinates, while IsVisible and the painter count from the
        // origin just set. Rect{2, 0, 5, 5} therefore starts at x 22, where the clip ends, and the
        // 50 x 50 filling colours only (20, 30) to (21, 31).
        canvas.SetClip(QRect(20, 30, 2, 2));
        EXPECT_TRUE(canvas.IsVisible(Rect{0, 0, 1, 1}));
        EXPECT_FALSE(canvas.IsVisible(Rect{2, 0, 5, 5}));
        canvas.Painter().fillRect(0, 0, 50, 50, QColor(0, 255, 0));
        canvas.Restore();
        EXPECT_EQ(canvas.Origin(), QPoint(0, 0));
        EXPECT_EQ(canvas.Clip(), QRect(10, 20, 15, 15));
    }
    painter.end();
    EXPECT_EQ(At(target, 12, 22), 0xFFFF0000u);
    EXPECT_EQ(At(target, 14, 24), 0xFFFF0000u);
    EXPECT_EQ(At(target, 18, 27), Source::Sub(0, 0));
    EXPECT_EQ(At(target, 20, 30), 0xFF00FF00u);
    EXPECT_EQ(At(target, 21, 31), 0xFF00FF00u);
    // Just past the clip the sub-image drawn earlier still shows.
    EXPECT_NE(At(target, 22, 32), 0xFF00FF00u);
    EXPECT_EQ(At(target, 5, 5), 0xFF0000FFu);  // outside the area: untouched
    EXPECT_EQ(At(target, 30, 40), 0xFF0000FFu);
}

TEST(Canvas, CanvasOverARectangleCopiesOnlyThatRectangle) {
    QImage target = Target(20, 20);
    QPainter painter(&target);
    {
        QDCanvas canvas(painter, Rect{5, 5, 10, 10});
        // Rect holds left, top, right and bottom, QRect a width and height, so 5 to 10 becomes a
        // size of 5. The filling is far larger, yet only pixels 5 to 9 may reach the target.
        EXPECT_EQ(canvas.Area(), QRect(5, 5, 5, 5));
        canvas.Painter().fillRect(0, 0, 20, 20, QColor(255, 255, 0));
    }
    painter.end();
    EXPECT_EQ(At(target, 5, 5), 0xFFFFFF00u);
    EXPECT_EQ(At(target, 9, 9), 0xFFFFFF00u);
    EXPECT_EQ(At(target, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(At(target, 4, 4), 0xFF0000FFu);
}

}  // namespace
