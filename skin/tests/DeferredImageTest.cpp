// The deferred skin picture: its size from the file's header when taken, its pixels only when
// first looked at, the same pixels the image loader gives, and the files it refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "skin/DeferredImage.h"
#include "skin/tests/SkinFiles.h"
#include "util/Image.h"

namespace {

class DeferredImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Skin"));
        picture = SkinTest::WriteStrip(dir, "Skin/Bkg.png", 30, 20, 2, 1,
                                       {QColor(10, 20, 30, 128), QColor(200, 0, 0)});
    }
    void WriteBytes(const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
    std::string picture;
};

TEST_F(DeferredImageTest, KnowsItsSizeAtOnceAndDecodesOnFirstLook) {
    CDeferredImage image;
    // A data path with '\' and another case finds the file, as the loader does.
    ASSERT_TRUE(image.Load(dir.path().toStdString() + "\\skin\\BKG.PNG"));
    EXPECT_TRUE(image);
    EXPECT_EQ(image.size(), QSize(60, 20));
    EXPECT_EQ(image.width(), 60);
    EXPECT_EQ(image.height(), 20);
    EXPECT_FALSE(image.IsDecoded());

    const QImage* pixels = image.get();
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(image.IsDecoded());
    // The loader's pixels (premultiplied), shared through its cache.
    const auto loaded = LoadSkinImage(picture);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*pixels, *loaded);
    EXPECT_EQ(pixels->constBits(), loaded->constBits());
    EXPECT_EQ(&*image, pixels);
    EXPECT_EQ(image->size(), QSize(60, 20));
}

TEST_F(DeferredImageTest, RefusesWhatNamesNoPictureAndDrawsNothingOfABrokenBody) {
    QByteArray png;
    {
        QFile file(QString::fromStdString(picture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    WriteBytes("text.png", "not a picture at all");
    WriteBytes("signature.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    WriteBytes("empty.png", QByteArray());
    // The header whole, the compressed pixels garbled.
    QByteArray garbled = png;
    const qsizetype data = garbled.indexOf("IDAT") + 4;
    ASSERT_GT(data, 4);
    for (qsizetype i = data + 2; i < data + 12 && i < garbled.size(); ++i) garbled[i] = '\xff';
    WriteBytes("garbled.png", garbled);
    const struct {
        const char* file;
        bool held;     // the header names a picture
        bool decodes;  // its body gives the pixels
    } cases[] = {
        {"missing.png", false, false},   {"text.png", false, false},
        {"signature.png", false, false}, {"empty.png", false, false},
        {"garbled.png", true, false},    {"Skin/Bkg.png", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CDeferredImage image;
        EXPECT_EQ(image.Load(dir.filePath(c.file).toStdString()), c.held);
        EXPECT_EQ(static_cast<bool>(image), c.held);
        EXPECT_EQ(image.size().isEmpty(), !c.held);
        EXPECT_EQ(image.get() != nullptr, c.decodes);
        // A paint that looks at it draws a null picture: nothing, and no fault.
        EXPECT_EQ((*image).isNull(), !c.decodes);
        EXPECT_EQ(image->isNull(), !c.decodes);
    }
}

TEST_F(DeferredImageTest, ALoadThatFailsLetsGoOfThePictureBefore) {
    CDeferredImage image;
    ASSERT_TRUE(image.Load(picture));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_FALSE(image.Load(dir.filePath("missing.png").toStdString()));
    EXPECT_FALSE(image);
    EXPECT_EQ(image.get(), nullptr);
    // A later load takes the new file, undecoded until looked at.
    ASSERT_TRUE(image.Load(picture));
    EXPECT_FALSE(image.IsDecoded());
    image.reset();
    EXPECT_FALSE(image);
}

TEST_F(DeferredImageTest, TakesADecodedImageOrNone) {
    CDeferredImage image = LoadSkinImage(picture);
    EXPECT_TRUE(image);
    EXPECT_TRUE(image.IsDecoded());
    EXPECT_EQ(image.size(), QSize(60, 20));
    ASSERT_NE(image.get(), nullptr);
    image = std::unique_ptr<QImage>();
    EXPECT_FALSE(image);
    EXPECT_EQ(image.get(), nullptr);
}

// A strip's frames, each decoded on its own the first time it is looked at: the same pixels as
// that part of the whole picture, none kept of the whole, and a width that does not share out
// evenly left over at the right.
TEST_F(DeferredImageTest, AStripDecodesEachFrameOnItsOwnWhenFirstLookedAt) {
    const std::string uneven = SkinTest::WriteStrip(
        dir, "uneven.png", 5, 4, 3, 1, {QColor(1, 2, 3), QColor(40, 50, 60), QColor(7, 8, 9)});
    const auto whole = LoadSkinImage(picture);
    ASSERT_NE(whole, nullptr);
    const struct {
        std::string file;
        int frames;
        QSize frame;
        QSize picture;
    } cases[] = {
        {picture, 2, QSize(30, 20), QSize(60, 20)},
        {uneven, 2, QSize(7, 4), QSize(15, 4)},
        {uneven, 3, QSize(5, 4), QSize(15, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " in " + std::to_string(c.frames));
        const auto reference = LoadSkinImage(c.file);
        ASSERT_NE(reference, nullptr);
        CDeferredStrip strip(c.frames);
        ASSERT_TRUE(strip.Load(c.file));
        EXPECT_EQ(strip.size(), c.picture);
        EXPECT_EQ(strip.FrameSize(), c.frame);
        EXPECT_EQ(strip.DecodedFrames(), 0);
        for (int i = c.frames - 1; i >= 0; --i) {
            const QImage* frame = strip.Frame(i);
            ASSERT_NE(frame, nullptr) << i;
            EXPECT_EQ(*frame, reference->copy(QRect(QPoint(c.frame.width() * i, 0), c.frame)));
            EXPECT_EQ(strip.DecodedFrames(), c.frames - i);
            EXPECT_EQ(strip.Frame(i), frame);  // kept
        }
        EXPECT_EQ(strip.Frame(-1), nullptr);
        EXPECT_EQ(strip.Frame(c.frames), nullptr);
        strip.Drop();
        EXPECT_EQ(strip.DecodedFrames(), 0);
        ASSERT_NE(strip.Frame(0), nullptr);
        EXPECT_EQ(strip.DecodedFrames(), 1);
    }
    // Only the frames keep pixels: the images drawing from the files are the references'.
    const size_t held = SkinImageCacheSize();
    CDeferredStrip strip(2);
    EXPECT_FALSE(strip.Load(dir.filePath("missing.png").toStdString()));
    EXPECT_FALSE(strip);
    EXPECT_EQ(strip.Frame(0), nullptr);
    ASSERT_TRUE(strip.Load(picture));
    ASSERT_NE(strip.Frame(1), nullptr);
    EXPECT_EQ(SkinImageCacheSize(), held);
    EXPECT_EQ(strip.Frame(1)->pixelColor(3, 3), whole->pixelColor(33, 3));
    strip.reset();
    EXPECT_FALSE(strip);
    EXPECT_EQ(strip.DecodedFrames(), 0);
}

}  // namespace
