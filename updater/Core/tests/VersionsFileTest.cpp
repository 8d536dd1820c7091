// The installed-versions file as both programs meet it on disk, lines they did not write
// included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/TempDir.h"
#include "updater/Core/VersionsFile.h"

namespace {

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

// A versions file as it may lie on disk, with the values that reading the lobby's entry must give.
struct StoredCase {
    const char* what;
    std::string bytes;  // versions.dat as found
    // What the lobby's own entry reads as, before and after another module's write.
    const char* version;
    const char* checksum;
};

// The sections come in either order, and one file ends without a line break. A Lobby line that
// stands before any section header belongs to no section, so it reads as empty.
const StoredCase kStoredCases[] = {
    {"plain", "[VERSIONS]\r\nchess=2.1\r\nLobby=1.0.3\r\n[CHECKSUM]\r\nLobby=abc\r\n", "1.0.3",
     "abc"},
    {"a line that starts with a control character before the lobby's entries",
     "[VERSIONS]\r\nchess=2.1\r\n\x01noise\r\nLobby=1.0.3\r\n[CHECKSUM]\r\nLobby=abc\r\n", "1.0.3",
     "abc"},
    {"entries written behind a tab and around blanks",
     "[CHECKSUM]\r\n\tLobby=abc\r\n[VERSIONS]\r\nLobby = 1.0.3 \r\n", "1.0.3", "abc"},
    {"the module's old entries after such a line",
     "[CHECKSUM]\r\n\x02\r\nGo=old\r\nLobby=abc\r\n[VERSIONS]\r\nGo=1\r\nLobby=1.0.3", "1.0.3",
     "abc"},
    {"no section header at all", "Lobby=1.0.3\r\n", "", ""},
    {"empty", "", "", ""},
};

// Every line of the file as it was is still there, in its order.
void ExpectLinesKept(const std::string& before, const std::string& after) {
    // Where the search for the next line starts. It moves past each line found, so a line that is
    // kept but out of order counts as lost.
    size_t from = 0;
    for (size_t at = 0; at < before.size();) {
        size_t end = before.find('\n', at);
        // The last line may have no line break; it then reaches to the end of the text, and the
        // step past it ends the loop.
        if (end == std::string::npos) end = before.size();
        std::string line = before.substr(at, end - at);
        at = end + 1;
        // Lines are compared without their carriage return, so a change of line ending alone is no
        // loss.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The module's own lines are the ones that change.
        if (line.rfind("Go=", 0) == 0) continue;
        const size_t found = after.find(line, from);
        EXPECT_NE(found, std::string::npos) << "lost: " << line;
        // After a lost line the position stays, so the lines that follow are still checked from
        // the last match.
        if (found != std::string::npos) from = found + line.size();
    }
}

TEST(VersionsFile, ReadsAndWritesAsTheProfileFunctionsLosingNoOtherLine) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "config/versions.dat";
        VersionsFile file(path, 0);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // Filled beforehand, so that an empty result shows that Read has overwritten both values.
        // It returns 1 even when there is no entry to find.
        std::string version = "x", checksum = "y";
        EXPECT_EQ(file.Read("Lobby", version, checksum), 1);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(checksum, c.checksum);

        ASSERT_EQ(file.Write("Go", "3.0", "g3"), 1);
        EXPECT_EQ(file.Read("Go", version, checksum), 1);
        EXPECT_EQ(version, "3.0");
        EXPECT_EQ(checksum, "g3");
        // Writing one module's entries must leave what is read for another as it was, in the files
        // without a section header too.
        EXPECT_EQ(file.Read("Lobby", version, checksum), 1);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(checksum, c.checksum);
        const std::string after = ReadFile(path);
        ExpectLinesKept(c.bytes, after);
        // One line for each of the module's two entries.
        int lines = 0;
        for (size_t at = after.find("Go="); at != std::string::npos;
             at = after.find("Go=", at + 1)) {
            ++lines;
        }
        // One in each section. In the case that already holds Go=1 and Go=old, a write that missed
        // the old lines behind the control character would add new ones and give more than two.
        EXPECT_EQ(lines, 2) << after;
    }
}

