/*
 * Exercises the path helpers from plain text rules up to real disk access. The first tests feed
 * tables of strings to the name checks, the separator conversion, the joining and the directory
 * split. The later ones change LOBBY_HOME, or build small trees in a temporary folder and compare
 * what the lookup and folder calls return with what is really on disk. Inputs mix backslashes and
 * slashes throughout, because the helpers take both forms and the disk knows only slashes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "testing/Privilege.h"
#include "util/Path.h"

namespace {

namespace fs = std::filesystem;

// Owns a new folder under /tmp for one test and removes it with everything in it when the test's
// scope ends, also after a failed assertion.
class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/util_path_XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error_code, remove_all reports file system errors instead of throwing them,
        // which matters inside a destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

TEST(Path, SingleNames) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Only the whole names "." and ".." are refused, so "..a" passes. A drive prefix is refused
    // even without a separator, as in "c:x".
    const Case cases[] = {
        {"ddz", true},    {"LobbyDump", true}, {"a.b", true},   {"..a", true},
        {"斗地主", true}, {"", false},         {".", false},    {"..", false},
        {"a/b", false},   {"a\\b", false},     {"/abs", false}, {"\\abs", false},
        {"C:\\x", false}, {"C:", false},       {"c:x", false},  {"x/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSingleName(c.name), c.ok) << c.name;
    }
    // The explicit length keeps the embedded NUL inside the view; built from the bare literal it
    // would end after "a".
    EXPECT_FALSE(IsSingleName(std::string_view("a\0b", 3)));
}

TEST(Path, SafeRelativePaths) {
    struct Case {
        const char* path;
        bool ok;
    };
    // One trailing separator is accepted ("dir/"), an empty level in the middle ("a//b") is not. A
    // ".." level is refused even where the path would stay inside, as in "a\..\x".
    const Case cases[] = {
        {"a", true},       {"a/b/c.txt", true},  {"a\\b\\c.txt", true},  {"dir/", true},
        {"a/..b/c", true}, {"", false},          {"/etc/passwd", false}, {"\\x", false},
        {"../x", false},   {"a/../../x", false}, {"a\\..\\x", false},    {"..", false},
        {"C:\\x", false},  {"C:x", false},       {"a//b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeRelativePath(c.path), c.ok) << c.path;
    }
}

TEST(Path, TextForms) {
    EXPECT_EQ(ToFsPath("skin\\common\\logo.png"), "skin/common/logo.png");
    struct Join {
        const char* a;
        const char* b;
        const char* want;
    };
    // Exactly one slash ends up between the parts: "/p//" and "/a" give "/p/a". An empty first
    // part adds none, so the result stays relative.
    const Join joins[] = {
        {"/p/", "skin\\a.png", "/p/skin/a.png"},
        {"/p", "a", "/p/a"},
        {"/p//", "/a", "/p/a"},
        {"", "a\\b", "a/b"},
        {"/p/", "", "/p/"},
        {"/", "a", "/a"},
    };
    for (const Join& j : joins) EXPECT_EQ(JoinPath(j.a, j.b), j.want) << j.a << " + " << j.b;
    struct Dir {
        const char* path;
        const char* want;
    };
    // The separator stays in the result and is not converted. A backslash takes precedence over a
    // later slash: "a\b/c" is cut after "a\", not after "b/".
    const Dir dirs[] = {
        {"C:\\game\\Lobby.exe", "C:\\game\\"},
        {"a/b/c", "a/b/"},
        {"a\\b/c", "a\\"},
        {"Lobby.exe", ""},
        {"", ""},
        {"dir\\", "dir\\"},
    };
    for (const Dir& d : dirs) EXPECT_EQ(GetDirPart(d.path), d.want) << d.path;
}

TEST(Path, ProgramDirectory) {
    const char* old = std::getenv("LOBBY_HOME");
    // Copied before the first setenv, which may invalidate the pointer getenv returned.
    const std::string saved = old != nullptr ? old : "";
    setenv("LOBBY_HOME", "/srv/lobby", 1);
    EXPECT_EQ(GetExeDir(), "/srv/lobby/");
    EXPECT_EQ(GetModulePath("config\\versions.dat"), "/srv/lobby/config/versions.dat");
    EXPECT_EQ(GetModuleDir(nullptr), "/srv/lobby/");
    // Without the variable the folder comes from the running executable, so the expected value is
    // worked out from /proc/self/exe, with the trailing slash the function adds.
    unsetenv("LOBBY_HOME");
    const std::string exeDir = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(GetExeDir(), exeDir);
    // A function of this program lies in the executable's folder.
    EXPECT_EQ(GetModuleDir(reinterpret_cast<const void*>(&GetDirPart)), exeDir);
    if (old != nullptr) setenv("LOBBY_HOME", saved.c_str(), 1);
}

TEST(Path, FindsFilesWithoutRegardToCase) {
    TempDir dir;
    fs::create_directories(dir.Path() + "/Skin/Common");
    std::ofstream(dir.Path() + "/Skin/Common/Logo.PNG") << "x";
    const std::string want = dir.Path() + "/Skin/Common/Logo.PNG";
    EXPECT_EQ(FindFileNoCase(dir.Path() + "\\skin\\common\\logo.png"), want);
    EXPECT_EQ(FindFileNoCase(dir.Path() + "/SKIN/COMMON/LOGO.png"), want);
    EXPECT_EQ(FindFileNoCase(want), want);
    // The "." level disappears from the result, while the other levels take their spelling from
    // the disk.
    EXPECT_EQ(FindFileNoCase(dir.Path() + "/skin/./common/logo.png"), want);
    // Nothing matches: the path comes back in filesystem form.
    EXPECT_EQ(FindFileNoCase(dir.Path() + "\\skin\\missing.png"), dir.Path() + "/skin/missing.png");
    // A file cannot be entered, so the lookup fails at the last level. The levels matched before
    // it are not respelled either: "skin/common" keeps the caller's case.
    EXPECT_EQ(FindFileNoCase(dir.Path() + "/skin/common/logo.png/x"),
              dir.Path() + "/skin/common/logo.png/x");
}

TEST(Path, CreatesAndChecksFolders) {
    TempDir dir;
    // Trailing blanks and separators are trimmed before the walk, so this makes a/b/c and no
    // folder named by blanks.
    EXPECT_TRUE(CreateDirectoryTree(dir.Path() + "\\a\\b\\c\\  "));
    EXPECT_TRUE(fs::is_directory(dir.Path() + "/a/b/c"));
    EXPECT_TRUE(CreateDirectoryTree(dir.Path() + "/a/b/c"));  // already there
    EXPECT_TRUE(IsDirectory(dir.Path() + "\\a\\b\\"));
    EXPECT_TRUE(IsDirectory(dir.Path() + "/a/b "));
    std::ofstream(dir.Path() + "/a/file") << "x";
    EXPECT_FALSE(IsDirectory(dir.Path() + "/a/file"));
    EXPECT_TRUE(FileExists(dir.Path() + "\\a\\file"));
    EXPECT_FALSE(FileExists(dir.Path() + "/a/none"));
    // A level that is a file, or a folder that may not be written, stops the walk.
    EXPECT_FALSE(CreateDirectoryTree(dir.Path() + "/a/file/sub"));
    EXPECT_FALSE(CreateDirectoryTree(""));
    // Without the owner's write bit, "d" cannot be made inside b. A privileged process would pass
    // over that bit, hence the wrapper around the call.
    fs::permissions(dir.Path() + "/a/b", fs::perms::owner_read | fs::perms::owner_exec);
    // Starts as true so that a callback that never ran cannot satisfy the check below.
    bool made = true;
    EXPECT_TRUE(Testing::RunWithoutFileOverride(
        [&] { made = CreateDirectoryTree(dir.Path() + "/a/b/d/e"); }));
    // Write access must return before the test ends, or the cleanup could not remove c from this
    // folder.
    fs::permissions(dir.Path() + "/a/b", fs::perms::owner_all);
    EXPECT_FALSE(made);
    EXPECT_FALSE(fs::exists(dir.Path() + "/a/b/d"));

    // Taken as it is, a path keeps its trailing blanks (an archive's folder may end in one).
    EXPECT_TRUE(MakeFolderPath(dir.Path() + "\\x \\y\\"));
    EXPECT_TRUE(fs::is_directory(dir.Path() + "/x /y"));
    // Had the blank been trimmed, the folder would be here under the shorter name.
    EXPECT_FALSE(fs::exists(dir.Path() + "/x"));
    EXPECT_FALSE(MakeFolderPath(dir.Path() + "/a/file"));
    EXPECT_FALSE(MakeFolderPath(""));
}

TEST(Path, FindFileNoCaseMatchesBackslashesAndCaseOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Skin/common"));
    QFile file(dir.filePath("Skin/common/Btn_Cls.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::string root = dir.path().toStdString();
    const std::string expected = root + "/Skin/common/Btn_Cls.png";
    EXPECT_EQ(FindFileNoCase(root + "\\skin\\COMMON\\btn_cls.PNG"), expected);
    EXPECT_EQ(FindFileNoCase(root + "/Skin/lobby/..\\common\\btn_cls.png"),
              root + "/Skin/lobby/../common/btn_cls.png");  // no such folder: as converted
    // A ".." is followed through the folder before it and stays in the result. The case above
    // fails because "lobby" does not exist; it is not cancelled out as text.
    EXPECT_EQ(FindFileNoCase(root + "/Skin/common/../COMMON/BTN_CLS.png"),
              root + "/Skin/common/../common/Btn_Cls.png");
    EXPECT_EQ(FindFileNoCase(root + "\\skin\\none.png"), root + "/skin/none.png");
}

}  // namespace
