// The updater's default skin as the build generates it, and the generator's atlas entries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "skin/tests/SkinGenRun.h"
#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace {

// Every sub-image name the updater's windows ask for.
std::vector<std::string> WindowNames() {
    // Nine fixed names come first; the two loops below build the rest from their parts.
    std::vector<std::string> names = {
        "listctrl_bkg.bkg",  "listctrl_bkg.columnline", "mainframe.bkg",
        "install.bkg",       "install.bar.left",        "install.bar.middle",
        "install.bar.right", "install.bar.bg",          "install.watermark"};
    // Three buttons times four states give twelve names, such as "mainframe.btnclose.hot".
    for (const char* button : {"btnclose", "btnminimum", "btncommon"}) {
        for (const char* state : {".normal", ".hot", ".pushed", ".disable"}) {
            names.push_back(std::string("mainframe.") + button + state);
        }
    }
    // One direction gives 2 plain back parts and 4 parts numbered 0 to 2, so 2 + 4 * 3 = 14 names,
    // and both give 28. An example is "scrollbar.horz.arrowleft0".
    for (const std::string& o : {std::string("horz"), std::string("vert")}) {
        const std::string first = o == "horz" ? "arrowleft" : "arrowup";
        const std::string second = o == "horz" ? "arrowright" : "arrowdown";
        for (const char* part : {"back0", "back1"}) names.push_back("scrollbar." + o + "." + part);
        for (const std::string& part : {std::string("item"), std::string("thumb"), first, second}) {
            for (int i = 0; i < 3; ++i) {
                names.push_back("scrollbar." + o + "." + part + std::to_string(i));
            }
        }
    }
    return names;
}

TEST(UpdaterSkin, BothSetsHoldEveryNameTheWindowsUse) {
    const std::vector<std::string> names = WindowNames();
    // Pins the list itself: 9 fixed names, 3 * 4 button names and 2 * 14 scrollbar names. A loop
    // that loses a part fails here instead of quietly checking fewer names.
    ASSERT_EQ(names.size(), 9u + 12u + 28u);
    SkinImageRegistry& registry = SkinImageRegistry::Instance();
    // The suffix belongs to the file name alone. The sub-image names are the same in both sets,
    // which is what lets a window keep its names across a skin switch.
    for (const std::string suffix : {"", "2"}) {
        // Without this the first set would still be loaded in the second round, and the count of 4
        // below would no longer speak for one set.
        registry.Clear();
        for (const char* atlas : {"listctrl_bkg", "scrollbar", "mainframe", "install"}) {
            // The path has a backslash here and a forward slash further down, so the loader has to
            // take both forms.
            EXPECT_TRUE(
                registry.LoadSkinFile(UiTest::BinaryDir() + "skin\\" + atlas + suffix + ".xml"))
                << atlas << suffix;
        }
        EXPECT_EQ(registry.ImageCount(), 4u);
        for (const std::string& name : names) {
            const SkinImage* image = registry.FindImage(name);
            ASSERT_NE(image, nullptr) << name << " in set \"" << suffix << "\"";
            ASSERT_NE(image->image, nullptr);
            // The sub-image's rectangle has to lie wholly inside its atlas, or drawing it would
            // read past the picture's edge.
            EXPECT_TRUE(QRect(0, 0, image->image->Width(), image->image->Height())
                            .contains(QRect(image->x, image->y, image->width, image->height)))
                << name;
        }
        // The panel's background has transparent corners, for the window's shape.
        const SkinImage* bkg = registry.FindImage("mainframe.bkg");
        // Row and column are atlas coordinates, so the sub-image's own x and y are added. The top
        // byte is alpha: 0 is transparent, 255 opaque.
        EXPECT_EQ(bkg->image->Row(bkg->y)[bkg->x] >> 24, 0u);
        EXPECT_EQ(bkg->image->Row(bkg->y + 90)[bkg->x + 200] >> 24, 255u);
    }
    // The two sets differ in colour.
    registry.Clear();
    registry.LoadSkinFile(UiTest::BinaryDir() + "skin/mainframe.xml");
    const SkinImage* first = registry.FindImage("mainframe.bkg");
    // The colour is kept by value, so nothing is read through `first` once the registry is
    // cleared.
    const uint32_t firstCentre = first->image->Row(first->y + 90)[first->x + 200];
    registry.Clear();
    registry.LoadSkinFile(UiTest::BinaryDir() + "skin/mainframe2.xml");
    const SkinImage* second = registry.FindImage("mainframe.bkg");
    EXPECT_NE(second->image->Row(second->y + 90)[second->x + 200], firstCentre);
    // The registry is shared by the whole process, so it is left empty for the tests that follow.
    registry.Clear();
}

// Runs the generator on one manifest beside the repository's look sheet, into dir/out.
int RunSkinGen(const QTemporaryDir& dir, const QByteArray& manifest) {
    // Returns the generator's exit code; the tests below expect 0 for a good manifest and 1 for a
    // refused one.
    return SkinTest::RunSkinGen(dir, {{"updater.json", manifest}});
}

