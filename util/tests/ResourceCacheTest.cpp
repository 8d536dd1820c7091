#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "testing/ProgramHome.h"
#include "util/ResourceCache.h"

namespace {

namespace fs = std::filesystem;

// A program directory of its own, named by LOBBY_HOME for the test's life.
class ResourceCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_dir / "head");
        fs::create_directories(m_dir / "prop");
    }
    void TearDown() override {
        FreeHeadImages();
        FreePropImages();
    }
    void WritePng(const fs::path& path, QColor colour) {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    }

    Testing::CProgramHome m_home;
    const fs::path m_dir = m_home.Dir();
};

TEST_F(ResourceCacheTest, PicturesAreLoadedOnceAndFreedTogether) {
    WritePng(m_dir / "head" / "5.png", Qt::red);
    WritePng(m_dir / "prop" / "5.png", Qt::blue);
    const QImage* head = GetHeadImage(5);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->size(), QSize(4, 3));
    EXPECT_EQ(GetHeadImage(5), head);  // the same object from the cache
    const QImage* prop = GetPropImage(5);
    ASSERT_NE(prop, nullptr);
    EXPECT_NE(prop, head);
    EXPECT_EQ(QColor(prop->pixel(0, 0)), QColor(Qt::blue));
    // After the release the file is read again.
    fs::remove(m_dir / "head" / "5.png");
    FreeHeadImages();
    EXPECT_EQ(GetHeadImage(5), nullptr);
}

TEST_F(ResourceCacheTest, AMissingPictureIsTriedOnce) {
    EXPECT_EQ(GetHeadImage(77), nullptr);
    WritePng(m_dir / "head" / "77.png", Qt::green);  // appears between the two requests
    EXPECT_EQ(GetHeadImage(77), nullptr);
    EXPECT_EQ(GetPropImage(77), nullptr);
}

TEST_F(ResourceCacheTest, GameModulesAreLoadedOnceAndNamesAreChecked) {
    fs::create_directories(m_dir / "games" / "testgame");
    fs::copy_file(TEST_MODULE_PATH, m_dir / "games" / "testgame" / "testgame.so");
    void* module = GetGameModule("testgame");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetGameModule("testgame"), module);
    using Create = int (*)();
    auto create = reinterpret_cast<Create>(dlsym(module, "CreateGameWnd"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(), 1001);  // one load, one static construction
    EXPECT_NE(dlsym(module, "DestroyGameWnd"), nullptr);

    // A failed load is remembered: a module installed afterwards is not loaded.
    EXPECT_EQ(GetGameModule("later"), nullptr);
    fs::create_directories(m_dir / "games" / "later");
    fs::copy_file(TEST_MODULE_PATH, m_dir / "games" / "later" / "later.so");
    EXPECT_EQ(GetGameModule("later"), nullptr);

    // Names that are not one file name never reach the loader, even where a file would be found.
    fs::create_directories(m_dir / "games" / "x" / "x");
    fs::copy_file(TEST_MODULE_PATH, m_dir / "games" / "x" / "x" / "x.so");
    for (const char* name : {"x/x", "..", "../games/testgame", "/abs", "C:x", ""}) {
        EXPECT_EQ(GetGameModule(name), nullptr) << name;
    }
}

TEST(ChannelColor, WhiteUnlessTheSkinSetOne) {
    EXPECT_EQ(GetChannelColor(42), RGB(255, 255, 255));
    SetChannelColor(42, RGB(1, 2, 3));
    EXPECT_EQ(GetChannelColor(42), RGB(1, 2, 3));
}

}  // namespace
