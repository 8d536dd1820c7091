/*
 * Checks, with plain strings and no files on disk, how a skin's configured path becomes a folder
 * and a short name, and when a second path counts as a pending package. The first test feeds the
 * folder it gets into the name lookup, so a wrong folder can fail both expectations.
 */
#include <gtest/gtest.h>

#include "lobby/SkinPath.h"

namespace {

TEST(SkinPath, FolderAndNameOfARespath) {
    struct Case {
        const char* respath;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"resource\\", "/p/resource/", "resource"},
        {"skin2\\", "/p/skin2/", "skin2"},
        // Without its trailing separator the folder still gets its name.
        {"skin2", "/p/skin2/", "skin2"},
        {"skins\\blue\\", "/p/skins/blue/", "blue"},
        {"skins/blue/", "/p/skins/blue/", "blue"},
        // An empty value is the built-in skin.
        {"", "/p/resource/", "resource"},
    };
    for (const Case& c : cases) {
        const std::string folder = SkinFolderOf("/p/", c.respath);
        EXPECT_EQ(folder, c.folder) << c.respath;
        EXPECT_EQ(SkinNameOf(folder, "old"), c.name) << c.respath;
    }
    // Fewer than two fields keep the old name.
    EXPECT_EQ(SkinNameOf("resource", "old"), "old");
    // Neither string has a separator, so there is no folder part to take a name from and the
    // fallback comes back.
    EXPECT_EQ(SkinNameOf("", "old"), "old");
}

// The comparison ignores a missing trailing separator: "skin2" against "skin2\" is not pending. A
// nested path yields its last part as the name, and an empty temppath means nothing waits,
// whatever respath holds.
TEST(SkinPath, APackageWaitsWhenTemppathNamesAnotherFolder) {
    struct Case {
        const char* temppath;
        const char* respath;
        bool pending;
        const char* name;
    };
    const Case cases[] = {
        {"skin2\\", "resource\\", true, "skin2"},
        {"skin2", "resource\\", true, "skin2"},
        {"skins\\skin2\\", "resource\\", true, "skin2"},
        {"resource\\", "resource\\", false, ""},
        {"skin2", "skin2\\", false, ""},
        {"", "resource\\", false, ""},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        const PendingPackage package = FindPendingPackage(c.temppath, c.respath);
        EXPECT_EQ(package.pending, c.pending) << c.temppath << " / " << c.respath;
        EXPECT_EQ(package.name, c.name) << c.temppath << " / " << c.respath;
    }
}

}  // namespace