TEST(VersionsFile, AKeyOrTextThatCannotStandOnItsLineIsNotWritten) {
    const std::string tooLong(260, '7');  // Read takes 259 bytes of it
    std::string tooLongGbk;               // 130 characters of two bytes each in the file
    // Three bytes in UTF-8 but two in GBK: 130 of them make 260 bytes in the file, one over the
    // limit. The length has to be counted in the file's encoding, not in memory.
    for (int i = 0; i < 130; ++i) tooLongGbk += "版";
    // A line break would add lines that read as the lobby's entries. A key with an equals sign
    // would be cut at it, and one that starts with a bracket, a semicolon or a blank would be read
    // as a header, a comment or another key.
    const struct {
        std::string key;
        std::string version;
        std::string checksum;
    } cases[] = {
        {"Go\r\n[VERSIONS]\r\nLobby", "1", "c"},
        {"Go", "1\r\nLobby=9", "c"},
        {"Go", "1", "c\nLobby=0"},
        {"Go=x", "1", "c"},
        {"[Go]", "1", "c"},
        {";Go", "1", "c"},
        {" Go", "1", "c"},
        {"Go", tooLong, "c"},
        {"Go", "1", tooLong},
        {"Go", tooLongGbk, "c"},
    };
    TempDir dir;
    const std::string path = dir / "versions.dat";
    const std::string stored = "[VERSIONS]\r\nLobby=1.0.3\r\n";
    ASSERT_TRUE(WriteFile(path, stored));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.version.substr(0, 8));
        // One bad part refuses the whole write: with a good version and a bad checksum, the
        // version must not be recorded either.
        EXPECT_EQ(VersionsFile(path, 0).Write(c.key, c.version, c.checksum), 0);
        EXPECT_EQ(ReadFile(path), stored);
    }
}

// What can be recorded is what a write records and reads back as it was given; the check itself
// writes nothing.
TEST(VersionsFile, WhatCanBeRecordedIsWhatAWriteReadsBackWhole) {
    std::string tooLongGbk;
    for (int i = 0; i < 130; ++i) tooLongGbk += "版";
    // Blanks and quotes around a value are stripped on reading, so such a value would come back
    // changed. The keys in either case must match the stored "lobby".
    const struct {
        const char* what;
        std::string key;
        std::string version;
        bool recordable;
    } cases[] = {
        {"plain", "Lobby", "1.0.8", true},
        {"a key in another case", "LOBBY", "1.0.8", true},
        {"Chinese in GBK", "Lobby", "2.0 测试版", true},
        {"259 bytes", "Lobby", std::string(259, '7'), true},
        {"a line feed", "Lobby", "2.0\nbeta", false},
        {"longer than a reader takes", "Lobby", std::string(260, '7'), false},
        {"more GBK bytes than a reader takes", "Lobby", tooLongGbk, false},
        {"blanks at its ends", "Lobby", " 2.0 ", false},
        {"quotes around it", "Lobby", "\"2.0\"", false},
        {"a character GBK does not have", "Lobby", "2.0 \xF0\x9F\x98\x80", false},
        {"an empty key", "", "2.0", false},
        {"a key that breaks its line", "Lob\nby", "2.0", false},
    };
    TempDir dir;
    const std::string path = dir / "versions.dat";
    const std::string stored = "[VERSIONS]\r\nlobby=1.0.3\r\n[CHECKSUM]\r\nlobby=old\r\n";
    // The lower-case setting must not change which values can be recorded.
    for (const int lowerCase : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lowerCase ? " lower case" : ""));
            // Put back for each case, as the write further down may change the file.
            ASSERT_TRUE(WriteFile(path, stored));
            VersionsFile file(path, lowerCase);
            EXPECT_EQ(file.CanRecord(c.key, c.version, "sum"), c.recordable);
            EXPECT_EQ(ReadFile(path), stored);
            // The write agrees: what it records reads back whole exactly when it could be.
            std::string version, checksum;
            // The steps stop at the first failure, so a refused write and a value that comes back
            // altered both count as not recorded.
            const bool written = file.Write(c.key, c.version, "sum") == 1 &&
                                 file.Read(c.key, version, checksum) == 1 && version == c.version &&
                                 checksum == "sum";
            EXPECT_EQ(written, c.recordable) << version;
        }
    }
    // A file that is there but cannot be read takes no record.
    const std::string folder = dir / "folder.dat";
    // A folder under the file's name exists but cannot be read as a file. Taking it for a missing
    // file would promise a record that can never be written.
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    EXPECT_FALSE(VersionsFile(folder, 0).CanRecord("Lobby", "1.0", "sum"));
}

// The limit is 259 bytes: the checksum of 300 is cut to 259, while the version of exactly 259
// comes back whole.
TEST(VersionsFile, ReadsAtMostTheReadersBuffer) {
    TempDir dir;
    const std::string path = dir / "versions.dat";
    ASSERT_TRUE(WriteFile(path, "[CHECKSUM]\r\nLobby=" + std::string(300, 'c') +
                                    "\r\n[VERSIONS]\r\nLobby=" + std::string(259, 'v') + "\r\n"));
    std::string version, checksum;
    VersionsFile(path, 0).Read("Lobby", version, checksum);
    EXPECT_EQ(checksum, std::string(259, 'c'));
    EXPECT_EQ(version, std::string(259, 'v'));
}

}  // namespace
