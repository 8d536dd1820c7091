/*
 * Checks that an update catalogue turns into a table of tasks, that each task finds what is
 * outdated by comparing checksums with the installed-versions file, and that this file survives
 * several writers. Catalogues go in either as text through Parse or zipped through
 * LoadVersionCombine. The task tests then follow the order of a real run: CheckNeedsUpdate,
 * SetResult, CollectResults, WriteInstalled. Tests that touch the disk work in their own TempDir,
 * so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "testing/ZipWriter.h"
#include "update/UpdateModuleTable.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/VersionsFile.h"
#include "util/CodePage.h"

namespace {

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

// A catalogue as the configuration host serves it: GBK text.
std::string Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8); }

// Passes the size along with the data, so a text with a NUL inside would reach Parse whole.
int ParseText(UpdateModuleTable& table, const std::string& xml) {
    return table.Parse(xml.data(), xml.size());
}

// Builds a one-entry archive and returns its path. The path is the same on each call for one dir
// and the previous archive is removed first, so a path kept from an earlier call names the newest
// archive.
std::string Zip(const TempDir& dir, const std::string& entry, const std::string& data,
                int method = Z_DEFLATED) {
    const std::string path = dir / "versioncombine.zip";
    std::filesystem::remove(path);
    testzip::Writer zip(path);
    zip.Add(entry, data, method);
    // The archive has to be closed before the path is handed out, or a test would load an
    // unfinished file.
    EXPECT_TRUE(zip.Close());
    return path;
}

// Five elements follow each other at the top level: one before the first module, then Lobby,
// Chess, a "game" element with key Go, and a second Chess. The first is skipped and the last is a
// duplicate, which leaves the three tasks the tests count.
const std::string kCatalogue =
    Gbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<modules>\n"
        "  <other key=\"before\"/>\n"
        "  <module key=\"Lobby\" name=\"大厅\" type=\"1\" desc=\"主程序\" localpath=\"\" "
        "netpath=\"Update/Lobby/\" temppath=\"Update\\Lobby\\\">\n"
        "    <versions version=\"2.0.1\" checksum=\"aaa\">\n"
        "      <compatible version=\"2.0.0\" checksum=\"old1\"/>\n"
        "      <compatible version=\"1.9.9\" checksum=\"old2\"/>\n"
        "    </versions>\n"
        "  </module>\n"
        "  <!-- games follow -->\n"
        "  <module key=\"Chess\" name=\"象棋\" localpath=\"games\\chess\\\">\n"
        "    <versions version=\"1.2\" checksum=\"ccc\"/>\n"
        "    <reqmodules>\n"
        "      <module key=\"Common\" name=\"公共\"><versions version=\"3\" checksum=\"c3\"/>\n"
        "        <reqmodules><module key=\"Deep\"/></reqmodules>\n"
        "      </module>\n"
        "      <module key=\"Sound\"/>\n"
        "    </reqmodules>\n"
        "  </module>\n"
        "  <game key=\"Go\" name=\"围棋\"/>\n"
        "  <module key=\"Chess\" name=\"second entry\"/>\n"
        "</modules>\n");

// Walks through one parsed catalogue, from the top-level count down to the fields of sub-modules.
TEST(UpdateModuleTable, ReadsEveryModuleWithItsVersionsAndSubModules) {
    UpdateModuleTable table;
    ASSERT_EQ(ParseText(table, kCatalogue), 1);
    // An element before the first module is not one; every element after it is, whatever its
    // tag; the comment between two modules ends nothing.
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Find("before"), nullptr);

    const UpdateModuleTask* lobby = table.Find("Lobby");
    // ASSERT rather than EXPECT, because the pointer is dereferenced next and a null one would end
    // the whole test program.
    ASSERT_NE(lobby, nullptr);
    const UpdateModule& m = lobby->Main();
    // The catalogue went in as GBK while this literal is UTF-8, so equality also shows that Parse
    // converts the text.
    EXPECT_EQ(m.name, "大厅");
    EXPECT_EQ(m.type, "1");
    EXPECT_EQ(m.desc, "主程序");
    EXPECT_EQ(m.localpath, "");
    EXPECT_EQ(m.netpath, "Update/Lobby/");
    EXPECT_EQ(m.temppath, "Update\\Lobby\\");
    EXPECT_EQ(m.version, "2.0.1");
    EXPECT_EQ(m.checksum, "aaa");
    ASSERT_EQ(m.compatible.size(), 2u);
    EXPECT_EQ(m.compatible[1].version, "1.9.9");
    EXPECT_EQ(m.compatible[1].checksum, "old2");
    // State of a task nobody has worked on yet: not marked for update, not done, result 3. The 3
    // stays until SetResult replaces it.
    EXPECT_EQ(m.needsUpdate, 0);
    EXPECT_EQ(m.done, 0);
    EXPECT_EQ(m.result, 3);
    EXPECT_TRUE(lobby->SubModules().empty());

    // The first entry of a key stays.
    const UpdateModuleTask* chess = table.Find("Chess");
    ASSERT_NE(chess, nullptr);
    EXPECT_EQ(chess->Main().name, "象棋");
    EXPECT_EQ(chess->Main().type, "");  // missing attribute
    ASSERT_EQ(chess->SubModules().size(), 2u);
    EXPECT_EQ(chess->SubModules()[0].key, "Common");
    EXPECT_EQ(chess->SubModules()[0].checksum, "c3");
    EXPECT_EQ(chess->SubModules()[1].key, "Sound");
    EXPECT_EQ(chess->SubModules()[1].version, "");  // no versions element
    EXPECT_EQ(table.Find("Deep"), nullptr);         // sub-modules' own requirements are not read

    ASSERT_NE(table.Find("Go"), nullptr);
    EXPECT_EQ(table.Find("Go")->Main().name, "围棋");

    // A task copy is deep: changing it leaves the table's task alone.
    UpdateModuleTask copy = *chess;
    // Changes both a sub-module and the main module, since a copy could share one of them and not
    // the other.
    copy.SubModules()[0].checksum = "changed";
    copy.Main().done = 1;
    EXPECT_EQ(chess->SubModules()[0].checksum, "c3");
    EXPECT_EQ(chess->Main().done, 0);
}

// Module keys become file and folder names (games\<key>\, the versions file): a module whose
// own key or a required module's key is no single name is left out whole; the others stay.
TEST(UpdateModuleTable, AModuleWhoseKeyIsNoSingleNameIsLeftOut) {
    // Relative parts, both kinds of slash, an absolute path, a drive prefix and the empty key:
    // each would lead out of the intended folder or name nothing.
    const char* bad[] = {"../evil", "..", "a/b", "a\\b", "/etc", "C:x", ""};
    for (const char* key : bad) {
        SCOPED_TRACE(key);
        // Each bad key is tried in two places: as the module's own key, and as the key of a module
        // required by the otherwise valid Chess. In the second case Chess must go as well, not
        // just the bad requirement.
        for (const bool asSubModule : {false, true}) {
            const std::string module =
                asSubModule ? std::string("<module key=\"Chess\"><reqmodules><module key=\"") +
                                  key + "\"/></reqmodules></module>"
                            : std::string("<module key=\"") + key + "\"/>";
            UpdateModuleTable table;
            // Parse still returns 1: a rejected module does not make the catalogue a failed one,
            // and Go, which comes after it, is still read.
            ASSERT_EQ(ParseText(table, "<modules>" + module + "<module key=\"Go\"/></modules>"), 1);
            EXPECT_EQ(table.Count(), 1u);
            EXPECT_NE(table.Find("Go"), nullptr);
            EXPECT_EQ(table.Find("Chess"), nullptr);
        }
    }
}

// With the flag, "GAMEA" and "GameA" both fold to "gamea" and match; without it only the stored
// spelling does. "game" and "gamea2" stay unknown either way, so the whole key is compared, not a
// beginning of it.
TEST(UpdateModuleTable, LowerCaseFlagFoldsKeysWhenStoredAndLookedUp) {
    const std::string xml = "<m><module key=\"GameA\"><versions checksum=\"x\"/></module></m>";
    struct Case {
        int lowerCase;
        const char* key;
        bool found;
    } const cases[] = {
        {1, "gamea", true},  {1, "GAMEA", true},   {1, "GameA", true}, {1, "gameb", false},
        {1, "game", false},  {1, "gamea2", false}, {1, "", false},     {0, "GameA", true},
        {0, "gamea", false}, {0, "GAMEA", false},
    };
    for (const Case& c : cases) {
        // The flag is given at construction, so each case needs a table of its own.
        UpdateModuleTable table(c.lowerCase);
        ASSERT_EQ(ParseText(table, xml), 1);
        EXPECT_EQ(table.Find(c.key) != nullptr, c.found) << c.lowerCase << " " << c.key;
    }
    UpdateModuleTable folded(1);
    ParseText(folded, xml);
    // Shows that the stored key itself is folded, not merely the comparison.
    EXPECT_EQ(folded.Tasks().begin()->first, "gamea");
    // The table passes its flag on to its tasks, whose own key comparisons depend on it.
    EXPECT_EQ(folded.Find("GAMEA")->LowerCase(), 1);
}

// Loads a good catalogue first, then a series of bad ones. Each must return 0 and leave the three
// tasks in place, so a damaged download cannot wipe what is known.
TEST(UpdateModuleTable, AFailedLoadLeavesTheTableAsItWas) {
    TempDir dir;
    UpdateModuleTable table;
    ASSERT_EQ(table.LoadVersionCombine(Zip(dir, "versioncombine.xml", kCatalogue)), 1);
    ASSERT_EQ(table.Count(), 3u);

    struct Case {
        const char* what;
        std::string entry;
        // A std::string with an explicit length, because the last case has a NUL inside: 4 bytes
        // of <m/>, the NUL and 5 bytes of <m2/> make 10. Built from a plain C string it would end
        // at the NUL, and the rest would not be tested.
        std::string data;
    } const cases[] = {
        {"another entry only", "other.xml", kCatalogue},
        {"empty entry", "versioncombine.xml", ""},
        {"not well-formed", "versioncombine.xml", "<m><module key=\"a\"></m>"},
        {"no root element", "versioncombine.xml", "<!-- nothing -->"},
        {"text after a NUL", "versioncombine.xml", std::string("<m/>\0<m2/>", 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.LoadVersionCombine(Zip(dir, c.entry, c.data)), 0) << c.what;
        EXPECT_EQ(table.Count(), 3u) << c.what;
        EXPECT_NE(table.Find("Chess"), nullptr) << c.what;
    }
    EXPECT_EQ(table.LoadVersionCombine(""), 0);
    EXPECT_EQ(table.LoadVersionCombine(dir / "missing.zip"), 0);
    // Starts with the signature of a zip entry, so a check of the first bytes alone would let it
    // pass.
    ASSERT_TRUE(WriteFile(dir / "garbage.zip", "PK\x03\x04 not really a zip"));
    EXPECT_EQ(table.LoadVersionCombine(dir / "garbage.zip"), 0);

    // A stored entry with one byte changed fails its CRC: damaged, not a catalogue.
    const std::string good = "<m><module key=\"new\"/></m>";
    // Method 0 stores the text uncompressed, so "new" can be found in the archive's bytes and
    // changed there. The altered text is still well-formed XML, which leaves the checksum as the
    // only reason to refuse it.
    const std::string path = Zip(dir, "versioncombine.xml", good, 0);
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find("new");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'N';
    ASSERT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(table.LoadVersionCombine(path), 0);
    EXPECT_EQ(table.Count(), 3u);

    // A good catalogue replaces the table; one without modules empties it.
    EXPECT_EQ(table.LoadVersionCombine(Zip(dir, "VersionCombine.XML", good)), 1);
    // One task, not four: a load replaces the table instead of adding to it. The entry's name was
    // in mixed case here, so its case does not matter.
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(ParseText(table, "<modules><!-- none --></modules>"), 1);
    EXPECT_EQ(table.Count(), 0u);
}

// Installed entries are written as the other program would find them.
void Install(const std::string& path, const std::string& key, const std::string& version,
             const std::string& checksum) {
    VersionsFile file(path, 0);
    // A failed ASSERT in a helper leaves only the helper; the calling test is marked as failed but
    // runs on.
    ASSERT_EQ(file.Write(key, version, checksum), 1);
}

// Only checksums decide, compared exactly: another version with the same checksum is current,
// "ABC" against "abc" is not. A module never installed counts as having an empty checksum, so an
// empty one in the catalogue equals it and asks for nothing. Force overrides the comparison.
TEST(UpdateModuleTask, NeedsAnUpdateUnlessTheInstalledChecksumIsTheSame) {
    TempDir dir;
    const std::string path = dir / "config/versions.dat";
    struct Case {
        const char* what;
        const char* catalogue;
        const char* installed;  // null: never installed
        const char* installedVersion;
        int force;
        int expected;
    } const cases[] = {
        {"same checksum, other version", "abc", "abc", "0.1", 0, 0},
        {"checksum differs in case only", "abc", "ABC", "1.0", 0, 1},
        {"other checksum", "abc", "abd", "1.0", 0, 1},
        {"installed is a prefix", "abcd", "abc", "1.0", 0, 1},
        {"never installed", "abc", nullptr, nullptr, 0, 1},
        {"never installed, no catalogue checksum", "", nullptr, nullptr, 0, 0},
        {"forced while current", "abc", "abc", "1.0", 1, 1},
    };
    for (const Case& c : cases) {
        // Clears the entry left by the case before; otherwise "never installed" would still find
        // one.
        std::filesystem::remove_all(dir / "config");
        if (c.installed != nullptr) Install(path, "Game", c.installedVersion, c.installed);
        UpdateModule main;
        main.key = "Game";
        main.version = "1.0";
        main.checksum = c.catalogue;
        UpdateModuleTask task(main, {}, 0);
        task.CheckNeedsUpdate(VersionsFile(path, 0), c.force);
        EXPECT_EQ(task.Main().needsUpdate, c.expected) << c.what;
        // The task has no sub-modules, so its pending count is 0 or 1 and equals the main module's
        // flag.
        EXPECT_EQ(task.PendingCount(), c.expected) << c.what;
    }
}

// Name and version are derived from the key, so a test can tell from a value which module it came
// from.
UpdateModule Module(const std::string& key, const std::string& checksum) {
    UpdateModule m;
    m.key = key;
    m.name = key + " name";
    m.version = "v-" + key;
    m.checksum = checksum;
    return m;
}

// The file holds g1, old and l1 while the catalogue asks for g1, new and l1, so game2 alone is
// outdated. The keys share beginnings on purpose, to catch lookups that compare only part of a
// key.
TEST(UpdateModuleTask, OnlyTheOutdatedSubModuleIsPending) {
    TempDir dir;
    const std::string path = dir / "versions.dat";
    Install(path, "game", "1", "g1");
    Install(path, "game2", "1", "old");
    Install(path, "lib", "1", "l1");
    UpdateModuleTask task(Module("game", "g1"), {Module("game2", "new"), Module("lib", "l1")}, 0);
    task.CheckNeedsUpdate(VersionsFile(path, 0), 0);

    EXPECT_EQ(task.PendingCount(), 1);
    EXPECT_TRUE(task.HasPending());
    EXPECT_EQ(task.Main().needsUpdate, 0);
    EXPECT_EQ(task.SubModules()[0].needsUpdate, 1);
    // The main module always belongs to its task; a sub-module only while it needs an update.
    EXPECT_TRUE(task.ContainsKey("game"));
    EXPECT_TRUE(task.ContainsKey("game2"));
    EXPECT_FALSE(task.ContainsKey("lib"));
    EXPECT_FALSE(task.ContainsKey("gam"));
    EXPECT_FALSE(task.ContainsKey("game22"));
    EXPECT_FALSE(task.ContainsKey(""));

    // A result for a key of no module changes nothing.
    const UpdateModuleTask before = task;
    task.SetResult("game3", 0, "x");
    task.SetResult("GAME2", 0, "x");  // case counts without the flag
    // Compares all results with those of a copy taken before the two calls, so a change to any of
    // the three modules would show.
    std::vector<UpdateModuleResult> unchanged, expected;
    task.CollectResults(unchanged);
    before.CollectResults(expected);
    ASSERT_EQ(unchanged.size(), 3u);
    for (size_t i = 0; i < unchanged.size(); ++i) {
        EXPECT_EQ(unchanged[i].result, expected[i].result);
        EXPECT_EQ(unchanged[i].resultText, expected[i].resultText);
    }
    EXPECT_EQ(task.PendingCount(), 1);

    // Result 1 stands for a failure here, yet the module stops being pending: a reported result
    // ends the work on it, whatever its value.
    task.SetResult("game2", 1, "下载失败");
    EXPECT_EQ(task.PendingCount(), 0);
    EXPECT_FALSE(task.HasPending());
    std::vector<UpdateModuleResult> results;
    task.CollectResults(results);
    ASSERT_EQ(results.size(), 3u);
    // Results come for every module of the task, the main one first and the sub-modules in
    // catalogue order. Those that needed no update are included, with result 3 and no text.
    const UpdateModuleResult want[] = {{"game", "game name", "", 3},
                                       {"game2", "game2 name", "下载失败", 1},
                                       {"lib", "lib name", "", 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].key, want[i].key);
        EXPECT_EQ(results[i].name, want[i].name);
        EXPECT_EQ(results[i].resultText, want[i].resultText);
        EXPECT_EQ(results[i].result, want[i].result);
    }

    // Only the module of the key is recorded as installed.
    VersionsFile versions(path, 0);
    // Goes by the key alone: game2 has result 1 at this point and is recorded all the same.
    // Whether an installation succeeded is for the caller to check first.
    task.WriteInstalled(versions, "game2");
    task.WriteInstalled(versions, "nothing");
    std::string version, checksum;
    versions.Read("game2", version, checksum);
    EXPECT_EQ(version, "v-game2");
    EXPECT_EQ(checksum, "new");
    versions.Read("game", version, checksum);
    EXPECT_EQ(checksum, "g1");
    // An unknown key was not added, and reading it empties the strings that still hold the values
    // of "game".
    versions.Read("nothing", version, checksum);
    EXPECT_EQ(checksum, "");
}

// Uses a different spelling of one key at each step, and each must reach the same module and the
// same entry.
TEST(UpdateModuleTask, WithTheLowerCaseFlagEntriesGoUnderTheKeyInSmallLetters) {
    TempDir dir;
    const std::string path = dir / "config/versions.dat";
    UpdateModuleTable table(1);
    ASSERT_EQ(ParseText(table,
                        "<m><module key=\"GameA\"><versions version=\"7\" checksum=\"C7\"/>"
                        "</module></m>"),
              1);
    UpdateModuleTask task = *table.Find("GAMEA");
    VersionsFile versions(path, 1);
    task.CheckNeedsUpdate(versions, 0);
    // No file exists yet, so the installed checksum reads as empty and differs from "C7".
    EXPECT_EQ(task.PendingCount(), 1);
    EXPECT_TRUE(task.ContainsKey("gameA"));
    task.SetResult("GAMEA", 0, "");
    EXPECT_EQ(task.Main().done, 1);
    task.WriteInstalled(versions, "Gamea");

    CIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    // Only the key is folded; the checksum keeps its capital C, which matters because checksums
    // are compared exactly.
    EXPECT_NE(ReadFile(path).find("gamea=C7"), std::string::npos) << ReadFile(path);
    EXPECT_EQ(ReadFile(path).find("GameA"), std::string::npos);
    // A new copy from the table, which knows nothing of the first copy's result: it is current
    // only because the file now says so.
    UpdateModuleTask again = *table.Find("gamea");
    again.CheckNeedsUpdate(versions, 0);
    EXPECT_EQ(again.PendingCount(), 0);
}

// The writes alternate between two objects opened before either wrote. An object that saved the
// contents it saw at construction would drop the other's entries, so each write has to start from
// what the file holds now.
TEST(VersionsFile, TwoWritersKeepEachOthersEntries) {
    TempDir dir;
    const std::string path = dir / "deep/config/versions.dat";
    // Both objects exist at once, as in the lobby and the updater.
    VersionsFile lobby(path, 0);
    VersionsFile updater(path, 0);
    // The missing folders are made by the constructor, before the first Write.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/config"));
    ASSERT_EQ(lobby.Write("Chess", "1.0", "c1"), 1);
    ASSERT_EQ(updater.Write("Lobby", "2.0", "l2"), 1);
    ASSERT_EQ(lobby.Write("Go", "围棋版", "g1"), 1);
    ASSERT_EQ(updater.Write("Chess", "1.1", "c2"), 1);

    const struct {
        const char* key;
        const char* version;
        const char* checksum;
    } expected[] = {{"Chess", "1.1", "c2"}, {"Lobby", "2.0", "l2"}, {"Go", "围棋版", "g1"}};
    for (const auto& e : expected) {
        std::string version, checksum;
        // Read through the lobby's object, although the updater's wrote two of these entries, so
        // Read must see the other's changes too.
        EXPECT_EQ(lobby.Read(e.key, version, checksum), 1);
        EXPECT_EQ(version, e.version) << e.key;
        EXPECT_EQ(checksum, e.checksum) << e.key;
    }
    // Stored as GBK, checksums before versions.
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find(Gbk("Go=围棋版")), std::string::npos);
    // A missing [CHECKSUM] section would give npos, which is less than nothing, so this also
    // proves the section is there.
    EXPECT_LT(bytes.find("[CHECKSUM]"), bytes.find("[VERSIONS]"));
}

TEST(VersionsFile, MissingOrUnreadableFileReadsEmptyAndIsNotReplaced) {
    TempDir dir;
    // Filled beforehand, so the empty strings below show that Read clears its outputs.
    std::string version = "x", checksum = "y";
    VersionsFile missing(dir / "none/versions.dat", 0);
    EXPECT_EQ(missing.Read("Chess", version, checksum), 1);
    EXPECT_EQ(version, "");
    EXPECT_EQ(checksum, "");

    // A folder where the file should be cannot be read: nothing replaces it.
    std::filesystem::create_directories(dir / "blocked/versions.dat/keep");
    VersionsFile blocked(dir / "blocked/versions.dat", 0);
    // Read returns 1 even here, so its return value does not tell an unreadable file from a
    // missing entry; Write is the call that reports the trouble.
    EXPECT_EQ(blocked.Read("Chess", version, checksum), 1);
    EXPECT_EQ(checksum, "");
    EXPECT_EQ(blocked.Write("Chess", "1", "c"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked/versions.dat/keep"));

    // An empty key is never written.
    VersionsFile file(dir / "versions.dat", 0);
    EXPECT_EQ(file.Write("", "1", "c"), 0);
    // The refused write does not even leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "versions.dat"));
}

}  // namespace
