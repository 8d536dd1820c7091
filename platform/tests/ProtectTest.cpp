/*
 * Exercises Protect and Unprotect against real key files in a temporary folder. The fixture points
 * LOBBY_PROTECT_DIR below m_root, so Protect makes its key there and KeyFile() names the file for
 * the tests to inspect or spoil. The tests look at the form of stored values, the modes of the key
 * and its folders, the results for altered values and refused keys, and the sharing of one key
 * between processes that start together. For that last test SpawnChild runs this same program
 * again, and ProtectChildMain does the child's work, with pipes on fds 3 and 4 to line the
 * children up.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/LogThread.h"
#include "platform/Protect.h"

// Handed to posix_spawn, so a child inherits the LOBBY_PROTECT_DIR set by the fixture and uses the
// same key folder.
extern char** environ;

namespace fs = std::filesystem;
using Platform::Protect;
using Platform::ProtectForm;
using Platform::Unprotect;
using Platform::UnprotectResult;

namespace {

// A file that is missing or cannot be opened reads as an empty string, which lets
// LogCapture::Holds poll for a log that does not exist yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the return. Truncating an existing file keeps its mode.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// lstat does not follow a link, so a linked key reports the mode of the link itself. The mask
// drops the file type bits, and a path that cannot be examined gives 0.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The marker keeps a failure apart from an opened empty text, which is a valid value.
std::string Opened(std::string_view stored, ProtectForm form) {
    std::string plain;
    return Unprotect(stored, form, plain) == UnprotectResult::Opened ? plain : "<not opened>";
}

// A key folder of the test's own, named by LOBBY_PROTECT_DIR.
class ProtectTest : public testing::Test {
  protected:
    // mkdtemp writes the final name into the array, so the pattern must be writable. The "keys"
    // folder is only named here; making it is left to Protect.
    void SetUp() override {
        char pattern[] = "/tmp/protect_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        UseKeyDir(m_root / "keys");
    }
    void TearDown() override {
        ::unsetenv("LOBBY_PROTECT_DIR");
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // The variable and m_keyDir must change together, or KeyFile() would name a file that Protect
    // does not use. An earlier folder keeps its key, so a test can switch back to it.
    void UseKeyDir(const fs::path& dir) {
        m_keyDir = dir;
        ::setenv("LOBBY_PROTECT_DIR", dir.c_str(), 1);
    }
    fs::path KeyFile() const { return m_keyDir / "protect.key"; }

    fs::path m_root;
    fs::path m_keyDir;
};

TEST_F(ProtectTest, RoundTripInBothForms) {
    // The fourth text holds a zero byte and a byte that is not valid UTF-8; its explicit length of
    // 4 stops the constructor from ending at the zero.
    const std::string texts[] = {
        "",
        "0123456789ABCDEF0123456789ABCDEF",  // a remembered digest
        "桌子密码abc",
        std::string("a\0b\xff", 4),
        std::string(10000, 'x'),
    };
    for (const ProtectForm form : {ProtectForm::Hex, ProtectForm::Base64}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::Message()
                         << "form " << static_cast<int>(form) << " size " << text.size());
            const std::optional<std::string> stored = Protect(text, form);
            ASSERT_TRUE(stored.has_value());
            const std::size_t bytes = 40 + text.size();  // nonce, tag, text
            // Each byte takes two digits, so even the empty text is stored as 80 characters.
            if (form == ProtectForm::Hex) {
                // Never 32 characters, which the login window reads as a digest kept in clear.
                EXPECT_EQ(stored->size(), 2 * bytes);
                EXPECT_EQ(stored->find_first_not_of("0123456789ABCDEF"), std::string::npos);
                // Hex is written in upper case but must open in lower case too.
                std::string lower = *stored;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_EQ(Opened(lower, form), text);
            } else {
                // Base64 turns each started group of three bytes into four characters. For a text
                // of 10000 bytes, 10040 bytes give 10042 / 3 = 3347 groups, so 13388 characters.
                EXPECT_EQ(stored->size(), (bytes + 2) / 3 * 4);
                EXPECT_EQ(
                    stored->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu"
                                              "vwxyz0123456789+/="),
                    std::string::npos);
            }
            EXPECT_EQ(Opened(*stored, form), text);
            EXPECT_NE(Protect(text, form), stored) << "each value has a fresh nonce";
        }
    }
}

TEST_F(ProtectTest, NewKeyIsPrivateAndKept) {
    const mode_t oldMask = ::umask(0);  // a careless umask must not open the key
    // None of these three levels exists yet, so Protect has to make the whole path, and the
    // parents must be as private as the key folder.
    UseKeyDir(m_root / "a" / "b" / "keys");
    // The old mask is put back right after this call and before the first ASSERT, because a failed
    // ASSERT leaves the function and would leave the process with a mask of 0.
    const std::optional<std::string> stored = Protect("secret", ProtectForm::Hex);
    ::umask(oldMask);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(Mode(KeyFile()), 0600u);
    EXPECT_EQ(Mode(m_keyDir), 0700u);
    EXPECT_EQ(Mode(m_root / "a"), 0700u);
    EXPECT_EQ(fs::file_size(KeyFile()), 32u);
    EXPECT_EQ(Platform::ProtectKeyPath(), KeyFile().string());
    // Read before the value is opened, so the comparison below shows whether opening rewrote the
    // key.
    const std::string key = ReadFile(KeyFile());
    EXPECT_EQ(Opened(*stored, ProtectForm::Hex), "secret");
    EXPECT_EQ(ReadFile(KeyFile()), key) << "an existing key is never replaced";
    // Only the key lies in the folder: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_keyDir), fs::directory_iterator()), 1);
}

TEST_F(ProtectTest, DefaultFolderIsUnderTheConfigHome) {
    ::unsetenv("LOBBY_PROTECT_DIR");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may no longer hold the old value after setenv.
    // Whether it was null is remembered separately through oldConfig, so that an unset variable
    // ends up unset again and not empty.
    const std::string saved = oldConfig != nullptr ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    const std::optional<std::string> stored = Protect("x", ProtectForm::Base64);
    EXPECT_EQ(Platform::ProtectKeyPath(), (m_root / "config" / "velmora" / "protect.key").string());
    // The environment is restored before the ASSERT below, which may leave the function early.
    if (oldConfig != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(Mode(m_root / "config" / "velmora" / "protect.key"), 0600u);
}

TEST_F(ProtectTest, TamperedAndMalformedValuesNeverOpen) {
    const std::string digest = "0123456789ABCDEF0123456789ABCDEF";
    const std::string hex = *Protect(digest, ProtectForm::Hex);
    const std::string base64 = *Protect(digest, ProtectForm::Base64);
    const std::string padded = *Protect("x", ProtectForm::Base64);  // 41 bytes: one '='
    // Takes the text by value, so the original stays intact for the checks at the end. The digit
    // always changes: 'A' becomes 'B' and anything else becomes 'A'. As the result still decodes,
    // the failure must come from the tag check and not from the decoding.
    const auto flip = [](std::string text, std::size_t at) {
        text[at] = text[at] == 'A' ? 'B' : 'A';  // a digit of both forms
        return text;
    };
    // Malformed means that the text does not decode or decodes to fewer than the 40 bytes of nonce
    // and tag; DoesNotOpen means that the shape is right but the key and tag do not accept it. So
    // 80 hex digits (40 bytes) do not open, while 78 digits (39 bytes) are malformed. "secret12"
    // is valid Base64 but only 6 bytes, so it is malformed. The 144 digits of hex are also valid
    // Base64, for 108 bytes, so read that way they merely do not open.
    const struct {
        const char* what;
        std::string stored;
        ProtectForm form;
        UnprotectResult expected;
    } cases[] = {
        {"nonce changed", flip(hex, 0), ProtectForm::Hex, UnprotectResult::DoesNotOpen},
        {"tag changed", flip(hex, 50), ProtectForm::Hex, UnprotectResult::DoesNotOpen},
        {"text changed", flip(hex, hex.size() - 1), ProtectForm::Hex, UnprotectResult::DoesNotOpen},
        {"one byte short", hex.substr(0, hex.size() - 2), ProtectForm::Hex,
         UnprotectResult::DoesNotOpen},
        {"one byte more", hex + "00", ProtectForm::Hex, UnprotectResult::DoesNotOpen},
        {"nonce and tag only", hex.substr(0, 80), ProtectForm::Hex, UnprotectResult::DoesNotOpen},
        {"shorter than nonce and tag", hex.substr(0, 78), ProtectForm::Hex,
         UnprotectResult::Malformed},
        {"odd length", hex.substr(0, hex.size() - 1), ProtectForm::Hex, UnprotectResult::Malformed},
        {"not hex", "G" + hex.substr(1), ProtectForm::Hex, UnprotectResult::Malformed},
        {"blank inside", hex.substr(0, 10) + " " + hex.substr(11), ProtectForm::Hex,
         UnprotectResult::Malformed},
        {"empty", "", ProtectForm::Hex, UnprotectResult::Malformed},
        {"digest kept in clear", digest, ProtectForm::Hex, UnprotectResult::Malformed},
        {"base64 changed", flip(base64, 10), ProtectForm::Base64, UnprotectResult::DoesNotOpen},
        {"base64 without padding", padded.substr(0, padded.find('=')), ProtectForm::Base64,
         UnprotectResult::Malformed},
        {"clear password", "secret12", ProtectForm::Base64, UnprotectResult::Malformed},
        {"hex read as base64", hex, ProtectForm::Base64, UnprotectResult::DoesNotOpen},
        {"base64 read as hex", base64, ProtectForm::Hex, UnprotectResult::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset so that a failing Unprotect is caught if it writes to its output at all, even
        // just to clear it.
        std::string plain = "untouched";
        EXPECT_EQ(Unprotect(c.stored, c.form, plain), c.expected);
        EXPECT_EQ(plain, "untouched");
    }
    // The unchanged values still open, so the failures above come from the changes made to them.
    EXPECT_EQ(Opened(hex, ProtectForm::Hex), digest);
    EXPECT_EQ(Opened(base64, ProtectForm::Base64), digest);
    EXPECT_EQ(Opened(padded, ProtectForm::Base64), "x");
}

TEST_F(ProtectTest, ValueOfAnotherKeyDoesNotOpen) {
    const fs::path first = m_keyDir;
    const std::string stored = *Protect("secret", ProtectForm::Base64);
    // The new folder has no key, so the next Protect makes a second one. This also shows that the
    // folder is looked up again after the variable changes.
    UseKeyDir(m_root / "other");
    const std::string other = *Protect("other", ProtectForm::Base64);
    EXPECT_NE(ReadFile(KeyFile()), ReadFile(first / "protect.key"));
    std::string plain;
    EXPECT_EQ(Unprotect(stored, ProtectForm::Base64, plain), UnprotectResult::DoesNotOpen);
    // Back with its own key the first value opens, so it was refused for the key and not for
    // damage.
    UseKeyDir(first);
    EXPECT_EQ(Opened(stored, ProtectForm::Base64), "secret");
    EXPECT_EQ(Unprotect(other, ProtectForm::Base64, plain), UnprotectResult::DoesNotOpen);
}

// The log file of a fixed day under a folder of the test, read once the writer has it all.
class LogCapture {
  public:
    // Folder and clock are set before StartLog, since together they decide the path that Text()
    // reads.
    explicit LogCapture(const fs::path& dir) : m_dir(dir) {
        Base::CLogThread& writer = Base::CLogThread::Instance();
        writer.SetProgramDir(dir.string());
        writer.SetClock([] { return int64_t{1773450000}; });  // 2026-03-14 09:00 at UTC+8
        StartLog(LOG_DEBUG);
    }
    // The log is stopped before its clock and folder change, so nothing more is written under the
    // test's settings.
    ~LogCapture() {
        StopLog();
        Base::CLogThread::Instance().SetClock(nullptr);
        Base::CLogThread::Instance().SetProgramDir("");
    }
    // The month has no leading zero in the folder name but has one in the file name.
    std::string Text() const { return ReadFile(m_dir / "log" / "2026-3" / "Lobby_2026-03-14.log"); }
    // Waits, within a bound, until the file holds text.
    bool Holds(const std::string& text) const {
        // The steady clock is not moved by changes of the system time. A line that does not come
        // fails the test after five seconds instead of hanging it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Text().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

  private:
    fs::path m_dir;
};

TEST_F(ProtectTest, RefusedKeyFilesAndFolders) {
    const bool root = ::geteuid() == 0;
    using Setup = std::function<void(const fs::path& keyDir, const fs::path& scratch)>;
    // Returns a setup step with the mode captured by value, as the parameter is gone by the time
    // the step runs.
    const auto chmodKey = [](unsigned mode) {
        return [mode](const fs::path& dir, const fs::path&) {
            ASSERT_EQ(::chmod((dir / "protect.key").c_str(), mode), 0);
        };
    };
    // Each setup spoils a good key that Protect has just made, and logged is a piece of the line
    // expected for it. The last case differs: an opened folder is closed again and its key stays
    // in use.
    const struct {
        const char* what;
        Setup setup;
        const char* logged;  // "" when the key is still used
        bool needsRoot;
    } cases[] = {
        {"readable by others", chmodKey(0644), "has mode 644, open to others: refused", false},
        {"readable by the group", chmodKey(0640), "has mode 640", false},
        {"writable by others", chmodKey(0602), "has mode 602", false},
        {"a link to a good key",
         [](const fs::path& dir, const fs::path& scratch) {
             // The key moves with its content and mode unchanged, so only the link can be the
             // reason for the refusal.
             fs::rename(dir / "protect.key", scratch / "real.key");
             fs::create_symlink(scratch / "real.key", dir / "protect.key");
         },
         "is a link: refused", false},
        {"not a key",
         [](const fs::path& dir, const fs::path&) {
             // Overwriting in place keeps mode 0600, so the refusal is about the content: 16 bytes
             // where a key has 32.
             WriteFile(dir / "protect.key", std::string(16, 'k'));
         },
         "does not hold a key", false},
        {"a pipe",
         [](const fs::path& dir, const fs::path&) {
             // Opening a pipe for reading normally blocks until a writer comes, so this case would
             // also show a check that hangs.
             fs::remove(dir / "protect.key");
             ASSERT_EQ(::mkfifo((dir / "protect.key").c_str(), 0600), 0);
         },
         "is not a plain file", false},
        {"another user's key",
         [](const fs::path& dir, const fs::path&) {
             ASSERT_EQ(::chown((dir / "protect.key").c_str(), 65534, 65534), 0);
         },
         "belongs to another user", true},
        {"another user's folder",
         [](const fs::path& dir, const fs::path&) {
             ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         },
         "key folder", true},
        {"a linked folder",
         [](const fs::path& dir, const fs::path& scratch) {
             fs::rename(dir, scratch / "real");
             fs::create_directory_symlink(scratch / "real", dir);
         },
         "is a link or not a folder", false},
        {"our folder opened by hand",
         [](const fs::path& dir, const fs::path&) { fs::permissions(dir, fs::perms(0755)); }, "",
         false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;  // only root can give a file away
        // Each case that runs has a folder of its own, so a spoiled key cannot affect the next
        // one.
        const fs::path base = m_root / std::to_string(index++);
        const fs::path scratch = base / "scratch";
        fs::create_directories(scratch);
        UseKeyDir(base / "keys");
        // Protected while the key is still good, so a failure to open it later is due to the
        // setup.
        const std::string stored = *Protect("secret", ProtectForm::Hex);
        c.setup(m_keyDir, scratch);

        // Started after the setup, so the log covers only the calls below. It is destroyed at the
        // end of each pass, also on continue.
        LogCapture log(base);
        std::string plain;
        if (*c.logged == '\0') {
            EXPECT_EQ(Opened(stored, ProtectForm::Hex), "secret");
            EXPECT_EQ(Mode(m_keyDir), 0700u) << "the folder is closed again";
            continue;
        }
        const unsigned modeBefore = Mode(KeyFile());
        // Protect must fail here and not make a replacement key, under which the values already
        // stored would no longer open.
        EXPECT_FALSE(Protect("more", ProtectForm::Hex).has_value());
        EXPECT_EQ(Unprotect(stored, ProtectForm::Hex, plain), UnprotectResult::NoKey);
        EXPECT_TRUE(plain.empty());
        EXPECT_EQ(Mode(KeyFile()), modeBefore) << "a refused key file is left as it is";
        EXPECT_TRUE(log.Holds(c.logged));
        // The log gives the reason for the refusal but must not contain the protected text.
        EXPECT_EQ(log.Text().find("secret"), std::string::npos);
    }
}

// Runs the test program as a child that protects or opens one value (see ProtectChildMain).
pid_t SpawnChild(const std::vector<std::string>& args, int barrier = -1, int ready = -1) {
    // The link is resolved to the path of the running program, so the child is this same binary
    // whatever the current folder is.
    std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe").string(),
                                     "--protect-child"};
    argv.insert(argv.end(), args.begin(), args.end());
    // These point into the strings of argv, so they are gathered only once argv is complete;
    // growing it later could move the strings. posix_spawn needs the null at the end.
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on 3 and 4 stay open in the child, while the pipe ends made with O_CLOEXEC close
    // there. A child that kept the barrier's write end would prevent the barrier from ever ending.
    if (barrier >= 0) posix_spawn_file_actions_adddup2(&actions, barrier, 3);
    if (ready >= 0) posix_spawn_file_actions_adddup2(&actions, ready, 4);
    pid_t pid = -1;
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The pid is checked first because waitpid with -1 would wait for any child. A child killed by a
// signal counts as failed, since only a normal exit has an exit code.
bool EndedWell(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(ProtectTest, ProcessesMakingTheKeyAtOnceShareOne) {
    constexpr int kChildren = 6;
    // Each round has a new folder without a key, so the children race to make it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        UseKeyDir(m_root / ("race" + std::to_string(round)));
        // Children report on ready and wait on barrier. The parent closes its own write end of
        // ready after spawning; otherwise its read would not end when a child died without
        // reporting.
        int barrier[2], ready[2];
        ASSERT_EQ(::pipe2(barrier, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kChildren; ++i) {
            const fs::path out = m_root / ("value" + std::to_string(i));
            children.push_back(SpawnChild({"protect", "text of child " + std::to_string(i), out},
                                          barrier[0], ready[1]));
        }
        ::close(barrier[0]);
        ::close(ready[1]);
        // Each child says it waits; a child that died ends the wait early.
        int waiting = 0;
        char byte = 0;
        while (waiting < kChildren && ::read(ready[0], &byte, 1) == 1) ++waiting;
        ::close(ready[0]);
        EXPECT_EQ(waiting, kChildren);
        ::close(barrier[1]);  // every child starts now
        for (pid_t child : children) EXPECT_TRUE(EndedWell(child));

        EXPECT_EQ(std::distance(fs::directory_iterator(m_keyDir), fs::directory_iterator()), 1);
        EXPECT_EQ(Mode(KeyFile()), 0600u);
        // This process opens all six values with the one key in the folder, so no child used a key
        // that was then replaced.
        for (int i = 0; i < kChildren; ++i) {
            const std::string value = ReadFile(m_root / ("value" + std::to_string(i)));
            EXPECT_EQ(Opened(value, ProtectForm::Hex), "text of child " + std::to_string(i));
        }
        // Another process opens every child's value.
        std::vector<std::string> openArgs = {"open"};
        for (int i = 0; i < kChildren; ++i) {
            openArgs.push_back(m_root / ("value" + std::to_string(i)));
            openArgs.push_back(m_root / ("plain" + std::to_string(i)));
        }
        // Without pipes the arguments default to -1, and no descriptors are copied into the child.
        EXPECT_TRUE(EndedWell(SpawnChild(openArgs)));
        for (int i = 0; i < kChildren; ++i) {
            EXPECT_EQ(ReadFile(m_root / ("plain" + std::to_string(i))),
                      "text of child " + std::to_string(i));
        }
    }
}

}  // namespace

// A child of the test above: "protect <text> <out>" says it is ready (a byte on fd 4), waits for
// its barrier (fd 3) to close, then writes the protected text; "open <in> <out> ..." writes the
// opened value of each file.
int ProtectChildMain(int argc, char** argv) {
    // argv[0] is the mode word here, not the program name. The result is the exit code: 0 for
    // success, 1 for a failed step and 2 for arguments that fit no mode.
    if (argc < 1) return 2;
    const std::string mode = argv[0];
    if (mode == "protect" && argc == 3) {
        char byte = 1;
        if (::write(4, &byte, 1) != 1) return 1;
        ::close(4);
        // Nobody writes to the barrier, so read blocks until the last write end closes and then
        // returns 0. An error ends the wait as well.
        while (::read(3, &byte, 1) > 0) {
        }
        const std::optional<std::string> stored = Protect(argv[1], ProtectForm::Hex);
        if (!stored) return 1;
        WriteFile(argv[2], *stored);
        return 0;
    }
    // The mode word plus pairs of files makes an odd count: six values give 1 + 12 = 13.
    if (mode == "open" && argc % 2 == 1) {
        for (int i = 1; i < argc; i += 2) {
            std::string plain;
            if (Unprotect(ReadFile(argv[i]), ProtectForm::Hex, plain) != UnprotectResult::Opened) {
                return 1;
            }
            WriteFile(argv[i + 1], plain);
        }
        return 0;
    }
    return 2;
}