TEST(UpdaterSkin, SkinGenWritesEachVariantsAtlasAndImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, R"({"root": "", "atlases": [{
        "xml": "skin/test.xml", "name": "test",
        "variants": [{"suffix": "", "palette": {"a": "10,20,30", "b": "40,50,60,128"}},
                     {"suffix": "2", "palette": {"a": "70,80,90", "b": "1,2,3"}}],
        "images": [{"name": "plain", "size": [5, 4], "fill": "a"},
                   {"name": "btn", "size": [3, 3], "states": [".normal", ".hot"],
                    "fills": ["a", "b"]},
                   {"name": "round", "size": [20, 20], "fill": "a", "radius": 6}]}]})"),
              0);
    // Registries of the test's own, not the shared instance: both variants can stay loaded side by
    // side under the same names.
    SkinImageRegistry registry;
    ASSERT_TRUE(registry.LoadSkinFile(dir.filePath("out/skin/test.xml").toStdString()));
    // One for "plain", two for the states of "btn" and one for "round".
    ASSERT_EQ(registry.SubImageCount(), 4u);
    const SkinImage* plain = registry.FindImage("test.plain");
    const SkinImage* hot = registry.FindImage("test.btn.hot");
    const SkinImage* round = registry.FindImage("test.round");
    ASSERT_TRUE(plain && hot && round && registry.FindImage("test.btn.normal"));
    EXPECT_EQ((QSize(plain->width, plain->height)), QSize(5, 4));
    // Stored premultiplied by the loader: (c * a) >> 8.
    EXPECT_EQ(plain->image->Row(plain->y + 1)[plain->x + 1],
              0xFF000000u | (10u * 255 >> 8) << 16 | (20u * 255 >> 8) << 8 | (30u * 255 >> 8));
    // Fills pair with states by position, so ".hot" takes "b", whose fourth number is the alpha
    // 128.
    EXPECT_EQ(hot->image->Row(hot->y)[hot->x] >> 24, 128u);
    EXPECT_EQ(round->image->Row(round->y)[round->x] >> 24, 0u);  // a cut corner
    // The middle of the 20 x 20 image, well away from the corners that the radius of 6 rounds off.
    EXPECT_EQ(round->image->Row(round->y + 10)[round->x + 10] >> 24, 255u);

    // The variant's suffix goes into the file names, test2.xml and test2.png, while the images
    // inside are still called "test.plain" and so on.
    SkinImageRegistry second;
    ASSERT_TRUE(second.LoadSkinFile(dir.filePath("out/skin/test2.xml").toStdString()));
    const SkinImage* plain2 = second.FindImage("test.plain");
    ASSERT_NE(plain2, nullptr);
    // Red is 70 in this variant's palette; premultiplied with alpha 255 it is 70 * 255 >> 8 = 69.
    EXPECT_EQ(plain2->image->Row(plain2->y)[plain2->x] >> 16 & 0xFF, 70u * 255 >> 8);
    EXPECT_TRUE(QFile::exists(dir.filePath("out/skin/test2.png")));
}

// Every manifest here must end in exit code 1 and leave no atlas description behind.
TEST(UpdaterSkin, SkinGenRefusesBadAtlases) {
    const char* const cases[] = {
        // a path out of the skin
        R"({"root": "", "atlases": [{"xml": "../x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,3"}}], "images": [{"name": "i", "size": [1, 1], "fill": "a"}]}]})",
        // a colour missing in the second variant
        R"({"root": "", "atlases": [{"xml": "x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,3"}}, {"suffix": "2", "palette": {}}],
            "images": [{"name": "i", "size": [1, 1], "fill": "a"}]}]})",
        // a name twice after the states are expanded
        R"({"root": "", "atlases": [{"xml": "x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,3"}}], "images": [{"name": "i.hot", "size": [1, 1], "fill": "a"},
            {"name": "i", "size": [1, 1], "states": [".hot"], "fills": ["a"]}]}]})",
        // fills and states of different lengths
        R"({"root": "", "atlases": [{"xml": "x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,3"}}], "images": [{"name": "i", "size": [1, 1],
            "states": ["0", "1"], "fills": ["a"]}]}]})",
        // no size, and a bad colour
        R"({"root": "", "atlases": [{"xml": "x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,3"}}], "images": [{"name": "i", "fill": "a"}]}]})",
        R"({"root": "", "atlases": [{"xml": "x.xml", "name": "x", "variants": [{"suffix": "",
            "palette": {"a": "1,2,300"}}], "images": [{"name": "i", "size": [1, 1], "fill": "a"}]}]})",
    };
    // A new folder for each case keeps a file written by one from showing up in the checks of the
    // next.
    for (const char* manifest : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        EXPECT_EQ(RunSkinGen(dir, manifest), 1) << manifest;
        // Output goes to dir/out, so "../x.xml" would land here, one level up; the next check
        // covers the ordinary place.
        EXPECT_FALSE(QFile::exists(dir.filePath("x.xml")));
        EXPECT_FALSE(QFile::exists(dir.filePath("out/x.xml")));
    }
}

}  // namespace
