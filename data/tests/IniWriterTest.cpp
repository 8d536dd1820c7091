/*
 * Checks WriteIniEntries against files on disk: one with sections already in it, a missing one,
 * two it must refuse, an empty one and a path that cannot be created. Each test makes its own
 * ProgramDir, passes section, key and value triples to the writer, then judges the result through
 * IniReadString for values and home.Read for exact bytes.
 */
#include <gtest/gtest.h>

#include "data/IniWriter.h"
#include "testing/ProgramDir.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace {

TEST(IniWriter, ChangesOnlyItsKeysAndKeepsTheRest) {
    LobbyTest::ProgramDir home;
    // Files are GBK on disk.
    home.Write("set.lock",
               Utf8ToAnsi(";kept comment\r\n[lobby]\r\nrespath=resource\\\r\ntemppath=old\\\r\n"
                          "[user]\r\nusername0=甲\r\n"));
    // LOBBY and TempPath differ in case from the file's lobby and temppath, so the first entry
    // must match without regard to case. The second names a section the file lacks: respath is
    // added under game while the respath under lobby stays.
    ASSERT_TRUE(WriteIniEntries(home.File("set.lock"),
                                {{"LOBBY", "TempPath", "skin2\\"}, {"game", "respath", "g\\"}}));
    const std::string file = home.File("set.lock");
    EXPECT_EQ(IniReadString("lobby", "temppath", file), "skin2\\");
    EXPECT_EQ(IniReadString("lobby", "respath", file), "resource\\");
    EXPECT_EQ(IniReadString("user", "username0", file), "甲");
    EXPECT_EQ(IniReadString("game", "respath", file), "g\\");
    const std::string bytes = home.Read("set.lock");
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(bytes.rfind(";kept comment\r\n", 0), 0u) << bytes;
    EXPECT_NE(bytes.find(Utf8ToAnsi("username0=甲")), std::string::npos);
    // The key keeps its place and spelling; no second key appears.
    EXPECT_EQ(bytes.find("TempPath"), std::string::npos);
}

TEST(IniWriter, CreatesAMissingFileWithAPrivateTemporaryName) {
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(WriteIniEntries(home.File("new.ini"), {{"a", "k", "v"}}));
    EXPECT_EQ(home.Read("new.ini"), "[a]\r\nk=v\r\n\r\n");
    // Nothing is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path())) {
        if (entry.is_regular_file()) ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(IniWriter, FilesThatDoNotReadAreLeftAlone) {
    LobbyTest::ProgramDir home;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Section a with key k is well formed in the first case, so only the line starting with byte 1
    // can cause the refusal.
    const Case cases[] = {
        {"control character", std::string("[a]\r\nk=v\r\n\x01junk\r\n[b]\r\nx=y\r\n")},
        {"no section", "just text\r\n"},
    };
    for (const Case& c : cases) {
        home.Write("bad.ini", c.bytes);
        EXPECT_FALSE(WriteIniEntries(home.File("bad.ini"), {{"a", "k", "new"}})) << c.name;
        EXPECT_EQ(home.Read("bad.ini"), c.bytes) << c.name;
    }
    // An empty file has nothing to lose.
    home.Write("empty.ini", "");
    EXPECT_TRUE(WriteIniEntries(home.File("empty.ini"), {{"a", "k", "v"}}));
    EXPECT_EQ(IniReadString("a", "k", home.File("empty.ini")), "v");
}

TEST(IniWriter, AFileThatCannotBeWrittenFails) {
    LobbyTest::ProgramDir home;
    // Its folder is a file: no temporary file can be made beside it.
    home.Write("plain", "not a folder");
    EXPECT_FALSE(WriteIniEntries(home.File("plain/set.ini"), {{"a", "k", "w"}}));
    // The failed call must not replace the file that stands where a folder was needed.
    EXPECT_EQ(home.Read("plain"), "not a folder");
}

}  // namespace
