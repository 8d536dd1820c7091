/*
 * Tests how the skin registry loads atlas files and finds sub-images by name. Each test writes
 * flat-coloured PNGs and atlas XML into a temporary program folder, loads the XML through the
 * registry's single instance, then checks sub-images, counts and return values. The PNGs differ in
 * their red value, so one pixel read back tells which file was loaded. The registry outlives a
 * test, so it is cleared around each one, and also between cases that reuse a name.
 */
#include <gtest/gtest.h>

#include <array>

#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/tests/UiTestFiles.h"
#include "util/CodePage.h"

namespace {

using UiTest::AtlasXml;
using UiTest::SubImage;

// A 16 x 8 PNG filled with one opaque colour.
std::vector<unsigned char> Flat(unsigned char red) {
    return UiTest::EncodeRgba(16, 8, [red](int, int) {
        return std::array<unsigned char, 4>{red, 0, 0, 255};
    });
}

// A fatal failure in SetUp keeps the test body from running, so no test writes files without a
// usable temporary folder.
class SkinRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        SkinImageRegistry::Instance().Clear();
    }
    void TearDown() override { SkinImageRegistry::Instance().Clear(); }

    // Missing folders in the path are created and an existing file is overwritten, so a test can
    // rewrite the same atlas for each case.
    bool Write(const std::string& relative, const std::string& text) {
        return UiTest::WriteText(m_home / relative, text);
    }
    bool WritePng(const std::string& relative, unsigned char red) {
        return UiTest::WriteBytes(m_home / relative, Flat(red));
    }
    // The path is made absolute with the program folder, but separators stay as given: tests pass
    // backslashes too, which the loader must accept.
    bool Load(const std::string& relative) { return Registry().LoadSkinFile(m_home / relative); }
    static SkinImageRegistry& Registry() { return SkinImageRegistry::Instance(); }
    // The red channel of the sub-image's first pixel, or -1 without one.
    static int RedOf(const std::string& name) {
        const SkinImage* image = Registry().FindImage(name);
        if (image == nullptr || image->image == nullptr) return -1;
        // x and y are offsets into the whole atlas image, not into the sub-image. Red sits in bits
        // 16 to 23, and the shift binds before the mask.
        return static_cast<int>(image->image->Row(image->y)[image->x] >> 16 & 0xFF);
    }

    // Built before SetUp and destroyed after TearDown, so REFRESHKIT_HOME points at the folder for
    // the whole test.
    UiTest::ProgramHome m_home;
};

TEST_F(SkinRegistry, RegistersEverySubImageUnderItsPrefix) {
    ASSERT_TRUE(WritePng("skin/main.png", 255));
    ASSERT_TRUE(
        Write("skin/main.xml", AtlasXml("skin\\main.png", "mainframe", -1,
                                        {{"bkg", 0, 0, 10, 8}, {"btnclose.normal", 10, 2, 6, 5}})));
    EXPECT_TRUE(Load("skin\\main.xml"));
    const SkinImage* bkg = Registry().FindImage("mainframe.bkg");
    ASSERT_NE(bkg, nullptr);
    EXPECT_EQ((std::array<int, 4>{bkg->x, bkg->y, bkg->width, bkg->height}),
              (std::array<int, 4>{0, 0, 10, 8}));
    const SkinImage* close = Registry().FindImage("mainframe.btnclose.normal");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->name, "mainframe.btnclose.normal");
    EXPECT_EQ(close->x, 10);
    // Sub-images of one atlas point to the same image object and differ only in their rectangles.
    EXPECT_EQ(close->image, bkg->image);
    // Loading scales each channel by alpha: 255 * 255 = 65025, and 65025 >> 8 = 254, not 255.
    EXPECT_EQ(RedOf("mainframe.bkg"), 254);
    EXPECT_EQ(Registry().FindImage("mainframe.none"), nullptr);
    // The bare name finds nothing; the prefix and dot are part of the key.
    EXPECT_EQ(Registry().FindImage("bkg"), nullptr);
}

