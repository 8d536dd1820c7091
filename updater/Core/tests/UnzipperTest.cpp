/*
 * Checks CUnzipper against small zip archives written on the spot: lookup, extraction, damaged or
 * hostile input, and folder creation. The fixture's helpers describe entries and write them to an
 * archive inside a temporary folder; a test then opens that archive or hands its path to the
 * static extraction call, and compares the resulting tree and contents with what it expects. Where
 * an archive must be damaged, its bytes are read back, patched and rewritten before it is opened.
 * Entry order matters, because several tests step through entries or expect a good entry to be
 * extracted before a bad one stops the run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "testing/ZipWriter.h"
#include "updater/Core/Unzipper.h"
#include "util/CodePage.h"

namespace fs = std::filesystem;

namespace {

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

// Every regular file and link below root, relative to it.
std::vector<std::string> Listing(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Folders are listed too, with a slash at the end, so an expected list tells a folder "x/"
        // from a file "x" and shows folders made by mistake.
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    }
    // Directory iteration has no defined order, so the lists can be compared only once sorted. The
    // sort goes by bytes, which puts the Chinese names after the ASCII ones.
    std::sort(out.begin(), out.end());
    return out;
}

class UnzipperTest : public testing::Test {
  protected:
    // Writes the entries in the given order to an archive in the fixture's folder and returns its
    // path. A failed close marks the test as failed but does not stop it.
    std::string Build(const std::string& name, const std::vector<testzip::Entry>& entries) {
        const std::string path = dir / name;
        testzip::Writer w(path);
        for (const auto& e : entries) w.Add(e);
        EXPECT_TRUE(w.Close());
        return path;
    }
    // Method 0 stores the data as it is; the default compresses it. Tests that look for the
    // payload in the archive's bytes need method 0.
    static testzip::Entry E(std::string name, std::string data, int method = Z_DEFLATED) {
        testzip::Entry e;
        e.name = std::move(name);
        e.data = std::move(data);
        e.method = method;
        return e;
    }
    // gtest makes a new fixture object for each test, so no test sees the archives or folders of
    // another.
    TempDir dir;
};

TEST_F(UnzipperTest, FindEntryWithAndWithoutCaseAndPath) {
    const std::string zip =
        Build("pack.zip", {E("Top.txt", "top"), E("sub/Inner.XML", "<x/>"), E("sub/b.dat", "b")});
    CUnzipper unzip(zip.c_str());
    ASSERT_TRUE(unzip.IsOpen());
    EXPECT_EQ(unzip.EntryCount(), 3);
    // Without a folder of its own choice, the unzipper extracts beside the archive, into its name
    // without the extension: pack.zip gives pack.
    EXPECT_EQ(unzip.OutputFolder(), dir / "pack");

    // Case never matters and both slashes match. With ignorePath the folders are dropped on both
    // sides, so "other\inner.xml" finds the entry in sub. The name reported back has the archive's
    // case, but backslashes.
    struct Case {
        const char* name;
        bool ignorePath;
        const char* found;  // null: not found
    } cases[] = {
        {"top.TXT", false, "Top.txt"},
        {"SUB\\inner.xml", false, "sub\\Inner.XML"},
        {"sub/inner.xml", false, "sub\\Inner.XML"},
        {"inner.xml", false, nullptr},
        {"inner.xml", true, "sub\\Inner.XML"},
        {"other\\inner.xml", true, "sub\\Inner.XML"},
        {"missing.txt", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unzip.FindEntry(c.name, c.ignorePath), c.found != nullptr);
        if (c.found == nullptr) continue;
        ZipEntryInfo info;
        ASSERT_TRUE(unzip.GetEntryInfo(info));
        EXPECT_EQ(info.name, c.found);
    }

    // The last case of the table was a miss, so the entry is chosen again before it is opened. The
    // first read returns the 4 bytes there are, not the 16 asked for, and the next returns 0 for
    // the end.
    ASSERT_TRUE(unzip.FindEntry("sub/inner.xml", false));
    ASSERT_TRUE(unzip.OpenEntry());
    char buffer[16];
    ASSERT_EQ(unzip.ReadEntry(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "<x/>");
    EXPECT_EQ(unzip.ReadEntry(buffer, sizeof buffer), 0);
    EXPECT_TRUE(unzip.CloseEntry());

    ASSERT_TRUE(unzip.GotoFirstEntry());
    // The argument filters by extension: from Top.txt the step passes over sub/Inner.XML and lands
    // on sub/b.dat. That is the last entry, so the unfiltered step below fails.
    EXPECT_TRUE(unzip.NextEntry("dat"));
    ZipEntryInfo info;
    ASSERT_TRUE(unzip.GetEntryInfo(info));
    EXPECT_EQ(info.name, "sub\\b.dat");
    EXPECT_FALSE(unzip.NextEntry());
}

TEST_F(UnzipperTest, ExtractsFoldersNamesAndTimes) {
    testzip::Entry dirEntry = E("docs/", "");
    // The directory attribute of DOS. The entry "empty/" below goes without it, so the slash at
    // the end of a name must be enough to make a folder.
    dirEntry.externalAttributes = 0x10;
    testzip::Entry gbk = E(Utf8ToAnsi("资源/图.png"), "png");
    testzip::Entry utf8 = E("名字.txt", "utf8");
    // Bit 11 of the zip flags marks the name as UTF-8. The GBK entry leaves it clear, so its name
    // has to be converted from the ANSI code page; both must arrive on disk as UTF-8.
    utf8.flagBase = 0x800;
    const std::string zip = Build("a.zip", {dirEntry, E("x/y/z.txt", "deep"), gbk, utf8,
                                            E("empty/", ""), E("stored.bin", "raw", 0)});
    const std::string out = dir / "out";
    ASSERT_TRUE(CUnzipper::ExtractArchive(zip, out, false));
    EXPECT_EQ(Listing(out),
              (std::vector<std::string>{"docs/", "empty/", "stored.bin", "x/", "x/y/", "x/y/z.txt",
                                        "名字.txt", "资源/", "资源/图.png"}));
    EXPECT_EQ(ReadFile(out + "/x/y/z.txt"), "deep");
    EXPECT_EQ(ReadFile(out + "/资源/图.png"), "png");

    // 2025-06-15 12:30:20 local time, as the writer stamped it.
    struct stat st {};
    ASSERT_EQ(::stat((out + "/stored.bin").c_str(), &st), 0);
    std::tm tm{};
    // Zip times carry no zone. Converting back with the local zone makes the expected values the
    // same wherever the test runs.
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2025);
    EXPECT_EQ(tm.tm_mon + 1, 6);
    EXPECT_EQ(tm.tm_mday, 15);
    EXPECT_EQ(tm.tm_hour, 12);
    EXPECT_EQ(tm.tm_min, 30);
    EXPECT_EQ(tm.tm_sec, 20);
}

TEST_F(UnzipperTest, IgnorePathAndTemporaryExtension) {
    const std::string zip = Build("t.zip", {E("a/b/file.txt", "one"), E("c/two.txt", "two")});
    CUnzipper unzip(zip.c_str());
    ASSERT_TRUE(unzip.GotoFirstEntry());
    std::string written;
    // A null folder means the default one, t for t.zip. The first flag drops "a/b/" from the name,
    // the second writes under a temporary extension, and a null extension becomes ".tmp". The path
    // handed back is the final one, without that extension.
    ASSERT_TRUE(unzip.ExtractEntry(nullptr, &written, true, true, nullptr));
    EXPECT_EQ(written, dir / "t/file.txt");
    EXPECT_EQ(ReadFile(dir / "t/file.txt.tmp"), "one");
    EXPECT_FALSE(fs::exists(dir / "t/file.txt"));
    ASSERT_TRUE(unzip.NextEntry());
    // Here the path is kept, so c is created below u, and the extension given replaces the
    // default.
    ASSERT_TRUE(unzip.ExtractEntry((dir / "u").c_str(), &written, false, true, ".new"));
    EXPECT_EQ(written, dir / "u/c/two.txt");
    EXPECT_EQ(ReadFile(dir / "u/c/two.txt.new"), "two");
    EXPECT_EQ(Listing(dir / "t"), (std::vector<std::string>{"file.txt.tmp"}));
}

TEST_F(UnzipperTest, EmptyAndBrokenArchivesFail) {
    // minizip refuses to open an archive without entries; either way nothing is extracted.
    const std::string empty = Build("empty.zip", {});
    EXPECT_FALSE(CUnzipper::ExtractArchive(empty, dir / "e", false));
    CUnzipper unzip;

    // Starts with the signature of a local file header but has no directory at the end, so a look
    // at the first bytes alone would take it for a zip.
    ASSERT_TRUE(WriteFile(dir / "junk.zip", "PK\x03\x04 not really a zip"));
    EXPECT_FALSE(unzip.Open(dir / "junk.zip"));
    EXPECT_FALSE(unzip.Open(""));
    EXPECT_FALSE(unzip.IsOpen());
    // With no archive open, the calls from here on report 0 or false, even with null arguments.
    EXPECT_EQ(unzip.EntryCount(), 0);
    ZipEntryInfo info;
    EXPECT_FALSE(unzip.GetEntryInfo(info));
    EXPECT_FALSE(unzip.ExtractEntry(nullptr, nullptr, false, false, nullptr));
    EXPECT_FALSE(unzip.Close());
}

TEST_F(UnzipperTest, CorruptEntryFailsAndKeepsTheInstalledFile) {
    const std::string payload(3000, 'p');
    const std::string zip = Build("c.zip", {E("game.dll", payload, 0)});
    // Flip one byte of the stored data: the CRC no longer matches.
    std::string bytes = ReadFile(zip);
    // The entry is stored uncompressed, so its payload stands in the archive byte for byte and can
    // be found there.
    const size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1500] = 'q';
    ASSERT_TRUE(WriteFile(zip, bytes));

    const std::string out = dir / "install";
    fs::create_directories(out);
    ASSERT_TRUE(WriteFile(out + "/game.dll", "installed"));
    CUnzipper unzip(zip.c_str());
    ASSERT_TRUE(unzip.GotoFirstEntry());
    EXPECT_FALSE(unzip.ExtractAll(out.c_str(), false));
    // The old file survives and the listing shows no temporary file left beside it, so the new
    // data must not reach the final name before its CRC has been checked.
    EXPECT_EQ(ReadFile(out + "/game.dll"), "installed");
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"game.dll"}));

    ASSERT_TRUE(unzip.GotoFirstEntry());
    ASSERT_TRUE(unzip.OpenEntry());
    std::vector<char> buffer(4096);
    // Reading does not report the damage: the loop just runs until nothing more comes, and the
    // mismatch shows in the result of CloseEntry. Code that reads entries itself has to check that
    // result.
    while (unzip.ReadEntry(buffer.data(), 4096) > 0) {
    }
    EXPECT_FALSE(unzip.CloseEntry());
}

TEST_F(UnzipperTest, ADirectoryCountThatLiesFailsTheExtraction) {
    // One entry, and an end record that claims five: the directory ends after the first.
    const std::string zip = Build("lying.zip", {E("a.txt", "first")});
    std::string bytes = ReadFile(zip);
    // Searched from the back, as the end record is the last thing in the archive.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    // The two 16-bit entry counts of the end record, for this disk and in total, low byte first:
    // 5, 0 reads as 5.
    for (const size_t field : {end + 8, end + 10}) {
        bytes[field] = 5;
        bytes[field + 1] = 0;
    }
    ASSERT_TRUE(WriteFile(zip, bytes));

    CUnzipper unzip(zip.c_str());
    ASSERT_TRUE(unzip.IsOpen());
    // The count is taken from the end record, not by walking the directory, so extraction has to
    // notice by itself that entries run out after the first.
    EXPECT_EQ(unzip.EntryCount(), 5);
    const std::string out = dir / "out";
    EXPECT_FALSE(unzip.ExtractAll(out.c_str(), false));
    EXPECT_FALSE(CUnzipper::ExtractArchive(zip, dir / "again", false));
    // The honest archive still extracts.
    const std::string honest = Build("honest.zip", {E("a.txt", "first"), E("b/c.txt", "second")});
    EXPECT_TRUE(CUnzipper::ExtractArchive(honest, dir / "honest", false));
    EXPECT_EQ(Listing(dir / "honest"), (std::vector<std::string>{"a.txt", "b/", "b/c.txt"}));
}

TEST_F(UnzipperTest, EscapingNamesAndLinksAreRefused) {
    testzip::Entry link = E("evil", "/etc/passwd");
    link.madeByUnix = true;
    // The upper 16 bits hold the Unix mode, here a symbolic link with 0777. The entry's data is
    // the link's target.
    link.externalAttributes = (0120777u << 16);
    // Parent steps, absolute paths and drive letters, with either slash. "a/../../x" enters one
    // folder and leaves two, so checking only the start of a name would miss it.
    const testzip::Entry cases[] = {
        E("../x", "up"),     E("a/../../x", "up"), E("/etc/x", "abs"), E("\\etc\\x", "abs"),
        E("C:\\x", "drive"), E("C:x", "drive"),    E("..\\x", "up"),   link};
    int n = 0;
    for (const testzip::Entry& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = Build("bad" + std::to_string(n++) + ".zip", {E("ok.txt", "ok"), c});
        // The target lies one level down inside t, so that a name like "../x" would land in t,
        // where the listing below would show it.
        const std::string out = dir / "t/out";
        fs::remove_all(dir / "t");
        fs::create_directories(out);
        EXPECT_FALSE(CUnzipper::ExtractArchive(zip, out, false));
        // Only the good entry was written, and nothing beside the target.
        EXPECT_EQ(Listing(dir / "t"), (std::vector<std::string>{"out/", "out/ok.txt"}));

        CUnzipper unzip(zip.c_str());
        ASSERT_TRUE(unzip.NextEntry() || unzip.GotoFirstEntry());
        // Refused even with the path ignored, although "../x" would then come down to a harmless
        // "x".
        EXPECT_FALSE(unzip.ExtractEntry(out.c_str(), nullptr, true, false, nullptr));
    }
    EXPECT_FALSE(fs::exists("/etc/x"));
}

TEST_F(UnzipperTest, OverwritesAnInstalledFileKeepingItsMode) {
    const std::string zip = Build("m.zip", {E("run.sh", "new")});
    const std::string out = dir / "m";
    fs::create_directories(out);
    ASSERT_TRUE(WriteFile(out + "/run.sh", "old"));
    ::chmod((out + "/run.sh").c_str(), 0750);
    ASSERT_TRUE(CUnzipper::ExtractArchive(zip, out, false));
    EXPECT_EQ(ReadFile(out + "/run.sh"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((out + "/run.sh").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits, which must be those of the old
    // file rather than the defaults for a new one.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(UnzipperTest, MakeFolderTree) {
    EXPECT_FALSE(CUnzipper::MakeFolderTree(""));
    // Backslashes separate folders here, and one at the end is accepted.
    EXPECT_TRUE(CUnzipper::MakeFolderTree(dir.path() + "\\a\\b\\"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    // The last part is taken as a file name: its parents are created, the file is not.
    EXPECT_TRUE(CUnzipper::MakeFileFolder(dir / "c/d/file.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "c/d"));
    EXPECT_FALSE(fs::exists(dir / "c/d/file.txt"));
    ASSERT_TRUE(WriteFile(dir / "plain", "x"));
    // A regular file stands where a parent folder is needed.
    EXPECT_FALSE(CUnzipper::MakeFolderTree(dir / "plain/sub"));
}

// Links that stand in the target already, pointing out of it: nothing goes through them.
TEST_F(UnzipperTest, NoEntryIsWrittenThroughALinkInTheTarget) {
    // The link is met as the first folder, below a real folder, and as the very folder an entry
    // asks for. "link/deeper/p.txt" and "link/made/" would also create folders outside, so the
    // check must come before any folder is made.
    const struct {
        const char* entry;
        bool folder;
    } cases[] = {
        {"link/p.txt", false}, {"link/deeper/p.txt", false}, {"a/inner/p.txt", false},
        {"link/made/", true},  {"a/inner/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fs::remove_all(dir / "t");
        const std::string out = dir / "t/out";
        const std::string outside = dir / "t/outside";
        fs::create_directories(out + "/a");
        fs::create_directories(outside);
        fs::create_directory_symlink(outside, out + "/link");
        fs::create_directory_symlink(outside, out + "/a/inner");
        testzip::Entry entry = E(c.entry, c.folder ? "" : "through");
        if (c.folder) entry.externalAttributes = 0x10;
        const std::string zip = Build("link.zip", {E("ok.txt", "ok"), entry});
        EXPECT_FALSE(CUnzipper::ExtractArchive(zip, out, false));
        EXPECT_EQ(Listing(outside), std::vector<std::string>{});
        // The good entry comes first and stays: a refused entry fails the run without undoing what
        // was extracted.
        EXPECT_EQ(ReadFile(out + "/ok.txt"), "ok");
    }
    // A link named like a file of the archive is replaced, not followed.
    fs::remove_all(dir / "t");
    fs::create_directories(dir / "t/out");
    ASSERT_TRUE(WriteFile(dir / "t/target.txt", "kept"));
    fs::create_symlink(dir / "t/target.txt", dir / "t/out/p.txt");
    EXPECT_TRUE(
        CUnzipper::ExtractArchive(Build("file.zip", {E("p.txt", "new")}), dir / "t/out", false));
    EXPECT_EQ(ReadFile(dir / "t/target.txt"), "kept");
    EXPECT_EQ(ReadFile(dir / "t/out/p.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(dir / "t/out/p.txt"));
}

}  // namespace
