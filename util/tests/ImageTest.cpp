#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFont>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "util/Image.h"

namespace {

namespace fs = std::filesystem;

class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/util_image_XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A 2 x 1 file: the given pixel, then opaque white.
    std::string Write(const char* name, QImage::Format format, QRgb pixel, const char* type) {
        QImage image(2, 1, format);
        image.setPixel(0, 0, pixel);
        image.setPixel(1, 0, qRgba(255, 255, 255, 255));
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), type));
        return path;
    }
    std::string m_dir;
};

// The bytes of a 32-bit pixel in memory order: blue, green, red, alpha.
struct Bgra {
    int b, g, r, a;
};

Bgra BytesAt(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(ImageFiles, PremultipliesImagesWithAlpha) {
    struct Case {
        Bgra in;
        Bgra want;
    };
    const Case cases[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}},
        {{255, 255, 255, 0}, {0, 0, 0, 0}},
        {{10, 20, 30, 255}, {10, 20, 30, 255}},
        {{255, 1, 254, 1}, {1, 0, 0, 1}},  // truncated, not rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.a);
        const std::string path =
            Write("alpha.png", QImage::Format_ARGB32, qRgba(c.in.r, c.in.g, c.in.b, c.in.a), "PNG");
        const auto image = LoadSkinImage(path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        const Bgra got = BytesAt(*image, 0, 0);
        EXPECT_EQ(got.b, c.want.b);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.a, c.want.a);
    }
}

TEST_F(ImageFiles, LeavesImagesWithoutAlphaAlone) {
    for (const char* type : {"PNG", "BMP"}) {
        SCOPED_TRACE(type);
        const std::string path = Write((std::string("rgb.") + type).c_str(), QImage::Format_RGB888,
                                       qRgb(50, 100, 200), type);
        const auto image = LoadSkinImage(path);
        ASSERT_NE(image, nullptr);
        const Bgra got = BytesAt(*image, 0, 0);
        EXPECT_EQ(got.b, 200);
        EXPECT_EQ(got.g, 100);
        EXPECT_EQ(got.r, 50);
        EXPECT_EQ(got.a, 255);
    }
}

TEST_F(ImageFiles, FindsByContentAndCaseOrGivesNull) {
    // A PNG named .bmp loads by its content; a '\' path in other case finds it.
    Write("Pic.bmp", QImage::Format_ARGB32, qRgba(0, 0, 0, 255), "PNG");
    EXPECT_NE(LoadSkinImage(m_dir + "\\PIC.BMP"), nullptr);
    EXPECT_EQ(LoadSkinImage(m_dir + "/missing.png"), nullptr);
    std::ofstream(m_dir + "/bad.png") << "\x89PNG\r\n\x1a\n broken";
    EXPECT_EQ(LoadSkinImage(m_dir + "/bad.png"), nullptr);
    EXPECT_EQ(LoadSkinImage(m_dir), nullptr);  // a folder
}

// A skin image is a PNG, a JPEG or a BMP, by its content: Qt reads more, and a GIF of a few
// bytes can ask for a picture of a hundred megabytes that takes seconds to fill.
TEST_F(ImageFiles, OnlyPngJpegAndBmpAreSkinImages) {
    for (const char* type : {"PNG", "JPEG", "BMP"}) {
        SCOPED_TRACE(type);
        const auto image = LoadSkinImage(Write((std::string("pic.") + type).c_str(),
                                               QImage::Format_RGB888, qRgb(9, 9, 9), type));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), QSize(2, 1));
    }
    for (const char* type : {"PPM", "XPM", "ICO"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(LoadSkinImage(Write("other.png", QImage::Format_RGB888, qRgb(9, 9, 9), type)),
                  nullptr);
    }
    // A GIF of one pixel, and one of 43 bytes that Qt reads as 39285 x 377 pixels (59 MB).
    const unsigned char onePixel[] = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1, 0, 0x80, 0,
                                      0,   0xFF, 0,   0,   0,   0,   0, ',',  0, 0, 0,    0,
                                      1,   0,    1,   0,   0,   2,   2, 0x44, 1, 0, ';'};
    const unsigned char large[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x75, 0x99, 0x00, 0x00, 0x80,
                                   0x60, 0x00, 0xf9, 0x00, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                   0x09, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x75, 0x99, 0x00, 0x00,
                                   0x80, 0xe0, 0x00, 0x00, 0x02, 0x00, 0x02, 0xf9, 0x00, 0x3b};
    for (const auto& gif : {std::string(reinterpret_cast<const char*>(onePixel), sizeof onePixel),
                            std::string(reinterpret_cast<const char*>(large), sizeof large)}) {
        QImage byQt;
        ASSERT_TRUE(byQt.loadFromData(reinterpret_cast<const uchar*>(gif.data()),
                                      static_cast<int>(gif.size())));
        EXPECT_TRUE(DecodeSkinImage(gif).isNull()) << byQt.width() << " x " << byQt.height();
        std::ofstream(m_dir + "/gif.png", std::ios::binary) << gif;
        EXPECT_EQ(LoadSkinImage(m_dir + "/gif.png"), nullptr);
    }
}

