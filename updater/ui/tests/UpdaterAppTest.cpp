/*
 * Checks what the updater decides when it starts and ends: whether its arguments ask for an
 * install, whether it runs as the renamed copy, which skin set it loads, whether it gets the
 * instance lock and which file it deletes on the way out. Tests that touch files or the lock first
 * make an UpdaterHome, so their settings, skin and lock lie in folders of their own. The skin
 * registry, the list colours and the message pump are shared by the whole process, so tests that
 * change them put them back at the end.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "updater/Core/FilePath.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/SkinImageRegistry.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/tests/UpdaterFixture.h"

namespace {

namespace fs = std::filesystem;
using UpdaterTest::UpdaterHome;

// Only the first argument counts, compared whole and with its case: {"-install", "more"} passes,
// while {"x", "-install"} and "-installx" do not.
TEST(UpdaterApp, OnlyTheExactSwitchFirstMakesAnInstallRun) {
    const struct {
        std::vector<std::string> args;
        bool install;
    } cases[] = {
        {{"-install"}, true},
        {{"-install", "more"}, true},
        {{"-INSTALL"}, false},
        {{"-installx"}, false},
        {{"-Install"}, false},
        {{"install"}, false},
        {{"x", "-install"}, false},
        {{}, false},
        {{""}, false},
    };
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, so the case without arguments gets a label of
        // its own.
        const std::string line = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(UpdaterApp::IsInstallSwitch(c.args), c.install) << line;
    }
}

// Only the last part of the path decides: /opt/Moltwing/Refreshkit is not the copy although its
// folder bears the name.
TEST(UpdaterApp, OnlyTheExactCopyNameIsTheCopy) {
    const struct {
        const char* path;
        bool copy;
    } cases[] = {
        {"/opt/game/Moltwing", true},
        {"Moltwing", true},
        {"/opt/game/moltwing", false},
        {"/opt/game/MOLTWING", false},
        {"/opt/game/Moltwing.exe", false},
        {"/opt/game/Moltwing2", false},
        {"/opt/Moltwing/Refreshkit", false},
        {"/opt/game/Refreshkit", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdaterApp::IsCopyName(c.path), c.copy) << c.path;
        EXPECT_EQ(UpdaterApp(c.path).IsRunningAsCopy(), c.copy) << c.path;
    }
}

// The centre pixel of a sub-image as a registry of its own loads it from one atlas file.
uint32_t CentreOf(const std::string& atlas, const std::string& name) {
    // A separate registry keeps the expected pixel independent of the shared one under test. A
    // failed load or an unknown name gives 0.
    SkinImageRegistry alone;
    if (!alone.LoadSkinFile(atlas)) return 0;
    const SkinImage* image = alone.FindImage(name);
    if (image == nullptr) return 0;
    // The sub-image's offset in the atlas is added to half its size: with y 10 and height 4, row
    // 12 is read.
    return image->image->Row(image->y + image->height / 2)[image->x + image->width / 2];
}

TEST(UpdaterApp, TheSkinIdOfTheUserSettingsChoosesTheSet) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    const struct {
        const char* userSet;  // null: no file
        int id;
        const char* suffix;
    } cases[] = {
        {"[SET]\r\nskinid=2\r\n", 2, "2"},
        {"[SET]\r\nskinid=1\r\n", 1, ""},
        {"[set]\r\nSKINID=2\r\n", 2, "2"},
        {"[SET]\r\nother=2\r\n", 0, ""},
        {nullptr, 0, ""},
    };
    // One probe for each of the four atlases in a set, so a single file taken from the wrong set
    // shows up.
    const std::pair<const char*, const char*> probes[] = {{"mainframe", "mainframe.bkg"},
                                                          {"install", "install.bkg"},
                                                          {"listctrl_bkg", "listctrl_bkg.bkg"},
                                                          {"scrollbar", "scrollbar.vert.back0"}};
    SkinImageRegistry& registry = SkinImageRegistry::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userSet != nullptr ? c.userSet : "no UserSet.ini");
        // Removing a file that isn't there is no error, so the first round passes here too, and
        // the null case really runs without settings.
        fs::remove(home / "UserSet.ini");
        if (c.userSet != nullptr) {
            ASSERT_TRUE(UiTest::WriteText(home / "UserSet.ini", c.userSet));
        }
        EXPECT_EQ(UpdaterApp::ReadSkinId(), c.id);

        // The id read from the file goes straight into the load. With skinid=2 the suffix is "2",
        // so mainframe.bkg must match skin/mainframe2.xml; ids 0 and 1 both use the files without
        // a suffix.
        ASSERT_TRUE(UpdaterApp::LoadSkinSet(UpdaterApp::ReadSkinId()));
        for (const auto& [stem, name] : probes) {
            const SkinImage* image = registry.FindImage(name);
            ASSERT_NE(image, nullptr) << name;
            const uint32_t shown =
                image->image->Row(image->y + image->height / 2)[image->x + image->width / 2];
            EXPECT_EQ(shown,
                      CentreOf(home / ("skin/" + std::string(stem) + c.suffix + ".xml"), name))
                << name;
        }
        // Loading a set must also switch the list control's colours, not just the images.
        const ListColours expected = QDListCtrl::ColoursForSkin(c.id);
        EXPECT_EQ(QDListCtrl::Colours().selected, expected.selected);
        EXPECT_EQ(QDListCtrl::Colours().line, expected.line);
    }
    // The two sets do differ where the probes look.
    EXPECT_NE(CentreOf(home / "skin/mainframe.xml", "mainframe.bkg"),
              CentreOf(home / "skin/mainframe2.xml", "mainframe.bkg"));
    // The vectors are compared element by element, so the order and the backslashes count as well
    // as the names.
    EXPECT_EQ(UpdaterApp::SkinSetFiles(2),
              (std::vector<std::string>{"skin\\listctrl_bkg2.xml", "skin\\scrollbar2.xml",
                                        "skin\\mainframe2.xml", "skin\\install2.xml"}));
    registry.Clear();
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(0));
}

TEST(UpdaterApp, AMissingAtlasIsReportedAndTheOthersStillLoad) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    // A program folder whose skin lacks the install atlas.
    fs::remove(home / "skin");
    // The fixture's skin entry was a link to the build's folder. A real directory takes its place,
    // so the copies below don't land in the build's skin.
    fs::create_directory(home / "skin");
    for (const char* stem : {"listctrl_bkg", "scrollbar", "mainframe"}) {
        fs::copy_file(UiTest::BinaryDir() + "skin/" + stem + ".xml",
                      home / "skin/" + stem + ".xml");
        fs::copy_file(UiTest::BinaryDir() + "skin/" + stem + ".png",
                      home / "skin/" + stem + ".png");
    }
    EXPECT_FALSE(UpdaterApp::LoadSkinSet(0));
    EXPECT_NE(SkinImageRegistry::Instance().FindImage("mainframe.bkg"), nullptr);
    EXPECT_EQ(SkinImageRegistry::Instance().FindImage("install.bkg"), nullptr);
    SkinImageRegistry::Instance().Clear();
    // The fixture's destructor removes only a link or an empty directory, so the filled one is
    // cleared here.
    fs::remove_all(home / "skin");
}

TEST(UpdaterApp, TheCopyRemovesItsOwnFileAndNothingElse) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    ASSERT_TRUE(UiTest::WriteText(home / "Moltwing", "copy"));
    // Differs from the copy's name by case alone, which needs a file system that tells the two
    // apart.
    ASSERT_TRUE(UiTest::WriteText(home / "moltwing", "not the copy"));
    ASSERT_TRUE(UiTest::WriteText(home / "Refreshkit", "updater"));
    { UpdaterApp updater(home / "Refreshkit"); }
    { UpdaterApp lower(home / "moltwing"); }
    EXPECT_TRUE(fs::exists(home / "Refreshkit"));
    EXPECT_TRUE(fs::exists(home / "moltwing"));
    { UpdaterApp copy(home / "Moltwing"); }
    EXPECT_FALSE(fs::exists(home / "Moltwing"));
    EXPECT_TRUE(fs::exists(home / "Refreshkit"));

    // A copy alone in its folder takes the folder with it; SelfDelete refuses other names.
    fs::create_directory(home / "alone");
    ASSERT_TRUE(UiTest::WriteText(home / "alone/Moltwing", "copy"));
    EXPECT_TRUE(UpdaterApp::SelfDelete(home / "alone/Moltwing"));
    EXPECT_FALSE(fs::exists(home / "alone"));
    EXPECT_FALSE(UpdaterApp::SelfDelete(home / "Refreshkit"));
    EXPECT_TRUE(fs::exists(home / "Refreshkit"));
}

// Both names compete for one lock in the runtime folder, so the copy is refused while the updater
// holds it.
TEST(UpdaterApp, OneInstanceHoldsTheLockWhateverItsName) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    UpdaterApp first(home / "Refreshkit");
    ASSERT_TRUE(first.InitInstance({"-install"}));
    EXPECT_EQ(first.LobbyInstall(), 1);
    EXPECT_TRUE(first.HoldsInstanceLock());
    {
        UpdaterApp copy(home / "Moltwing");
        EXPECT_FALSE(copy.InitInstance({}));
        EXPECT_FALSE(copy.HoldsInstanceLock());
    }
    // Gives up the lock while first still exists, so next can start in the same process.
    first.CloseInstanceLock();
    UpdaterApp next(home / "Refreshkit");
    EXPECT_TRUE(next.InitInstance({"-installx"}));
    EXPECT_EQ(next.LobbyInstall(), 0);
    next.ExitInstance();
    EXPECT_FALSE(next.HoldsInstanceLock());
    first.ExitInstance();
}

}  // namespace

namespace {

TEST(UpdaterApp, TheEventPumpRunsOnlyOnTheUserInterfaceThread) {
    UpdaterApp::SetUiHooks();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    std::thread other([] { PumpMessages(); });
    // Once joined, the other thread's pump has returned and ran can be read without a race. The
    // timer is still pending, since it belongs to the thread that set it.
    other.join();
    EXPECT_FALSE(ran);
    PumpMessages();
    EXPECT_TRUE(ran);
    SetMessagePump(nullptr);
}

}  // namespace
