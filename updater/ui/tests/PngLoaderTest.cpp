/*
 * Tests the PNG decoder of the skin images: eight-bit RGBA becomes premultiplied 32-bit pixels,
 * while other kinds, damaged bytes and oversized images give null. The tests encode their pictures
 * in memory with the UiTest helpers and hand the bytes to Decode; the later ones also write them
 * to a temporary directory and load them as a file or through a registered Qt resource. kPixels
 * and kStored are paired by index, so a change to one needs the matching change in the other.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <array>

#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

using UiTest::EncodePng;
using UiTest::PngLayout;

std::unique_ptr<QDImage> Decode(const std::vector<unsigned char>& bytes) {
    return SkinImageRegistry::DecodePng(bytes.data(), bytes.size());
}

// Four pixels {r, g, b, a} and the value each must be stored as: colours times alpha, >> 8.
const std::array<std::array<unsigned char, 4>, 4> kPixels = {{
    {255, 255, 255, 255},  // opaque white: 255, 254, 254, 254
    {10, 20, 30, 0},       // fully transparent: all zero
    {200, 100, 50, 128},
    {0, 0, 0, 255},
}};
// Each value reads 0xAARRGGBB, and alpha itself is not scaled. The shift divides by 256, not 255,
// so opaque white gives 255 * 255 >> 8 = 254; the third pixel gives 200 * 128 >> 8 = 100, then 50
// and 25.
const std::array<uint32_t, 4> kStored = {0xFFFEFEFE, 0x00000000,
                                         0x80000000 | (100u << 16) | (50u << 8) | 25u, 0xFF000000};

// Interlacing spreads even this 2 by 2 picture over several passes: the top left pixel, then its
// right neighbour, then the bottom row. Both forms must decode to the same values.
PngLayout FourPixels(bool interlaced) {
    PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.interlaced = interlaced;
    for (const auto& p : kPixels) layout.pixels.insert(layout.pixels.end(), p.begin(), p.end());
    return layout;
}

TEST(PngLoader, StoresRgbaPremultipliedByShift) {
    for (bool interlaced : {false, true}) {
        const auto image = Decode(EncodePng(FourPixels(interlaced)));
        ASSERT_NE(image, nullptr) << interlaced;
        ASSERT_EQ(image->Width(), 2);
        ASSERT_EQ(image->Height(), 2);
        EXPECT_EQ(image->Stride(), 8);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(UiTest::PixelAt(*image, i % 2, i / 2), kStored[static_cast<size_t>(i)])
                << "pixel " << i << (interlaced ? " interlaced" : "");
        }
        // In memory: bytes B, G, R, A, as a 32-bit bitmap.
        const uchar* bytes = image->Image().constBits();
        // A little-endian machine stores 0xFFFEFEFE lowest byte first, so alpha comes last.
        EXPECT_EQ((std::array<uchar, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}),
                  (std::array<uchar, 4>{254, 254, 254, 255}));
    }
}

TEST(PngLoader, RefusesEveryKindButEightBitRgba) {
    struct Case {
        const char* name;
        int colorType;
        int bitDepth;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, 3},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, 1},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
        {"16-bit grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 4},  // also 32 bits a pixel
        {"16-bit rgba", PNG_COLOR_TYPE_RGB_ALPHA, 16, 8},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 1},
    };
    for (const Case& c : cases) {
        PngLayout layout;
        layout.width = 3;
        layout.height = 2;
        layout.colorType = c.colorType;
        layout.bitDepth = c.bitDepth;
        layout.pixels.assign(static_cast<size_t>(3 * 2 * c.bytesPerPixel), 0x7F);
        // Palette pixels are indices: 0x7F would point past the single entry, so the six pixels
        // all use index 0.
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            layout.pixels.assign(6, 0);
            layout.palette = {{255, 0, 0}};
        }
        const std::vector<unsigned char> bytes = EncodePng(layout);
        // More than the 8-byte signature must be there, or a failed encoding would also decode to
        // null and pass for a refusal.
        ASSERT_GT(bytes.size(), 8u) << c.name;
        EXPECT_EQ(Decode(bytes), nullptr) << c.name;
    }
}

TEST(PngLoader, DamagedOrMissingInputGivesNull) {
    const std::vector<unsigned char> good = UiTest::EncodeRgba(64, 64, [](int x, int y) {
        return std::array<unsigned char, 4>{static_cast<unsigned char>(x * 4),
                                            static_cast<unsigned char>(y * 4),
                                            static_cast<unsigned char>(x ^ y), 255};
    });
    ASSERT_NE(Decode(good), nullptr);
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    EXPECT_EQ(Decode(truncated), nullptr);
    // IEND is 12 bytes: a length of 0, the type and the checksum. The pixels are complete here,
    // yet the decoder must still insist on the end chunk.
    std::vector<unsigned char> noEnd(good.begin(), good.end() - 12);  // without IEND
    EXPECT_EQ(Decode(noEnd), nullptr);
    std::vector<unsigned char> corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;  // inside the image data: the checksum fails
    EXPECT_EQ(Decode(corrupt), nullptr);
    const std::string text = "not a png at all, just text";
    EXPECT_EQ(Decode(std::vector<unsigned char>(text.begin(), text.end())), nullptr);
    EXPECT_EQ(Decode({}), nullptr);
    // The size alone claims 100 bytes, so the pointer has to be checked before the signature is
    // read.
    EXPECT_EQ(SkinImageRegistry::DecodePng(nullptr, 100), nullptr);

    // Larger than the limit either way: refused from the header, before any pixel memory.
    PngLayout wide;
    wide.width = SkinImageRegistry::kMaxImageSide + 1;
    wide.pixels.assign(static_cast<size_t>(wide.width) * 4, 0xFF);
    EXPECT_EQ(Decode(EncodePng(wide)), nullptr);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Skin/Bar.PNG").toStdString();
    ASSERT_TRUE(UiTest::WriteBytes(path, good));
    EXPECT_NE(SkinImageRegistry::LoadPngImage(path), nullptr);
    // Found without regard to case, with '\' as the separator.
    EXPECT_NE(SkinImageRegistry::LoadPngImage(dir.path().toStdString() + "\\skin\\bar.png"),
              nullptr);
    EXPECT_EQ(SkinImageRegistry::LoadPngImage(dir.filePath("none.png").toStdString()), nullptr);
    ASSERT_TRUE(UiTest::WriteBytes(dir.filePath("half.png").toStdString(), truncated));
    EXPECT_EQ(SkinImageRegistry::LoadPngImage(dir.filePath("half.png").toStdString()), nullptr);
}

TEST(PngLoader, ReadsTheProgramsResources) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(
        UiTest::WriteBytes(dir.filePath("logo.png").toStdString(), EncodePng(FourPixels(false))));
    ASSERT_TRUE(UiTest::WriteText(dir.filePath("res.qrc").toStdString(),
                                  "<RCC><qresource prefix=\"/QDBIN\">"
                                  "<file>logo.png</file></qresource></RCC>"));
    QProcess rcc;
    rcc.setWorkingDirectory(dir.path());
    // The names are relative: rcc runs in the temporary directory, where both res.qrc and logo.png
    // lie.
    rcc.start(QStringLiteral(LOBBY_RCC), {"--binary", "-o", "res.rcc", "res.qrc"});
    ASSERT_TRUE(rcc.waitForFinished(30000));
    ASSERT_EQ(rcc.exitCode(), 0) << rcc.readAllStandardError().toStdString();
    const QString rccFile = dir.filePath("res.rcc");
    ASSERT_TRUE(QResource::registerResource(rccFile));

    // The bare name is enough: the loader finds it under the /QDBIN prefix of the resource list.
    const auto image = SkinImageRegistry::LoadPngResource("logo.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(UiTest::PixelAt(*image, 0, 0), kStored[0]);
    EXPECT_EQ(SkinImageRegistry::LoadPngResource("missing.png"), nullptr);
    EXPECT_EQ(SkinImageRegistry::LoadPngResource("../logo.png"), nullptr);
    // Needs the same path as the registration, and runs while the temporary directory still
    // exists.
    QResource::unregisterResource(rccFile);
}

}  // namespace
