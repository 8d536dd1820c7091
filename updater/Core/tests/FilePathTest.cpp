#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/Privilege.h"
#include "testing/TempDir.h"
#include "updater/Core/FilePath.h"

namespace fs = std::filesystem;

namespace {

using testdir::TempDir;
using testdir::WriteFile;

TEST(FilePathTest, PathParts) {
    const struct {
        const char* path;
        const char* folder;
        const char* file;
    } cases[] = {
        {"a/b/c.txt", "a/b/", "c.txt"},
        {"a\\b\\c.txt", "a\\b\\", "c.txt"},
        {"a\\b/c.txt", "a\\", "b/c.txt"},  // a backslash wins over a later slash
        {"c.txt", "", "c.txt"},
        {"dir\\", "dir\\", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(GetFileNamePart(c.path), c.file);
    }
    EXPECT_EQ(ToForwardSlashes("a\\b/c\\"), "a/b/c/");
    EXPECT_EQ(ToBackslashes("a/b\\c/"), "a\\b\\c\\");
    EXPECT_EQ(ToFsPath("games\\chess\\x.so"), "games/chess/x.so");

    const struct {
        const char* in;
        const char* out;
    } trims[] = {
        {"a\\b\\", "a\\b"}, {"a\\b\\ \t", "a\\b"}, {"a\\\\", "a\\"}, {"a/", "a/"}, {"  ", ""}};
    for (const auto& t : trims) {
        std::string s = t.in;
        TrimTrailingBackslash(s);
        EXPECT_EQ(s, t.out) << t.in;
    }
}

TEST(FilePathTest, ProgramFolder) {
    ::setenv("REFRESHKIT_HOME", "/opt/refreshkit", 1);
    EXPECT_EQ(GetModuleFolder(), "/opt/refreshkit/");
    EXPECT_EQ(MakeProgramPath("Update\\Config.ini"), "/opt/refreshkit/Update\\Config.ini");
    ::unsetenv("REFRESHKIT_HOME");
    const std::string exeDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(GetModuleFolder(), exeDir);
    // An address inside this program gives the program's folder too.
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&GetModuleFolder)), exeDir);
}

TEST(FilePathTest, FilesAndFolders) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "f.bin", std::string(1234, 'x')));
    EXPECT_TRUE(FileExists(dir / "f.bin"));
    EXPECT_TRUE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(GetFileSize64(dir / "f.bin"), 1234.0);
    EXPECT_EQ(GetFileSize64(dir / "none"), 0.0);
    EXPECT_EQ(GetFileSize64(dir.path()), 0.0);
    EXPECT_TRUE(FolderExists(dir.path() + "\\ "));
    EXPECT_FALSE(FolderExists(dir / "f.bin"));
    EXPECT_FALSE(FolderExists(dir / "none"));

    EXPECT_TRUE(CreateDirectoryPath(dir.path() + "\\a\\b\\c\\"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_FALSE(CreateDirectoryPath(dir / "f.bin/sub"));
    EXPECT_FALSE(CreateDirectoryPath(""));

    // A relative path is created below the current folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(CreateDirectoryPath("rel\\one\\two"));
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(dir / "rel/one/two"));
}

