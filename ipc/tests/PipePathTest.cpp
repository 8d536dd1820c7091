/*
 * Checks which folder a pipe's socket is placed in and how a pipe name becomes a path there. The
 * fixture gives each test a fresh temporary root, points TMPDIR at it and clears XDG_RUNTIME_DIR,
 * so that the per-user folder below the root is expected unless a test sets the variable again.
 * The tests then change modes, links and owners on disk; an empty path stands for refusal.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ipc/PipePath.h"

namespace {

// Saves and restores the two variables the runtime folder is chosen from.
class RuntimeFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the first assertion: TearDown runs even when SetUp fails, and it restores
        // from these slots.
        Save("XDG_RUNTIME_DIR", m_xdg);
        Save("TMPDIR", m_tmp);
        char pattern[] = "/tmp/ipc-path-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        ::setenv("TMPDIR", m_root.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        Restore("XDG_RUNTIME_DIR", m_xdg);
        Restore("TMPDIR", m_tmp);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string UserFolder() const { return m_root + "/quindle-" + std::to_string(::geteuid()); }
    // lstat looks at a link itself, not its target. A failed call gives 0, which equals none of
    // the modes expected here.
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    std::string m_root;

  private:
    static void Save(const char* name, std::pair<bool, std::string>& slot) {
        const char* v = std::getenv(name);
        slot = {v != nullptr, v ? v : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& slot) {
        if (slot.first) {
            ::setenv(name, slot.second.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // The bool tells an unset variable from one set to an empty text; TearDown has to unset the
    // first kind.
    std::pair<bool, std::string> m_xdg, m_tmp;
};

TEST_F(RuntimeFolderTest, PipeNameMapsToASocketInThePrivateFolder) {
    EXPECT_EQ(IPC::PipeName("KWEF.Refreshkit.Upgrade"),
              "\\\\.\\pipe\\quindle.KWEF.Refreshkit.Upgrade");
    EXPECT_EQ(IPC::SocketPath("KWEF.Refreshkit.Upgrade"),
              UserFolder() + "/quindle.KWEF.Refreshkit.Upgrade");
    EXPECT_EQ(Mode(UserFolder()), 0700u);
    for (const char* bad : {"", "a/b", "../../etc/x"}) EXPECT_EQ(IPC::SocketPath(bad), "") << bad;
    EXPECT_EQ(IPC::SocketPath(std::string(200, 'n')), "");  // longer than a socket address
}

TEST_F(RuntimeFolderTest, XdgRuntimeDirIsUsedOnlyWhenPrivate) {
    const std::string xdg = m_root + "/xdg";
    ASSERT_EQ(::mkdir(xdg.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    EXPECT_EQ(IPC::RuntimeFolder(), xdg + "/");
    ASSERT_EQ(::chmod(xdg.c_str(), 0755), 0);
    EXPECT_EQ(IPC::RuntimeFolder(), UserFolder() + "/");  // someone else's eyes: not used
    EXPECT_EQ(Mode(xdg), 0755u);                          // and not changed
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(IPC::RuntimeFolder(), UserFolder() + "/");
}

TEST_F(RuntimeFolderTest, AnOpenFolderOfOursIsTightenedALinkOrAStrangersIsRefused) {
    ASSERT_EQ(::mkdir(UserFolder().c_str(), 0777), 0);
    // mkdir's mode is cut by the umask (022 would leave 0755), so chmod sets the open mode for
    // certain.
    ASSERT_EQ(::chmod(UserFolder().c_str(), 0777), 0);
    EXPECT_EQ(IPC::RuntimeFolder(), UserFolder() + "/");
    EXPECT_EQ(Mode(UserFolder()), 0700u);

    ASSERT_EQ(::rmdir(UserFolder().c_str()), 0);
    const std::string elsewhere = m_root + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    // The target is a private folder of our own, so only the link itself can be the cause of the
    // refusal.
    ASSERT_EQ(::symlink(elsewhere.c_str(), UserFolder().c_str()), 0);
    EXPECT_EQ(IPC::RuntimeFolder(), "");
    EXPECT_EQ(IPC::SocketPath("x"), "");

    if (::geteuid() != 0) return;  // only root can hand a folder to another user
    ASSERT_EQ(::unlink(UserFolder().c_str()), 0);
    ASSERT_EQ(::mkdir(UserFolder().c_str(), 0700), 0);
    ASSERT_EQ(::chown(UserFolder().c_str(), 65534, 65534), 0);
    EXPECT_EQ(IPC::RuntimeFolder(), "");
}

}  // namespace