TEST_F(SkinRegistry, SharesAnImageAndKeepsTheFirstOfAName) {
    ASSERT_TRUE(WritePng("skin/shared.png", 100));
    ASSERT_TRUE(Write("skin/a.xml", AtlasXml("skin/shared.png", "a", 0,
                                             {{"one", 0, 0, 4, 4}, {"one", 4, 4, 2, 2}})));
    ASSERT_TRUE(Write("skin/b.xml", AtlasXml("skin/shared.png", "b", 0, {{"two", 1, 1, 2, 2}})));
    EXPECT_TRUE(Load("skin/a.xml"));
    EXPECT_TRUE(Load("skin/b.xml"));
    EXPECT_EQ(Registry().ImageCount(), 1u);
    // Three entries were written, but the second "a.one" is dropped, leaving a.one and b.two.
    EXPECT_EQ(Registry().SubImageCount(), 2u);
    ASSERT_NE(Registry().FindImage("a.one"), nullptr);
    EXPECT_EQ(Registry().FindImage("a.one")->width, 4);  // the first entry of a name counts
    EXPECT_EQ(Registry().FindImage("a.one")->image, Registry().FindImage("b.two")->image);
}

TEST_F(SkinRegistry, FindsTheImageByRelativePath) {
    // The atlas lies in skin/; one image of the name lies beside it, another elsewhere.
    ASSERT_TRUE(WritePng("skin/x.png", 10));
    ASSERT_TRUE(WritePng("art/x.png", 20));
    struct Case {
        const char* name;
        std::string imageFile;
        int relativePath;  // -1: absent
        int red;           // of the image found; -1: none loads
    };
    // Any non-zero RelativePath keeps only the file name and looks in the atlas's own folder:
    // "elsewhere/x.png" becomes skin/x.png, though no folder elsewhere exists. Zero or no
    // attribute takes the path as written, from the program folder unless it is absolute.
    const Case cases[] = {
        {"beside the atlas", "art\\x.png", 1, 10},
        {"beside the atlas, any non-zero", "elsewhere/x.png", 7, 10},
        {"as written, below the program", "art\\x.png", 0, 20},
        {"absent: as written", "art/x.png", -1, 20},
        {"absolute", m_home / "art/x.png", 0, 20},
        {"beside the atlas, missing there", "art\\y.png", 1, -1},
    };
    for (const Case& c : cases) {
        // Every case registers "p.s", and the first entry of a name wins, so without this an
        // earlier case's image would answer.
        Registry().Clear();
        ASSERT_TRUE(Write("skin/atlas.xml",
                          AtlasXml(c.imageFile, "p", c.relativePath, {{"s", 0, 0, 1, 1}})));
        EXPECT_EQ(Load("skin/atlas.xml"), c.red >= 0) << c.name;
        // Red 10 reads back as 9 and red 20 as 19, so the two files stay distinct after scaling.
        EXPECT_EQ(RedOf("p.s"), c.red < 0 ? -1 : c.red * 255 >> 8) << c.name;
    }
    // Not an integer: as if absent.
    Registry().Clear();
    ASSERT_TRUE(Write("skin/atlas.xml",
                      "<Skin Imagefile=\"art\\x.png\" Name=\"p\" "
                      "RelativePath=\"yes\"><Image Name=\"s\" Width=\"1\" "
                      "Height=\"1\"/></Skin>"));
    EXPECT_TRUE(Load("skin/atlas.xml"));
    // 19 means art/x.png was loaded; the copy beside the atlas would give 9.
    EXPECT_EQ(RedOf("p.s"), 20 * 255 >> 8);
}

