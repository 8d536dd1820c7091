#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "testing/ProgramHome.h"
#include "util/ReplacingFile.h"

// The flushes this program asks of the system, as they go to it: each one is recorded (what it
// flushed, and when among the renames) and then made for real.
namespace flushes {
std::mutex lock;
std::atomic<bool> recording{false};
std::vector<std::string> seen;  // "fsync <dev>:<ino>", "syncfs"

void Note(std::string what) {
    if (!recording) return;
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(std::move(what));
}
std::string Inode(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
}  // namespace flushes

extern "C" int fsync(int fd) {
    struct stat st {};
    if (flushes::recording && ::fstat(fd, &st) == 0) flushes::Note("fsync " + flushes::Inode(st));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int syncfs(int fd) {
    flushes::Note("syncfs");
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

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

TEST_F(ReplacingFileTest, TheBytesWrittenAreCountedAndDigestedForChecksBeforeTheCommit) {
    {
        CReplacingFile file(m_dir + "a.zip", 0644, CReplacingFile::Digest::kMd5);
        EXPECT_TRUE(file.Write("a", 1));
        EXPECT_TRUE(file.Write("bc", 2));
        EXPECT_EQ(file.Size(), 3);
        EXPECT_EQ(file.Md5(), "900150983cd24fb0d6963f7d28e17f72");  // lower case, as lists have it
    }
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{});
    CReplacingFile plain(m_dir + "b", 0644);
    EXPECT_TRUE(plain.Write("abc", 3));
    EXPECT_EQ(plain.Size(), 3);
    EXPECT_EQ(plain.Md5(), "");
    // A write that failed counts nothing.
    plain.Discard();
    EXPECT_FALSE(plain.Write("more", 4));
    EXPECT_EQ(plain.Size(), 3);
}

// Many files wait closed and flushed under their temporary names, then take their places.
TEST_F(ReplacingFileTest, AFileClosedFirstWaitsUnderItsTemporaryNameForItsCommit) {
    ASSERT_TRUE(m_home.Write("lib.so", "old"));
    ::chmod((m_dir + "lib.so").c_str(), 0755);
    CReplacingFile file(m_dir + "lib.so", ExistingMode(m_dir + "lib.so", 0644));
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Close(true));
    EXPECT_EQ(file.Fd(), -1);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(m_home.Read("lib.so"), "old");
    EXPECT_EQ(Names(m_dir).size(), 2u);
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(m_home.Read("lib.so"), "new");
    EXPECT_EQ(ModeOf(m_dir + "lib.so"), 0755u);
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"lib.so"});

    // Closed and then given up: nothing stays.
    CReplacingFile dropped(m_dir + "lib.so", 0644);
    ASSERT_TRUE(dropped.Write("newer", 5));
    ASSERT_TRUE(dropped.Close(true));
    dropped.Discard();
    EXPECT_FALSE(dropped.Commit());
    EXPECT_EQ(m_home.Read("lib.so"), "new");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"lib.so"});
}

TEST_F(ReplacingFileTest, ATargetWithoutAFileNameGetsNoFile) {
    for (const std::string& target : {std::string(), m_dir}) {
        SCOPED_TRACE(target);
        CReplacingFile file(target, 0644);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{});
}