TEST(FilePathTest, RemoveDirectoryTree) {
    TempDir dir;
    const std::string tree = dir / "tree";
    fs::create_directories(tree + "/sub/.hidden");
    ASSERT_TRUE(WriteFile(tree + "/.dotfile", "d"));
    ASSERT_TRUE(WriteFile(tree + "/sub/.hidden/x", "x"));
    ASSERT_TRUE(WriteFile(tree + "/sub/file", "f"));
    // A linked folder outside the tree, and a link to a file: both are removed as links only.
    fs::create_directories(dir / "outside/inner");
    ASSERT_TRUE(WriteFile(dir / "outside/inner/keep", "k"));
    fs::create_directory_symlink(dir / "outside", tree + "/link");
    fs::create_symlink(dir / "outside/inner/keep", tree + "/sub/filelink");

    EXPECT_TRUE(RemoveDirectoryTree(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(testdir::ReadFile(dir / "outside/inner/keep"), "k");

    EXPECT_TRUE(RemoveDirectoryTree(dir / "never-there"));
    EXPECT_FALSE(DeleteFolderContents(dir / "never-there"));

    // The path itself a link to a folder: the link goes, its target stays.
    fs::create_directory_symlink(dir / "outside", dir / "alias");
    EXPECT_TRUE(RemoveDirectoryTree(dir.path() + "\\alias"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "alias")));
    EXPECT_TRUE(fs::exists(dir / "outside/inner/keep"));

    // A path that is not a folder is left alone: a file, a link to a file, a dangling link.
    ASSERT_TRUE(WriteFile(dir / "plain", "p"));
    fs::create_symlink(dir / "outside/inner/keep", dir / "filealias");
    fs::create_symlink(dir / "gone", dir / "dangling");
    for (const char* name : {"plain", "filealias", "dangling"}) {
        EXPECT_TRUE(RemoveDirectoryTree(dir / name)) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    }
    EXPECT_EQ(testdir::ReadFile(dir / "filealias"), "k");
}

TEST(FilePathTest, TheDeleteRunsTheUserInterfacesPump) {
    TempDir dir;
    const std::string tree = dir / "tree";
    fs::create_directories(tree + "/sub");
    for (const char* name : {"a", "b", "sub/c"}) ASSERT_TRUE(WriteFile(tree + "/" + name, "x"));
    static int pumped;
    pumped = 0;
    PumpMessages();  // no pump yet
    SetMessagePump([] { ++pumped; });
    EXPECT_TRUE(RemoveDirectoryTree(tree, nullptr, false));
    EXPECT_EQ(pumped, 0);
    fs::create_directories(tree + "/sub");
    for (const char* name : {"a", "b", "sub/c"}) ASSERT_TRUE(WriteFile(tree + "/" + name, "x"));
    EXPECT_TRUE(RemoveDirectoryTree(tree, nullptr, true));
    EXPECT_EQ(pumped, 4);  // before each entry: a, b, sub, and c inside sub
    SetMessagePump(nullptr);
}

TEST(FilePathTest, CancelStopsTheDelete) {
    TempDir dir;
    const std::string tree = dir / "tree";
    fs::create_directories(tree);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteFile(tree + "/f" + std::to_string(i), "x"));
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(RemoveDirectoryTree(tree, &cancel, true));
    EXPECT_TRUE(fs::exists(tree + "/f0"));
    cancel = false;
    EXPECT_TRUE(DeleteFolderContents(tree, &cancel, true));
    EXPECT_TRUE(fs::is_empty(tree));
    EXPECT_TRUE(fs::exists(tree));
}

TEST(FilePathTest, UndeletableEntryFails) {
    // Entries of /proc cannot be unlinked, not even by root: the first failure ends the listing.
    EXPECT_FALSE(DeleteFolderContents("/proc/self/fd"));
    // A folder without write permission keeps its entries, also for root once it runs without
    // the right to pass over permissions.
    TempDir dir;
    const std::string tree = dir / "tree";
    fs::create_directories(tree + "/locked");
    fs::create_directories(tree + "/open");
    ASSERT_TRUE(WriteFile(tree + "/locked/f", "x"));
    ASSERT_TRUE(WriteFile(tree + "/open/g", "y"));
    fs::permissions(tree + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    bool removed = true;
    bool emptied = true;
    ASSERT_TRUE(Testing::RunWithoutFileOverride([&] {
        emptied = DeleteFolderContents(tree + "/locked");
        removed = RemoveDirectoryTree(tree);
    }));
    fs::permissions(tree + "/locked", fs::perms::owner_all);
    EXPECT_FALSE(emptied);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(fs::exists(tree + "/locked/f"));
    EXPECT_TRUE(fs::is_directory(tree));
}

}  // namespace