TEST_F(SkinRegistry, ReportsBrokenAtlasesAndMissingParts) {
    ASSERT_TRUE(WritePng("skin/i.png", 50));
    struct Case {
        const char* name;
        std::string xml;
        bool result;
        size_t images;
        size_t subImages;
    };
    // "not a PNG" names skin/i.xml, the atlas the loop has just written, so that file exists but
    // is no image. A false result does not mean an unchanged registry: the atlas without children
    // still leaves its image behind.
    const Case cases[] = {
        {"not XML", "<Skin Imagefile=\"skin/i.png\" Name=\"p\"><Image", false, 0, 0},
        {"no element", "<!-- nothing -->", false, 0, 0},
        {"image missing", AtlasXml("skin/none.png", "p", 0, {{"s", 0, 0, 1, 1}}), false, 0, 0},
        {"not a PNG", AtlasXml("skin/i.xml", "p", 0, {{"s", 0, 0, 1, 1}}), false, 0, 0},
        {"no children: the image stays", "<Skin Imagefile=\"skin/i.png\" Name=\"p\"/>", false, 1,
         0},
        {"a comment first",
         "<Skin Imagefile=\"skin/i.png\" Name=\"p\"><!-- list -->"
         "<Image Name=\"s\" Width=\"2\" Height=\"2\"/>text"
         "<Image Name=\"t\"/></Skin>",
         true, 1, 2},
    };
    for (const Case& c : cases) {
        Registry().Clear();
        ASSERT_TRUE(Write("skin/i.xml", c.xml));
        EXPECT_EQ(Load("skin/i.xml"), c.result) << c.name;
        EXPECT_EQ(Registry().ImageCount(), c.images) << c.name;
        EXPECT_EQ(Registry().SubImageCount(), c.subImages) << c.name;
    }
    // Reads what the last case left in the registry, so the row that defines "t" must stay last in
    // the table.
    const SkinImage* t = Registry().FindImage("p.t");  // absent numbers count 0
    ASSERT_NE(t, nullptr);
    EXPECT_EQ((std::array<int, 4>{t->x, t->y, t->width, t->height}),
              (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(Load("skin/none.xml"));
}

TEST_F(SkinRegistry, NamesAreReadAsGbk) {
    ASSERT_TRUE(WritePng("skin/i.png", 50));
    // The atlas is converted from UTF-8 before it is written, while the lookup below passes the
    // UTF-8 literal, so a loader that kept the file's raw bytes would not match.
    ASSERT_TRUE(
        Write("skin/i.xml", Utf8ToAnsi(AtlasXml("skin/i.png", "皮肤", 0, {{"背景", 0, 0, 2, 2}}))));
    EXPECT_TRUE(Load("skin/i.xml"));
    EXPECT_NE(Registry().FindImage("皮肤.背景"), nullptr);
}

TEST_F(SkinRegistry, ClearAndReloadWithTheSecondSet) {
    for (const std::string suffix : {"", "2"}) {
        ASSERT_TRUE(WritePng("skin/mainframe" + suffix + ".png", suffix.empty() ? 40 : 80));
        std::vector<SubImage> subs = {{"bkg", 0, 0, 8, 8}};
        // Only the first set has this entry, so its absence later shows that nothing survived the
        // clear.
        if (suffix.empty()) subs.push_back({"only1", 8, 0, 8, 8});
        ASSERT_TRUE(Write("skin/mainframe" + suffix + ".xml",
                          AtlasXml("mainframe" + suffix + ".png", "mainframe", 1, subs)));
    }
    EXPECT_TRUE(Load("skin\\mainframe.xml"));
    EXPECT_EQ(RedOf("mainframe.bkg"), 40 * 255 >> 8);
    EXPECT_NE(Registry().FindImage("mainframe.only1"), nullptr);

    // Both sets use the prefix "mainframe". Without the clear, the old "mainframe.bkg" would win
    // over the new one and still read 39 instead of 79.
    Registry().Clear();
    EXPECT_EQ(Registry().FindImage("mainframe.bkg"), nullptr);
    EXPECT_EQ(Registry().ImageCount(), 0u);
    EXPECT_TRUE(Load("skin\\mainframe2.xml"));
    EXPECT_EQ(RedOf("mainframe.bkg"), 80 * 255 >> 8);
    EXPECT_EQ(Registry().FindImage("mainframe.only1"), nullptr);
    EXPECT_EQ(Registry().ImageCount(), 1u);
}

}  // namespace