// A writer killed before its commit leaves the target as it was and a hidden file beside it,
// which the next run removes, and nothing else.
TEST_F(ReplacingFileTest, WhatAKilledWriterLeftIsRemovedByTheNextRun) {
    ASSERT_TRUE(m_home.Write("versions.dat", "old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplacingFile file(m_dir + "versions.dat", 0644);
        file.Write("half", 4);
        ::_exit(0);  // as a kill: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(m_home.Read("versions.dat"), "old");
    const std::vector<std::string> names = Names(m_dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".versions.dat.", 0), 0u) << names[0];

    // Not of this target's replacements: another name, another suffix, a folder.
    const std::vector<std::string> others = {".other.dat.Ab3dE9", ".versions.dat.Ab3dE",
                                             ".versions.dat.Ab3-E9", "versions.dat.Ab3dE9"};
    for (const std::string& name : others) ASSERT_TRUE(m_home.Write(name, "keep"));
    fs::create_directories(m_dir + ".versions.dat.AAAAAA/inside");
    CReplacingFile::RemoveLeftovers(m_dir + "versions.dat");
    std::vector<std::string> expected = others;
    expected.push_back(".versions.dat.AAAAAA");
    expected.push_back("versions.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(m_dir), expected);
    EXPECT_EQ(m_home.Read("versions.dat"), "old");
}

// A writer that marks its temporary files tells what a killed run of its own left from what any
// other writer's replacements left, and the others' leftovers from its own.
TEST_F(ReplacingFileTest, AMarkedWritersTemporaryFilesAreToldFromEveryOthers) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplacingFile marked(m_dir + "a.dat", 0644, CReplacingFile::Digest::kNone, "rk~");
        CReplacingFile plain(m_dir + "a.dat", 0644);
        marked.Write("half", 4);
        plain.Write("half", 4);
        ::_exit(0);  // as a kill: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::vector<std::string> names = Names(m_dir);
    ASSERT_EQ(names.size(), 2u);
    int marked = 0, plain = 0;
    for (const std::string& name : names) {
        const bool isMarked = CReplacingFile::IsTempName(name, "rk~");
        const bool isPlain = CReplacingFile::IsTempName(name);
        EXPECT_NE(isMarked, isPlain) << name;
        marked += isMarked ? 1 : 0;
        plain += isPlain ? 1 : 0;
        if (isMarked) {
            EXPECT_EQ(name.rfind(".a.dat.rk~", 0), 0u) << name;
        }
    }
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(plain, 1);
    for (const char* name : {".a.dat.rk~Ab3dE", ".a.dat.rk~Ab3-E9", "a.dat.rk~Ab3dE9", ".rk~Ab3dE9",
                             ".a.dat.rk-Ab3dE9", ".a.dat.Ab3dE9"}) {
        EXPECT_FALSE(CReplacingFile::IsTempName(name, "rk~")) << name;
    }
    EXPECT_TRUE(CReplacingFile::IsTempName(".a.rk~Ab3dE9", "rk~"));
    // The leftovers of a target's plain replacements are not the marked writer's.
    CReplacingFile::RemoveLeftovers(m_dir + "a.dat");
    ASSERT_EQ(Names(m_dir).size(), 1u);
    EXPECT_TRUE(CReplacingFile::IsTempName(Names(m_dir).front(), "rk~"));
}

TEST_F(ReplacingFileTest, FilesCommittedTogetherReplaceTheirTargetsInOrder) {
    ASSERT_TRUE(m_home.Write("a", "old a"));
    ::chmod((m_dir + "a").c_str(), 0600);
    CReplacingFiles batch;
    std::vector<std::size_t> steps;
    batch.SetStepHook([&](std::size_t renamed) {
        steps.push_back(renamed);
        // Each rename is whole, and the later targets wait for it.
        if (renamed == 1) {
            EXPECT_EQ(m_home.Read("a"), "new a");
            EXPECT_FALSE(fs::exists(m_dir + "b"));
        }
    });
    EXPECT_TRUE(batch.Add(m_dir + "a", "new a"));
    EXPECT_TRUE(batch.Add(m_dir + "b", "new b"));
    EXPECT_EQ(m_home.Read("a"), "old a");  // nothing before the commit
    EXPECT_TRUE(batch.Commit());
    EXPECT_FALSE(batch.Commit());  // once
    EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(m_home.Read("a"), "new a");
    EXPECT_EQ(m_home.Read("b"), "new b");
    EXPECT_EQ(ModeOf(m_dir + "a"), 0600u);
    EXPECT_EQ(ModeOf(m_dir + "b"), 0644u);
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"a", "b"}));
}

