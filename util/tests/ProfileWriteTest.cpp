// The profile writer against files as others left them: it changes the one line the reader finds
// and nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, named after the process and the test, so that parallel runs do
// not meet. The file itself is not created here; tests that need one store it first.
class ProfileWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("profilewrite-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_file = (m_dir / "set.ini").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Binary mode keeps line ends byte for byte. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the writer opens it.
    void Store(const std::string& bytes) { std::ofstream(m_file, std::ios::binary) << bytes; }
    std::string Stored() const {
        std::ifstream in(m_file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
    std::string m_file;
};

TEST_F(ProfileWrite, ChangesOnlyTheLineTheReaderFinds) {
    // A changed line is written anew from the entry, so "  KEY = "old" " becomes "key=new", while
    // the header above keeps its spelling "[Sec]". New lines end in CRLF, yet a kept line that
    // ends in a bare LF stays so. If the last line has no end, one is added before anything
    // follows it. A new key goes behind the last line that is not blank, comments included: "z=3"
    // lands after "; note" and before the empty line.
    const struct {
        const char* what;
        std::string before;
        std::vector<ProfileEntry> entries;
        std::string after;
    } cases[] = {
        {"a new file", "", {{"s", "k", "v"}, {"t", "k", "w"}}, "[s]\r\nk=v\r\n[t]\r\nk=w\r\n"},
        {"the key's line, found without regard to case, blanks and quotes",
         "[Sec]\r\n  KEY = \"old\" \r\nother=1\r\n",
         {{"sec", "key", "new"}},
         "[Sec]\r\nkey=new\r\nother=1\r\n"},
        {"a new key goes behind the section's last line, before the next section",
         "[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\ny=2\r\n",
         {{"a", "z", "3"}},
         "[a]\r\nx=1\r\n; note\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        {"only the first section of a name counts",
         "[a]\r\nx=1\r\n[a]\r\nz=9\r\n",
         {{"a", "z", "3"}},
         "[a]\r\nx=1\r\nz=3\r\n[a]\r\nz=9\r\n"},
        {"a commented key is no key",
         "[a]\r\n;z=1\r\n",
         {{"a", "z", "2"}},
         "[a]\r\n;z=1\r\nz=2\r\n"},
        {"lines no reader can place stay",
         "\x01junk\r\n[a]\r\n\tz=1\r\n\x7fmore\n",
         {{"a", "z", "2"}, {"b", "y", ""}},
         "\x01junk\r\n[a]\r\nz=2\r\n\x7fmore\n[b]\r\ny=\r\n"},
        {"a file without a last line end",
         "[a]\r\nx=1",
         {{"a", "y", "2"}, {"b", "z", "3"}},
         "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n"},
        {"keys before any section belong to none",
         "z=1\n",
         {{"a", "z", "2"}},
         "z=1\n[a]\r\nz=2\r\n"},
        {"GBK names and values",
         Utf8ToAnsi("[频道]\r\n系统=旧\r\n"),
         {{"频道", "系统", "新值"}},
         Utf8ToAnsi("[频道]\r\n系统=新值\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Creates the file even for empty contents, so the first case starts from a file of no
        // bytes.
        Store(c.before);
        ASSERT_TRUE(WriteProfileStrings(m_file, c.entries));
        EXPECT_EQ(Stored(), c.after);
        // The bytes alone would not show that the reader agrees. The GBK case also proves that
        // names and values go in and come out as UTF-8 although the file holds GBK, and the empty
        // value proves that a key without text still counts as found.
        for (const ProfileEntry& e : c.entries) {
            std::string value;
            EXPECT_TRUE(ReadProfileString(e.section, e.key, m_file, 1024, value));
            EXPECT_EQ(value, e.value);
        }
    }
}

TEST_F(ProfileWrite, RefusesWhatWouldNotReadBackAndLeavesTheFile) {
    // Each entry would change meaning when read: "s]x" closes its header early, outer blanks are
    // trimmed, a line break starts a line of its own, "a=b" splits at the first equals sign, "[k"
    // looks like a section and ";k" like a comment.
    const std::vector<ProfileEntry> refused[] = {
        {{"", "k", "v"}},
        {{"s", "", "v"}},
        {{"s]x", "k", "v"}},
        {{" s", "k", "v"}},
        {{"s", "k ", "v"}},
        {{"s", "k\r\n[t]", "v"}},
        {{"s", "k", "v\nk2=w"}},
        {{"s", "a=b", "v"}},
        {{"s", "[k", "v"}},
        {{"s", ";k", "v"}},
        // The first entry would go through: none is written.
        {{"s", "ok", "1"}, {"s", "k", "v\r"}},
    };
    const std::string stored = "[s]\r\nk=old\r\n";
    for (const auto& entries : refused) {
        // The last entry of a list is the one that causes the refusal, so it names the case.
        SCOPED_TRACE(entries.back().section + "/" + entries.back().key);
        Store(stored);
        EXPECT_FALSE(WriteProfileStrings(m_file, entries));
        EXPECT_EQ(Stored(), stored);
    }
    // A folder where the file should be is no file to read.
    fs::create_directories(m_dir / "folder.ini" / "keep");
    EXPECT_FALSE(WriteProfileStrings((m_dir / "folder.ini").string(), {{"s", "k", "v"}}));
    // The nested folder shows that the refused write neither replaced nor emptied the folder.
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.ini" / "keep"));
}

TEST_F(ProfileWrite, KeepsTheFilesModeAndFindsItWithoutRegardToCase) {
    const std::string upper = (m_dir / "SET.INI").string();
    std::ofstream(upper, std::ios::binary) << "[s]\r\nk=1\r\n";
    // 0640 is a mode that a newly created file would not usually get, so finding it again means
    // the writer kept it.
    ASSERT_EQ(::chmod(upper.c_str(), 0640), 0);
    ASSERT_TRUE(WriteProfileStrings(m_file, {{"s", "k", "2"}}));
    // The writer must update SET.INI; a second file in the asked-for spelling would leave two
    // competing profiles.
    EXPECT_FALSE(fs::exists(m_file));
    struct stat st {};
    ASSERT_EQ(::stat(upper.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::string value;
    EXPECT_TRUE(ReadProfileString("s", "k", m_file, 64, value));
    EXPECT_EQ(value, "2");
}

// Whether entries would read back as given is told without a write: a value the reader trims,
// unquotes or cuts would not, nor one the writer refuses, nor one for a file it cannot read.
TEST_F(ProfileWrite, TellsWhetherEntriesWouldReadBackAsGivenWithoutWriting) {
    const std::string stored = "[s]\r\nk=old\r\n";
    const struct {
        ProfileEntry entry;
        // Size handed to the reader, which needs one place for the terminator: of 64, a value of
        // 63 characters fits and one of 64 is cut.
        size_t buffer;
        bool readsBack;
    } cases[] = {
        {{"s", "k", "new"}, 64, true},
        {{"t", "n", "新的"}, 64, true},
        {{"s", "k", std::string(63, 'x')}, 64, true},
        {{"s", "k", std::string(64, 'x')}, 64, false},
        {{"s", "k", " new"}, 64, false},
        {{"s", "k", "new\t"}, 64, false},
        {{"s", "k", "'new'"}, 64, false},
        {{"s", "k", "a\nb"}, 64, false},
        {{"s", "k=", "v"}, 64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.key + "=" + c.entry.value);
        Store(stored);
        EXPECT_EQ(ProfileStringsReadBack(m_file, {c.entry}, c.buffer), c.readsBack);
        // Checked for accepted entries too, since a positive answer must not write either.
        EXPECT_EQ(Stored(), stored);
    }
    // Every entry must: one that would not spoils the others.
    EXPECT_FALSE(ProfileStringsReadBack(m_file, {{"s", "k", "1"}, {"s", "j", " 2"}}, 64));
    fs::create_directories(m_dir / "folder.ini" / "keep");
    EXPECT_FALSE(ProfileStringsReadBack((m_dir / "folder.ini").string(), {{"s", "k", "v"}}, 64));
}

}  // namespace