// A BMP shorter than its rows: Qt reads the rows it holds and leaves the others unwritten. They
// show black, never what the memory under the picture held before.
TEST_F(ImageFiles, TheRowsAShortBmpLacksAreBlack) {
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    std::string bmp = "BM";
    le(bmp, 54 + 4 * 4 * 40, 4);  // the file size the header gives
    le(bmp, 0, 4);
    le(bmp, 54, 4);  // where the rows start
    le(bmp, 40, 4);
    le(bmp, 4, 4);   // width
    le(bmp, 40, 4);  // height, bottom-up
    le(bmp, 1, 2);
    le(bmp, 32, 2);
    for (int i = 0; i < 6; ++i) le(bmp, 0, 4);
    for (int x = 0; x < 4; ++x) bmp += std::string("\x10\x20\xF0\x00", 4);  // the bottom row
    for (int round = 0; round < 3; ++round) {
        const QImage image = DecodeSkinImage(bmp);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), QSize(4, 40));
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, 39), qRgb(0xF0, 0x20, 0x10));
        for (int y = 0; y < 39; ++y) {
            for (int x = 0; x < 4; ++x) {
                ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            }
        }
    }
}

TEST(Image, PremultiplyTruncatesForEveryValue) {
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) image.setPixel(c, a, qRgba(c, 255 - c, c / 2, a));
    }
    PremultiplyAlpha(image);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            const Bgra got = BytesAt(image, c, a);
            ASSERT_EQ(got.r, c * a / 255) << c << "," << a;
            ASSERT_EQ(got.g, (255 - c) * a / 255) << c << "," << a;
            ASSERT_EQ(got.b, c / 2 * a / 255) << c << "," << a;
            ASSERT_EQ(got.a, a);
        }
    }
}

TEST(Image, GrayUsesTheSystemsWeights) {
    struct Case {
        Bgra in;
        int want;
    };
    const Case cases[] = {
        {{255, 0, 0, 255}, 76},   // blue
        {{0, 0, 255, 255}, 48},   // red
        {{0, 255, 0, 255}, 130},  // green
        {{255, 255, 255, 9}, 255}, {{1, 1, 1, 255}, 1},
    };
    for (const Case& c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        uchar* p = image.scanLine(0);
        p[0] = static_cast<uchar>(c.in.b);
        p[1] = static_cast<uchar>(c.in.g);
        p[2] = static_cast<uchar>(c.in.r);
        p[3] = static_cast<uchar>(c.in.a);
        GrayImage(image);
        const Bgra got = BytesAt(image, 0, 0);
        EXPECT_EQ(got.b, c.want);
        EXPECT_EQ(got.g, c.want);
        EXPECT_EQ(got.r, c.want);
        EXPECT_EQ(got.a, c.in.a);
    }
}

TEST(Image, DtFlagsMapToQt) {
    EXPECT_EQ(TextFlagsFromDt(DT_CENTER | DT_VCENTER | DT_SINGLELINE),
              Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine);
    EXPECT_EQ(TextFlagsFromDt(DT_LEFT | DT_WORDBREAK),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    EXPECT_EQ(TextFlagsFromDt(DT_RIGHT | DT_BOTTOM | DT_SINGLELINE),
              Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine);
    // Vertical placement needs a single line, as with DrawText.
    EXPECT_EQ(TextFlagsFromDt(DT_VCENTER), Qt::AlignLeft | Qt::AlignTop);
}

// Counts pixels of exactly one colour.
int Count(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color ? 1 : 0;
    }
    return n;
}

QImage Canvas() {
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(Image, TextDrawersKeepThePainterAndOffsets) {
    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(16);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);

    QImage plain = Canvas();
    {
        QPainter painter(&plain);
        painter.setPen(Qt::green);
        painter.setBackgroundMode(Qt::OpaqueMode);
        DrawTextPlain(painter, &font, Rect{0, 0, 60, 30}, Qt::AlignLeft | Qt::AlignTop, "I",
                      RGB(255, 0, 0));
        EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
        EXPECT_EQ(painter.backgroundMode(), Qt::OpaqueMode);
        EXPECT_NE(painter.font(), font);
    }
    EXPECT_GT(Count(plain, red), 0);
    // Transparent background: pixels away from the glyph stay empty.
    EXPECT_EQ(plain.pixel(59, 29), 0u);

    // The shadow is the text shifted by (1, 1) in black: the text's lowest-right pixel has
    // black right below and right of it.
    QImage shadow = Canvas();
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        font.setStyleStrategy(QFont::NoAntialias);
        DrawTextShadow(painter, &font, "I", Qt::AlignLeft | Qt::AlignTop, RGB(0, 0, 255),
                       Rect{5, 5, 45, 25});
    }
    int lastX = -1;
    int lastY = -1;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (shadow.pixel(x, y) == blue) {
                lastX = x;
                lastY = y;
            }
        }
    }
    ASSERT_GE(lastX, 0);
    EXPECT_EQ(shadow.pixel(lastX + 1, lastY + 1), qRgb(0, 0, 0));

    // Outlined: the outline colour surrounds the text colour drawn at (1, 1).
    QImage outlined = Canvas();
    {
        QPainter painter(&outlined);
        DrawTextOutlined(painter, &font, "I", RGB(0, 0, 255), RGB(255, 0, 0), 0, 0, 60, 30);
    }
    EXPECT_GT(Count(outlined, blue), 0);
    EXPECT_GT(Count(outlined, red), 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (outlined.pixel(x, y) != blue) continue;
            // Every text pixel has outline or text on all four sides.
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const QRgb side = outlined.pixel(x + dx, y + dy);
                EXPECT_TRUE(side == blue || side == red) << x << "," << y;
            }
        }
    }
}

