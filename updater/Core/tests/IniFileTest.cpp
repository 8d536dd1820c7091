/*
 * Checks how CIniFile reads, looks up, changes and saves INI files, mostly by writing exact bytes
 * into a temporary folder, loading them and querying the object. A table of small files fixes the
 * rules for single lines. Further tests compare saved bytes, load a saved file into a second
 * object, and try missing folders, backslash paths and failed loads. The object's content lives in
 * memory apart from the file, so values can be set without a load and stay when a later load
 * cannot open its file.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "testing/TempDir.h"
#include "updater/Core/IniFile.h"
#include "util/CodePage.h"

namespace {

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

// One small file with the outcome of loading it and of a single lookup. The lookup is made even
// when the load is expected to fail.
struct LineCase {
    const char* what;
    std::string bytes;  // the file as stored
    bool loads;
    const char* section;
    const char* key;
    const char* value;  // null: not found
    // Counts headers, so a repeated name counts again, and keys placed before any header add a
    // section with an empty name.
    int sections;
};

// Must stay above the table: objects in one source file are initialised in the order they are
// defined, and the table copies this string.
const std::string kGbkValue = Utf8ToAnsi("中文值");

// A failed load is not an empty one: in "control char first fails" the key a, read before the bad
// line, is still found. With a duplicate header the sections are s, t and s again, hence 3, yet b
// is found through the first s. An unclosed bracket starts no section, so the key after it stays
// in the section before. Keys alone are not enough for success: "no section fails" finds its value
// although Load returns false.
const LineCase kLineCases[] = {
    {"spaces trimmed", "[s]\n   key  =  a  value  \n", true, "s", "key", "a  value", 1},
    {"tab kept", "[s]\nk=\tv\t\n", true, "s", "k", "\tv\t", 1},
    {"tab first fails", "[s]\n\tk=v\n", false, "s", "k", nullptr, 1},
    {"control char first fails", "[s]\na=1\n\x01k=v\n", false, "s", "a", "1", 1},
    {"two equals", "[s]\nk=a=b\n", true, "s", "k", "a=b", 1},
    {"semicolon first is a comment", "[s]\n;k=v\n", true, "s", "k", nullptr, 1},
    {"hash first is a comment", "[s]\n#k=v\n", true, "s", "k", nullptr, 1},
    {"two closing brackets", "[a]b]\nk=v\n", true, "a]b", "k", "v", 1},
    {"bracket never closed", "[s]\n[broken\nk=v\n", true, "s", "k", "v", 1},
    {"header name not trimmed", "[ s ]\nk=v\n", true, " s ", "k", "v", 1},
    {"duplicate header", "[s]\na=1\n[t]\n[s]\nb=2\n", true, "s", "b", "2", 3},
    {"lookup in capitals", "[sec]\nkey=v\n", true, "SEC", "KEY", "v", 1},
    {"crlf line ends", "[s]\r\nk=v\r\n", true, "s", "k", "v", 1},
    {"gbk value", "[s]\nk=" + kGbkValue + "\n", true, "s", "k", "中文值", 1},
    {"gbk byte first", "[s]\n" + Utf8ToAnsi("键") + "=1\n", true, "s", "键", "1", 1},
    {"utf-8 byte-order mark", "\xEF\xBB\xBF[s]\nk=中\n", true, "s", "k", "中", 1},
    {"key before any section", "k=v\n[s]\n", true, "", "k", "v", 2},
    {"no section fails", "k=v\n", false, "", "k", "v", 1},
    {"empty file fails", "", false, "s", "k", nullptr, 0},
};

TEST(IniFileTest, LineRules) {
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "case.ini";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        CIniFile ini(path);
        EXPECT_EQ(ini.Load(), c.loads);
        EXPECT_EQ(ini.SectionCount(), c.sections);
        // The default marks a key that was not found, which an empty string could not tell from an
        // empty value.
        const std::string got = ini.GetValue(c.section, c.key, "<none>");
        EXPECT_EQ(got, c.value != nullptr ? c.value : "<none>");
    }
}

TEST(IniFileTest, FailingLineIsReported) {
    TempDir dir;
    const std::string path = dir / "tab.ini";
    ASSERT_TRUE(WriteFile(path, "[s]\n\tk=v\n"));
    CIniFile ini(path);
    // The message goes to standard output, so the capture has to start before the load.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ini.Load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failing on char 9\n");
}

TEST(IniFileTest, CommentsAndDuplicateSections) {
    TempDir dir;
    const std::string path = dir / "c.ini";
    ASSERT_TRUE(WriteFile(path, "#head\n[s]\n;one\nk=1\n[t]\n[s]\n#two\nk2=2\n"));
    CIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    // Comments above the first header belong to the file, not to a section, and are stored without
    // their comment sign.
    ASSERT_EQ(ini.HeaderComments().size(), 1u);
    EXPECT_EQ(ini.HeaderComments()[0], "head");
    // Comments and keys below the second [s] belong to the first [s].
    EXPECT_EQ(ini.SectionComments(0), (std::vector<std::string>{"one", "two"}));
    // Position 1, because k from the first [s] is at 0. The second [s] keeps its own index, 2, but
    // stays empty; index 7 does not exist and gives the same -1 as a missing key.
    EXPECT_EQ(ini.FindKey(0, "k2"), 1);
    EXPECT_EQ(ini.FindKey(2, "k2"), -1);
    EXPECT_EQ(ini.FindKey(7, "k"), -1);
    EXPECT_FALSE(ini.AddSectionComment(9, "x"));
    EXPECT_FALSE(ini.AddSectionComment("nope", "x"));
}

TEST(IniFileTest, SaveWritesSemicolonsAndGbk) {
    TempDir dir;
    const std::string path = dir / "save.ini";
    ASSERT_TRUE(WriteFile(path, "# head\n[s]\n#c\nk = v\n"));
    CIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    // The capital S finds the loaded section [s], so the key is added there and the header keeps
    // its spelling.
    ASSERT_TRUE(ini.SetValue("S", "名", "值"));
    ASSERT_TRUE(ini.Save());
    // Comments come out with a semicolon whichever sign they had, and before the section's keys.
    // The blanks around the equals sign are gone, the one inside "# head" stays, lines end in CR
    // LF, and an empty line follows the header comments and the section.
    EXPECT_EQ(ReadFile(path),
              "; head\r\n\r\n[s]\r\n;c\r\nk=v\r\n" + Utf8ToAnsi("名=值") + "\r\n\r\n");

    CIniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValue("s", "名"), "值");
    // Nothing but the file itself is left in the folder.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename(), "save.ini");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// What a load accepted comes back whole from its save.
TEST(IniFileTest, SaveGivesBackWhatTheLoadAccepted) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        const char* value;  // as read, before and after the save
    };
    // Written plainly at the start of a line, the first key would make the next load fail, as the
    // line rules above show, so the save has to keep it loadable. The second value needs the
    // file's encoding to be remembered from load to save.
    const Case cases[] = {
        // A key behind blanks may start with a byte that may not start a line.
        {"control key", "[s]\n  \x01k=v\n", "s", "\x01k", "v"},
        // A UTF-8 file keeps a character GBK has not, and gets '?' for a malformed byte.
        {"utf-8 file", "\xEF\xBB\xBF[s]\nk=\xF0\x9F\x98\x80 \xFF\n", "s", "k",
         "\xF0\x9F\x98\x80 ?"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "round.ini";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        CIniFile ini(path);
        ASSERT_TRUE(ini.Load()) << c.what;
        EXPECT_EQ(ini.GetValue(c.section, c.key, "missing"), c.value) << c.what;
        ASSERT_TRUE(ini.Save()) << c.what;
        CIniFile again(path);
        ASSERT_TRUE(again.Load()) << c.what;
        EXPECT_EQ(again.GetValue(c.section, c.key, "missing"), c.value) << c.what;
    }
    // Every case uses the same path, so this reads what the last one saved. The UTF-8 case must
    // therefore stay last in the table.
    EXPECT_EQ(ReadFile(dir / "round.ini").substr(0, 3), "\xEF\xBB\xBF");  // saved as it came
}

TEST(IniFileTest, SaveIntoMissingFolderFails) {
    TempDir dir;
    CIniFile ini(dir / "missing/x.ini");
    // Needs no load and no file: the value exists in memory only, and the save is the first step
    // that touches the disk.
    ini.SetValue("s", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(IniFileTest, BackslashPathMeetsTheFilesystem) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Update");
    CIniFile ini(dir.path() + "\\Update\\Config.ini");
    ini.SetValueI("VERSION", "Update", 1);
    ASSERT_TRUE(ini.Save());
    // Opened with forward slashes, so the load succeeds only if the save took the backslashes as
    // folder separators and did not make one file with backslashes in its name.
    CIniFile lobby(dir / "Update/Config.ini");
    ASSERT_TRUE(lobby.Load());
    EXPECT_EQ(lobby.GetValueI("version", "update", 0), 1);
    // Neither the section nor the key exists, so the default comes back.
    EXPECT_EQ(lobby.GetValueI("INSTALHELPER", "Tips", 7), 7);
}

TEST(IniFileTest, SecondLoadReplacesAndMissingFileKeeps) {
    TempDir dir;
    const std::string path = dir / "r.ini";
    ASSERT_TRUE(WriteFile(path, "[a]\nk=1\n[b]\n"));
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
    CIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    ASSERT_TRUE(ini.Load());
    // Still two after two loads; a load that appended to the old content would give four.
    EXPECT_EQ(ini.SectionCount(), 2);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), localeBefore);

    ini.SetPath(dir / "none.ini");
    EXPECT_FALSE(ini.Load());
    EXPECT_EQ(ini.GetValue("a", "k"), "1");
    // Nor does a folder in the file's place load (or throw).
    std::filesystem::create_directory(dir / "folder.ini");
    ini.SetPath(dir / "folder.ini");
    EXPECT_FALSE(ini.Load());
    EXPECT_EQ(ini.GetValue("a", "k"), "1");
}

TEST(IniFileTest, SetValueWithoutCreate) {
    CIniFile ini;
    // Without the create flag, neither a missing section nor, further down, a missing key is
    // added. Only an existing key is overwritten, and its name is matched without regard to case.
    EXPECT_FALSE(ini.SetValue("s", "k", "v", false));
    EXPECT_EQ(ini.SectionCount(), 0);
    EXPECT_TRUE(ini.SetValue("s", "k", "v"));
    EXPECT_FALSE(ini.SetValue("s", "other", "v", false));
    EXPECT_TRUE(ini.SetValue("S", "K", "w", false));
    EXPECT_EQ(ini.GetValue("s", "k"), "w");
    // Adds a second section of the same name instead of returning the first. A search by name
    // still stops at the first, index 0.
    EXPECT_EQ(ini.AddSection("s"), 1);
    EXPECT_EQ(ini.FindSection("S"), 0);
    // The default of 5 is not used, since the key exists; its text has no leading digits and
    // converts to 0.
    EXPECT_EQ(ini.GetValueI("s", "k", 5), 0);  // atoi of "w"
}

}  // namespace