// A batch flushes its own files and then its folder, never the whole file system (which would
// wait for whatever else is being written there, an update's package for one).
TEST_F(ReplacingFileTest, ABatchFlushesItsFilesAndTheirFolderOnly) {
    fs::create_directories(m_dir + "sub");
    const std::vector<std::string> names = {"1.html", "1.mail", "sub/2.html", "mail.ini"};
    CReplacingFiles batch;
    std::vector<size_t> flushedAtRename;  // flushes seen at each step
    batch.SetStepHook([&](std::size_t) {
        std::lock_guard<std::mutex> hold(flushes::lock);
        flushedAtRename.push_back(flushes::seen.size());
    });
    for (const std::string& name : names) ASSERT_TRUE(batch.Add(m_dir + name, "bytes " + name));
    {
        std::lock_guard<std::mutex> hold(flushes::lock);
        flushes::seen.clear();
    }
    flushes::recording = true;
    const bool committed = batch.Commit();
    flushes::recording = false;
    ASSERT_TRUE(committed);
    const auto inode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return flushes::Inode(st);
    };
    // Each file before the renames (a renamed target is the flushed temporary file), then each
    // folder once after the last rename.
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back("fsync " + inode(m_dir + name));
    expected.push_back("fsync " + inode(m_dir));
    expected.push_back("fsync " + inode(m_dir + "sub"));
    EXPECT_EQ(flushes::seen, expected);
    ASSERT_EQ(flushedAtRename.size(), names.size() + 1);
    EXPECT_EQ(flushedAtRename.front(), names.size());  // the files, before any rename
    EXPECT_EQ(flushedAtRename.back(), names.size());   // the folders, after the last

    // One file alone: itself, then its folder.
    flushes::seen.clear();
    flushes::recording = true;
    const bool replaced = ReplaceFileContents(m_dir + "alone", "bytes");
    flushes::recording = false;
    ASSERT_TRUE(replaced);
    EXPECT_EQ(flushes::seen, (std::vector<std::string>{"fsync " + inode(m_dir + "alone"),
                                                       "fsync " + inode(m_dir)}));
}

TEST_F(ReplacingFileTest, ABatchWithAFileThatCannotBeWrittenReplacesNothing) {
    ASSERT_TRUE(m_home.Write("a", "old a"));
    {
        CReplacingFiles batch;
        EXPECT_TRUE(batch.Add(m_dir + "a", "new a"));
        EXPECT_FALSE(batch.Add(m_dir + "missing/b", "new b"));
        EXPECT_FALSE(batch.Commit());
    }
    {
        CReplacingFiles dropped;  // never committed
        EXPECT_TRUE(dropped.Add(m_dir + "a", "new a"));
    }
    EXPECT_EQ(m_home.Read("a"), "old a");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"a"});
}

// A process that dies after the flush or after any rename of a batch: every target is old or
// whole, and exactly the first ones are new.
TEST_F(ReplacingFileTest, ABatchCutShortByACrashLeavesEachTargetOldOrWhole) {
    const std::vector<std::string> names = {"1.html", "1.mail", "2.html", "2.mail", "mail.ini"};
    for (std::size_t dies = 0; dies <= names.size(); ++dies) {
        SCOPED_TRACE(testing::Message() << "dies after " << dies << " renames");
        for (const std::string& name : names) ASSERT_TRUE(m_home.Write(name, "old " + name));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CReplacingFiles batch;
            batch.SetStepHook([dies](std::size_t renamed) {
                if (renamed == dies) ::_exit(7);
            });
            for (const std::string& name : names) {
                batch.Add(m_dir + name, "new " + name + std::string(4000, 'x'));
            }
            batch.Commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7);  // the hook ran at that step
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string expected =
                i < dies ? "new " + names[i] + std::string(4000, 'x') : "old " + names[i];
            EXPECT_EQ(m_home.Read(names[i]), expected) << names[i];
        }
        // What a crash leaves behind is under dot names, which no reader of the folder lists.
        for (const std::string& name : Names(m_dir)) {
            if (name.front() == '.') fs::remove(m_dir + name);
        }
    }
}

}  // namespace