TEST(Image, RoundRectangles) {
    const QRgb border = qRgb(255, 0, 0);
    const QRgb fill = qRgb(0, 0, 255);
    QImage image = Canvas();
    {
        QPainter painter(&image);
        FillRoundRect(painter, RGB(255, 0, 0), RGB(0, 0, 255), 10, 5, 40, 25);
        FrameRoundRect(painter, RGB(255, 0, 0), 45, 5, 58, 25);
    }
    EXPECT_EQ(image.pixel(25, 15), fill);
    EXPECT_EQ(image.pixel(25, 5), border);   // top edge
    EXPECT_EQ(image.pixel(39, 15), border);  // right edge, inside the right coordinate
    EXPECT_EQ(image.pixel(40, 15), 0u);      // the right coordinate itself is outside
    EXPECT_EQ(image.pixel(25, 24), border);  // bottom edge
    EXPECT_EQ(image.pixel(10, 5), 0u);       // rounded corner
    EXPECT_EQ(image.pixel(51, 15), 0u);      // the frame is hollow
    EXPECT_EQ(image.pixel(45, 15), border);
}

// A file is decoded once while its bytes stay: its images share the pixels, a change to one of
// them is its own, and a file written again (same name, same second) is decoded again.
TEST_F(ImageFiles, AFileIsDecodedOnceWhileItsBytesStay) {
    const std::string path =
        Write("shared.png", QImage::Format_ARGB32, qRgba(200, 100, 50, 128), "PNG");
    const auto first = LoadSkinImage(path);
    const auto second = LoadSkinImage(m_dir + "\\SHARED.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->constBits(), second->constBits());
    second->setPixel(0, 0, qRgba(0, 0, 0, 255));
    EXPECT_EQ(BytesAt(*first, 0, 0).b, 25);  // premultiplied 50 * 128 / 255
    EXPECT_EQ(*LoadSkinImage(path), *first);

    Write("shared.png", QImage::Format_ARGB32, qRgba(0, 255, 0, 255), "PNG");
    const auto rewritten = LoadSkinImage(path);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(BytesAt(*rewritten, 0, 0).g, 255);
    EXPECT_EQ(BytesAt(*first, 0, 0).b, 25);  // an image once handed out keeps its pixels
}

TEST_F(ImageFiles, TheCacheLetsGoOfPicturesNoImageHolds) {
    const size_t before = SkinImageCacheSize();
    auto kept = LoadSkinImage(Write("kept.png", QImage::Format_ARGB32, qRgba(1, 2, 3, 4), "PNG"));
    for (int i = 0; i < 200; ++i) {
        const std::string name = "dropped" + std::to_string(i) + ".png";
        EXPECT_NE(
            LoadSkinImage(Write(name.c_str(), QImage::Format_ARGB32, qRgba(i, 0, 0, 200), "PNG")),
            nullptr);
    }
    EXPECT_EQ(SkinImageCacheSize(), before + 1);
    EXPECT_EQ(LoadSkinImage(m_dir + "/kept.png")->constBits(), kept->constBits());
    // A copy of an image holds the picture too; the last one to go takes it along.
    const QImage copy = *kept;
    kept.reset();
    EXPECT_EQ(SkinImageCacheSize(), before + 1);
    EXPECT_EQ(LoadSkinImage(m_dir + "/kept.png")->constBits(), copy.constBits());
}

}  // namespace

namespace {

// The names of one file are one picture: a folder's "..\common\" path and the common folder's
// own path share the decoded pixels, however the name is written.
TEST_F(ImageFiles, TheNamesOfOneFileShareOnePicture) {
    fs::create_directories(m_dir + "/common");
    fs::create_directories(m_dir + "/login");
    const std::string path = m_dir + "/common/head.png";
    ASSERT_TRUE(fs::copy_file(
        Write("head.png", QImage::Format_ARGB32, qRgba(90, 60, 30, 200), "PNG"), path));
    const auto direct = LoadSkinImage(path);
    ASSERT_NE(direct, nullptr);
    for (const std::string& name :
         {m_dir + "/login/../common/head.png", m_dir + "\\login\\..\\COMMON\\Head.png",
          m_dir + "/./common//head.png"}) {
        SCOPED_TRACE(name);
        const auto other = LoadSkinImage(name);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->constBits(), direct->constBits());
    }
}

}  // namespace
