#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/ProgramHome.h"
#include "util/ReplacingFile.h"

namespace {

namespace fs = std::filesystem;

// The names in a folder, so that a test sees every temporary file left over.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class ReplacingFileTest : public ::testing::Test {
  protected:
    Testing::CProgramHome m_home{"REPLACING_FILE_TEST_DIR"};
    const std::string m_dir = m_home.Dir();
};

TEST_F(ReplacingFileTest, CommitReplacesTheWholeTargetAndKeepsItsMode) {
    const std::string target = m_dir + "set.lock";
    ASSERT_TRUE(m_home.Write("set.lock", "old contents, longer than the new"));
    ::chmod(target.c_str(), 0600);
    {
        CReplacingFile file(target, ExistingMode(target, 0644));
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Target(), target);
        EXPECT_EQ(fs::path(file.TempPath()).parent_path(), fs::path(target).parent_path());
        EXPECT_TRUE(file.Write("new ", 4));
        // Until the commit the target is the old file.
        EXPECT_EQ(m_home.Read("set.lock"), "old contents, longer than the new");
        EXPECT_TRUE(file.Write("text", 4));
        EXPECT_TRUE(file.Commit());
        EXPECT_FALSE(file.Commit());  // once
    }
    EXPECT_EQ(m_home.Read("set.lock"), "new text");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"set.lock"});

    EXPECT_TRUE(ReplaceFileContents(m_dir + "fresh.ini", "[a]\r\n"));
    EXPECT_EQ(m_home.Read("fresh.ini"), "[a]\r\n");
    EXPECT_EQ(ModeOf(m_dir + "fresh.ini"), 0644u);
}

TEST_F(ReplacingFileTest, AFailureLeavesTheTargetAndNoTemporaryFile) {
    ASSERT_TRUE(m_home.Write("kept", "installed"));
    {
        // Not committed: the target stays, the temporary file goes.
        CReplacingFile file(m_dir + "kept", 0644);
        ASSERT_TRUE(file.Write("partial", 7));
    }
    {
        CReplacingFile file(m_dir + "kept", 0644);
        ASSERT_TRUE(file.Write("partial", 7));
        file.Discard();
        EXPECT_FALSE(file.Write("more", 4));
        EXPECT_FALSE(file.Commit());
    }
    // The target is a folder: the rename fails.
    fs::create_directory(m_dir + "folder");
    {
        CReplacingFile file(m_dir + "folder", 0644);
        ASSERT_TRUE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    // No folder to put the temporary file in.
    {
        CReplacingFile file(m_dir + "missing/file", 0644);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(m_home.Read("kept"), "installed");
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"folder", "kept"}));
    EXPECT_TRUE(fs::is_empty(m_dir + "folder"));
}

TEST_F(ReplacingFileTest, AWriteThatFailsIsNeverCommitted) {
    ASSERT_TRUE(m_home.Write("big", "old"));
    // The file size limit makes the second write fail (EFBIG) part way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool first = false;
    bool second = true;
    bool committed = true;
    {
        CReplacingFile file(m_dir + "big", 0644);
        const std::string block(3000, 'b');
        first = file.Write(block.data(), block.size());
        second = file.Write(block.data(), block.size());
        committed = file.Commit();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(committed);
    EXPECT_EQ(m_home.Read("big"), "old");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"big"});
}

}  // namespace
