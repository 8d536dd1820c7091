// The real Refreshkit, as the lobby runs it, killed at points of an update and fed by a download
// server that misbehaves. Whatever happens, the disk holds the old version intact or the new one
// whole, versions.dat names what is installed, no half-written file stays, and nothing is
// written beside the program folder; after a kill the next run finishes the update.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/HttpHost.h"
#include "testing/StepGatePeer.h"
#include "testing/UpdateModule.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/Installer.h"
#include "updater/ui/tests/UpdaterFixture.h"
#include "util/ReplacingFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::CHttpHost;
using Testing::ListedFile;
using UpdaterTest::BuildProgram;
using UpdaterTest::Child;
using UpdaterTest::StandinLobby;
using UpdaterTest::UpdaterHome;
using UpdaterTest::WaitUntil;
using Fields = std::vector<std::string>;

// Kills the updater at one of its steps on disk (platform/StepGate.h): a file written to or
// renamed into place, or a folder removed. The updater waits at each step for an answer, so the
// kill lands exactly after that step and before anything the updater does next; the steps
// before the armed one are answered and the updater goes on.
class KillAt {
  public:
    KillAt(std::string what, const std::string& path)
        : m_what(std::move(what)), m_path(Testing::StepGatePeer::Normal(path)) {}

    bool IsOpen() const { return m_gate.IsOpen(); }
    // The environment of the updater to be held: its end of the socket, which it inherits.
    void OpenGate(QProcessEnvironment& env) const {
        const auto [name, value] = m_gate.Environment();
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    // Once the updater started (with OpenGate's environment): answers its steps.
    void Watch(pid_t pid) {
        m_gate.Hear([this, pid](const std::string& what, const std::string& path) {
            if (m_armed && what == m_what && path == m_path) {
                // Told before the kill: the test thread may see the end before this thread
                // runs again.
                m_fired = true;
                ::kill(pid, SIGKILL);
                return false;
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_passed.push_back(what + " " + path);
            return true;
        });
    }
    // From now on the step kills the updater (the earlier ones are passed).
    void Arm() { m_armed = true; }
    bool Fired() const { return m_fired; }
    // Every step the updater passed, as "<what> <path>".
    std::vector<std::string> Passed() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_passed;
    }

  private:
    std::string m_what;
    std::string m_path;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_fired{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_passed;
    Testing::StepGatePeer m_gate;  // last: its thread ends before the members it uses
};

// The largest file the updater may write: far above every file of the test's modules, far
// below what an unbounded transfer or unpacking writes.
constexpr rlim_t kFileLimit = 32 << 20;

// The updater as the lobby starts it, in the program folder, unable to write a bigger file.
std::function<void(QProcess&)> AsTheLobbyStartsIt(const UpdaterHome& home) {
    const QString folder = QString::fromStdString(home.Path());
    return [folder](QProcess& process) {
        process.setWorkingDirectory(folder);
        process.setChildProcessModifier([] {
            const rlimit limit{kFileLimit, kFileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    };
}

// A version of a module: its files with their contents (and the new version's modes).
struct Version {
    std::vector<ListedFile> files;
};

// Big enough that the installer takes a while to write it, so that a kill lands inside.
constexpr size_t kBig = 3 << 20;

// Letters in no order: a file that its archive does not make small.
std::string Big(char seed, size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = static_cast<unsigned char>(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (x >> 24) % 7);
    }
    return bytes;
}

// Where a module lies on the server: its folder, its list, its big file's archive (paths as
// the host serves them).
struct Served {
    explicit Served(const std::string& moduleKey)
        : key(moduleKey),
          folder("/Update/" + key),
          list(folder + "/" + key + ".xml.zip"),
          big(folder + "/big.dat.zip") {}
    std::string key, folder, list, big;
};

class KillAndHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_FALSE(m_served.path().empty());
        ASSERT_TRUE(m_host.Start());
    }
    void TearDown() override {
        m_updater.reset();
        m_lobby.reset();
        m_host.Stop();
    }

    // ---- what is installed and what is served ----

    // The old files installed below folder (program-folder relative, '/' separated).
    void InstallOld(const std::string& folder, const Version& old) {
        for (const ListedFile& f : old.files) {
            const std::string path = m_home / (folder + Native(f.folder) + f.name);
            ASSERT_TRUE(UiTest::WriteText(path, f.content));
            if (f.mode != 0) {
                ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
            }
        }
    }
    // Afresh for a case: the folders go, the old version is installed below folder and the new
    // one served under key. The new list document.
    std::string Prepare(const std::vector<std::string>& clear, const std::string& folder,
                        const Version& old, const std::string& key, Version& next) {
        for (const std::string& path : clear) fs::remove_all(m_home / path);
        fs::remove_all(m_served.path() + "/Update");
        fs::create_directories(m_home / "Update");
        fs::create_directories(m_home / "config");
        m_host.ClearBehaviours();
        InstallOld(folder, old);
        return Serve(key, next);
    }
    // A module's list again, as a hostile server writes it (its files' archives as they lie).
    void RewriteList(const Served& at, const std::vector<ListedFile>& files,
                     const std::string& extra = {}) {
        const std::string archive = m_served.path() + at.list;
        fs::remove(archive);
        EXPECT_FALSE(
            Testing::ZipBytes(archive, {{at.key + ".xml", Testing::ListXml(files, extra, "2.0.0")}})
                .empty());
    }
    // The new version on the server; its list document.
    std::string Serve(const std::string& key, Version& next) {
        const std::string xml =
            Testing::WriteModule(m_served / ("Update/" + key), key, next.files, {}, true, "2.0.0");
        EXPECT_FALSE(xml.empty());
        return xml;
    }
    static std::string Native(std::string folder) {
        for (char& c : folder) {
            if (c == '\\') c = '/';
        }
        return folder;
    }
    std::string Read(const std::string& relative) const {
        return testdir::ReadFile(m_home / relative);
    }
    std::string Ini(const std::string& file, const std::string& section, const std::string& key) {
        CIniFile ini(m_home / file);
        return ini.Load() ? ini.GetValue(section, key, "(none)") : "(no file)";
    }

    // Every file old or new, none half; true when all are new.
    bool EachOldOrNew(const std::string& folder, const Version& old, const Version& next) {
        bool allNew = true;
        for (size_t i = 0; i < next.files.size(); ++i) {
            const ListedFile& f = next.files[i];
            const std::string path = folder + Native(f.folder) + f.name;
            const std::string now = Read(path);
            const auto before = std::find_if(old.files.begin(), old.files.end(),
                                             [&](const ListedFile& o) { return o.name == f.name; });
            const bool isOld =
                before != old.files.end() ? now == before->content : !fs::exists(m_home / path);
            EXPECT_TRUE(now == f.content || isOld) << path << ": " << now.size() << " bytes";
            allNew = allNew && now == f.content;
        }
        return allNew;
    }
    // The hidden files a replacement leaves when it never ends, anywhere in the program folder:
    // any writer's, and the files the installer staged.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(m_home.Path(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink()) {
                it.disable_recursion_pending();  // the build's skin
                continue;
            }
            const std::string name = it->path().filename().string();
            if (CReplacingFile::IsTempName(name) ||
                CReplacingFile::IsTempName(name, Installer::kStagingMark)) {
                found.push_back(it->path().string());
            }
        }
        return found;
    }
    void ExpectNothingOutside() const { EXPECT_EQ(m_home.Beside(), std::vector<std::string>{}); }
    void ExpectNoLeftovers() const { EXPECT_EQ(Leftovers(), std::vector<std::string>{}); }

    // ---- the programs ----

    void StartLobby() {
        m_lobby = std::make_unique<StandinLobby>(m_home);
        ASSERT_TRUE(m_lobby->Started());
        ASSERT_TRUE(m_lobby->Ready());
    }
    // The updater (or the copy, "Moltwing", with its arguments), linked to the lobby; held at
    // its steps by kill when there is one.
    void StartUpdater(const std::string& name, const QStringList& args = {},
                      KillAt* kill = nullptr) {
        std::string program = BuildProgram("Refreshkit");
        if (name == "Moltwing") {
            // Made afresh each time, as the lobby makes it, over what a killed copy left.
            fs::remove(m_home / "Moltwing");
            ASSERT_TRUE(m_home.CopyUpdater("Moltwing"));
            program = m_home / "Moltwing";
        }
        QProcessEnvironment env = m_home.Environment();
        if (kill != nullptr) kill->OpenGate(env);
        m_updater = std::make_unique<Child>(program, args, env, AsTheLobbyStartsIt(m_home));
        ASSERT_TRUE(m_updater->Started());
        if (kill != nullptr) kill->Watch(m_updater->Pid());
        const Fields connected = m_lobby->Next("connected");
        ASSERT_EQ(connected.size(), 2u);
        m_lobby->Send({"server", m_host.Url(""), "1", "0"});
        m_lobby->Send({"lowercase", "1"});
    }
    void RequestModule(const std::string& key) {
        m_lobby->Send({"module", key, "游戏", "games\\" + key + "\\", "Update/" + key + "/",
                       "Update\\" + key + "\\"});
    }
    // The lobby ends: the updater sees its end of the pipe go.
    void EndLobby() {
        m_lobby->Send({"exit"});
        EXPECT_EQ(m_lobby->WaitExit(), 0);
    }
    // A module run to its answer; the updater is asked to quit.
    Fields UpdateModule(const std::string& key) {
        StartLobby();
        StartUpdater("Refreshkit");
        RequestModule(key);
        const Fields result = m_lobby->Next("module-result");
        m_lobby->Send({"quit"});
        EXPECT_EQ(m_updater->WaitExit(), 0);
        EndLobby();
        return result;
    }

    UpdaterHome m_home;
    testdir::TempDir m_served;
    CHttpHost m_host{m_served.path()};
    std::unique_ptr<StandinLobby> m_lobby;
    std::unique_ptr<Child> m_updater;
};

// ---- a module, killed ----

// A module whose big file has bigSize bytes in the new version, a few less in the old one; the
// new version adds a program.
Version OldModule(size_t bigSize) {
    return {{{"", "big.dat", Big('o', bigSize - 1000)},
             {"", "g.so", "old module"},
             {"room\\", "config.ini", "[old]"}}};
}
Version NewModule(size_t bigSize) {
    Version next{{{"", "big.dat", Big('n', bigSize)},
                  {"", "g.so", "new module"},
                  {"room\\", "config.ini", "[room]\r\nname=新\r\n"},
                  {"bin\\", "helper", "#!/bin/sh\nexit 0\n"}}};
    next.files[3].mode = 0755;
    return next;
}

TEST_F(KillAndHostile, AModuleUpdateKilledAnywhereIsFinishedByTheNextRun) {
    struct Case {
        const char* what;
        const char* stalled;  // a path the host stalls on, killed once asked for it
        const char* step;     // else the step killed after, and the path it is done to
        const char* path;
        bool leavesHalf;  // the kill leaves a half-written file behind
        bool allNew;      // every file is new after the kill
    } const cases[] = {
        {"while the list comes", "/Update/G/G.xml.zip", nullptr, "", false, false},
        {"while an archive comes", "/Update/G/big.dat.zip", nullptr, "", false, false},
        {"while a file is written", nullptr, "write", "games/G/big.dat", true, false},
        {"right after a file was replaced", nullptr, "rename", "games/G/big.dat", false, false},
        {"as version.check is written", nullptr, "rename", "games/G/version.check", false, true},
        {"as the temporary folder goes", nullptr, "remove", "Update/G", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Version old = OldModule(kBig);
        Version next = NewModule(kBig);
        const std::string xml = Prepare({"games", "Update"}, "games/G/", old, "G", next);
        if (c.stalled != nullptr) m_host.SetBehaviour(c.stalled, {.stallAfter = 100});

        StartLobby();
        std::unique_ptr<KillAt> kill;
        if (c.step != nullptr) {
            kill = std::make_unique<KillAt>(c.step, m_home / c.path);
            ASSERT_TRUE(kill->IsOpen());
            kill->Arm();
        }
        StartUpdater("Refreshkit", {}, kill.get());
        const size_t asked = m_host.RequestCount();
        RequestModule("G");
        if (c.stalled != nullptr) {
            ASSERT_TRUE(WaitUntil([&] {
                const auto requests = m_host.Requests();
                for (size_t i = asked; i < requests.size(); ++i) {
                    if (requests[i].path == c.stalled) return true;
                }
                return false;
            }));
            ::kill(m_updater->Pid(), SIGKILL);
        }
        EXPECT_EQ(m_updater->WaitExit(), -1);  // killed
        if (kill) {
            EXPECT_TRUE(kill->Fired()) << testing::PrintToString(kill->Passed());
        }
        EndLobby();
        EXPECT_EQ(EachOldOrNew("games/G/", old, next), c.allNew);
        if (c.leavesHalf) {
            EXPECT_FALSE(Leftovers().empty());
        }
        ExpectNothingOutside();

        // The next run, as the lobby asks again.
        m_host.ClearBehaviours();
        EXPECT_EQ(UpdateModule("G"), (Fields{"module-result", "G", "游戏", "0", "完成更新"}));
        EXPECT_TRUE(EachOldOrNew("games/G/", old, next));
        struct stat st {};
        EXPECT_EQ(::stat((m_home / "games/G/bin/helper").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        EXPECT_EQ(Read("games/G/version.check"), Testing::LowerMd5(xml));
        EXPECT_FALSE(fs::exists(m_home / "Update/G"));
        ExpectNoLeftovers();
        ExpectNothingOutside();
    }
}

// ---- the lobby's own upgrade, killed ----

// What a lobby upgrade writes, removed before each case.
const std::vector<std::string> kLobbyFolders = {"Update", "config", "resource", "tools",
                                                "started.txt"};

// The lobby's package: the lobby program, a big file and data; the new one adds a program.
Version OldLobby(const UpdaterHome& home) {
    Version old{{{"", "Lobby", "#!/bin/sh\necho old > '" + home / "started.txt" + "'\n"},
                 {"", "big.dat", Big('p', kBig - 1000)},
                 {"resource\\", "lobby.dat", "old lobby data"}}};
    old.files[0].mode = 0755;
    return old;
}
Version NewLobby(const UpdaterHome& home) {
    Version next{{{"", "Lobby", "#!/bin/sh\necho new > '" + home / "started.txt" + "'\n"},
                  {"", "big.dat", Big('q', kBig)},
                  {"resource\\", "lobby.dat", std::string(5000, 'L')},
                  {"tools\\", "helper", "#!/bin/sh\nexit 0\n"}}};
    next.files[0].mode = 0755;
    next.files[3].mode = 0755;
    return next;
}

// What the next start of the lobby finds on disk, and so does.
enum class Found {
    kOfferedAgain,  // the version is not recorded and no package waits: the upgrade is offered
    kPackageWaits,  // the copy is started with "-install" at once
    kDone,          // all done but for starting the lobby
};

TEST_F(KillAndHostile, ALobbyUpgradeKilledAnywhereIsFinishedByTheNextRun) {
    struct Case {
        const char* what;
        const char* stalled;  // the download run stalls here and is killed
        const char* step;     // else the install run is killed after this step on this path
        const char* path;
        Found found;
    } const cases[] = {
        {"while the package comes", "/Update/Lobby/big.dat.zip", nullptr, "", Found::kOfferedAgain},
        {"while a file is written", nullptr, "write", "big.dat", Found::kPackageWaits},
        {"right after a file was replaced", nullptr, "rename", "big.dat", Found::kPackageWaits},
        // The next run finds every file new: nothing to install, the archives still to remove.
        {"as the last file was replaced", nullptr, "rename", "tools/helper", Found::kPackageWaits},
        {"as versions.dat is recorded", nullptr, "rename", "config/versions.dat",
         Found::kPackageWaits},
        {"as the downloaded package goes", nullptr, "remove", "Update/Lobby", Found::kPackageWaits},
        {"as the package stops waiting", nullptr, "rename", "Update/Config.ini", Found::kDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Version old = OldLobby(m_home);
        Version next = NewLobby(m_home);
        const std::string xml = Prepare(kLobbyFolders, "", old, "Lobby", next);
        const std::string lobby = m_home / "Lobby";
        if (c.stalled != nullptr) m_host.SetBehaviour(c.stalled, {.stallAfter = 100});

        // The download run: the copy fetches the package while the lobby runs.
        StartLobby();
        std::unique_ptr<KillAt> kill;
        if (c.step != nullptr) {
            kill = std::make_unique<KillAt>(c.step, m_home / c.path);
            ASSERT_TRUE(kill->IsOpen());
        }
        StartUpdater("Moltwing", {}, kill.get());
        m_lobby->Send({"lobby", "1", lobby});
        if (c.stalled != nullptr) {
            ASSERT_TRUE(m_host.WaitForRequests(2, 30s));
            ASSERT_TRUE(WaitUntil([&] {
                for (const auto& r : m_host.Requests()) {
                    if (r.path == c.stalled) return true;
                }
                return false;
            }));
            ::kill(m_updater->Pid(), SIGKILL);
            EXPECT_EQ(m_updater->WaitExit(), -1);
            EndLobby();
        } else {
            ASSERT_EQ(m_lobby->Next("lobby-result"), (Fields{"lobby-result", "0", "完成更新"}));
            // The install request; then the lobby ends and the copy installs, killed on the way
            // (the download run's steps are passed).
            kill->Arm();
            m_lobby->Send({"lobby", "2", lobby});
            EndLobby();
            EXPECT_EQ(m_updater->WaitExit(), -1);
            EXPECT_TRUE(kill->Fired()) << testing::PrintToString(kill->Passed());
        }
        // Old or new; and versions.dat names the new version only once all of it is there.
        const bool allNew = EachOldOrNew("", old, next);
        const bool recorded =
            Ini("config/versions.dat", "CHECKSUM", "lobby") == Testing::LowerMd5(xml);
        if (recorded) {
            EXPECT_TRUE(allNew);
        }
        ExpectNothingOutside();

        // What the lobby does next, as the disk tells it.
        const Found found = Ini("Update/Config.ini", "VERSION", "Update") == "1"
                                ? Found::kPackageWaits
                                : (recorded ? Found::kDone : Found::kOfferedAgain);
        EXPECT_EQ(found, c.found);
        if (found == Found::kPackageWaits) {
            StartLobby();
            StartUpdater("Moltwing", {"-install"});
            m_lobby->Send({"lobby", "2", lobby});
            EndLobby();
            EXPECT_EQ(m_updater->WaitExit(), 0);
        } else if (found == Found::kOfferedAgain) {
            m_host.ClearBehaviours();
            StartLobby();
            StartUpdater("Moltwing");
            m_lobby->Send({"lobby", "1", lobby});
            ASSERT_EQ(m_lobby->Next("lobby-result"), (Fields{"lobby-result", "0", "完成更新"}));
            m_lobby->Send({"lobby", "2", lobby});
            EndLobby();
            EXPECT_EQ(m_updater->WaitExit(), 0);
        }
        EXPECT_TRUE(EachOldOrNew("", old, next));
        struct stat st {};
        EXPECT_EQ(::stat((m_home / "tools/helper").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        EXPECT_EQ(Ini("config/versions.dat", "CHECKSUM", "lobby"), Testing::LowerMd5(xml));
        EXPECT_EQ(Ini("config/versions.dat", "VERSIONS", "lobby"), "2.0.0");
        EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "0");
        EXPECT_EQ(Ini("Update/Config.ini", "INSTALHELPER", "Tips"), "1");
        EXPECT_FALSE(fs::exists(m_home / "Update/Lobby"));
        if (found != Found::kDone) {
            // The installation's own lobby, the new one, runs again; the copy is gone.
            EXPECT_TRUE(WaitUntil([&] { return Read("started.txt") == "new\n"; }));
            EXPECT_FALSE(fs::exists(m_home / "Moltwing"));
        }
        fs::remove(m_home / "Moltwing");  // what a killed copy leaves, made afresh each time
        ExpectNoLeftovers();
        ExpectNothingOutside();
    }
}

// The state a kill leaves between the last steps of a lobby install, made by hand: the package
// gone from the temporary folder, the files and version.check new, the package still waiting
// under its list's digest; and a package that vanished from the temporary folder before it was
// installed, beside an older install whose version.check and versions.dat agree.
TEST_F(KillAndHostile, TheNextInstallRunFindsAnInstallThatWasDone) {
    const struct {
        const char* what;
        bool installed;         // the files and version.check are the waiting package's
        bool versionsRecorded;  // versions.dat names the new version
        const char* tips;       // [INSTALHELPER] Tips after the run
    } cases[] = {
        {"versions.dat recorded: done", true, true, "1"},
        // Nothing tells this from a package that went missing: not taken for done.
        {"versions.dat still old: not taken for done", true, false, "(none)"},
        {"the package vanished before its install: not taken for done", false, false, "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Version next = NewLobby(m_home);
        const Version old = OldLobby(m_home);
        const std::string xml = Prepare(kLobbyFolders, "", c.installed ? next : old, "Lobby", next);
        const std::string digest = Testing::LowerMd5(xml);
        const std::string before = "0123456789abcdef0123456789abcdef";
        ASSERT_TRUE(UiTest::WriteText(m_home / "version.check", c.installed ? digest : before));
        ASSERT_TRUE(UiTest::WriteText(
            m_home / "config/versions.dat",
            "[CHECKSUM]\r\nlobby=" + (c.versionsRecorded ? digest : before) +
                "\r\nchess=c1\r\n[VERSIONS]\r\nlobby=" + (c.versionsRecorded ? "2.0.0" : "1.0.0") +
                "\r\n"));
        ASSERT_TRUE(UiTest::WriteText(m_home / "Update/Config.ini",
                                      "[VERSION]\r\nUpdate=1\r\nDigest=" + digest + "\r\n"));

        StartLobby();
        StartUpdater("Moltwing", {"-install"});
        m_lobby->Send({"lobby", "2", m_home / "Lobby"});
        EndLobby();
        EXPECT_EQ(m_updater->WaitExit(), 0);
        EXPECT_EQ(Ini("Update/Config.ini", "VERSION", "Update"), "0");
        EXPECT_EQ(Ini("Update/Config.ini", "INSTALHELPER", "Tips"), c.tips);
        EXPECT_EQ(Ini("config/versions.dat", "CHECKSUM", "lobby"),
                  c.versionsRecorded ? digest : before);
        EXPECT_EQ(Ini("config/versions.dat", "CHECKSUM", "chess"), "c1");
        // The lobby runs again either way, and the copy is gone.
        const std::string started = c.installed ? "new\n" : "old\n";
        EXPECT_TRUE(WaitUntil([&] { return Read("started.txt") == started; }));
        EXPECT_FALSE(fs::exists(m_home / "Moltwing"));
        ExpectNoLeftovers();
        ExpectNothingOutside();
    }
}

// ---- a download server that misbehaves ----

// Each case is a module of its own ("H0", "H1", ...) on the same server, asked of one updater
// in turn, as a lobby asks for its games.
TEST_F(KillAndHostile, AHostileServerNeverCostsTheInstalledModule) {
    struct Case {
        const char* what;
        std::function<void(const Served&, std::vector<ListedFile>&)> serve;
        const char* text;  // the start of the failure's text
    };
    const Case cases[] = {
        {"no list (404)",
         [&](const Served& at, auto&) { m_host.SetBehaviour(at.list, {.status = 404}); },
         "更新服务器连接出错!"},
        {"no archive (404)",
         [&](const Served& at, auto&) { m_host.SetBehaviour(at.big, {.status = 404}); },
         "更新服务器连接出错!"},
        {"a truncated archive",
         [&](const Served& at, auto& files) {
             m_host.SetBehaviour(at.big, {.resetAfter = files[0].zipSize / 2});
         },
         "更新服务器连接出错!"},
        {"an archive larger than announced",
         [&](const Served& at, auto& files) {
             m_host.SetBehaviour(at.big, {.announce = files[0].zipSize - 100});
         },
         "更新服务器连接出错!"},
        {"an archive that never ends",
         [&](const Served& at, auto&) { m_host.SetBehaviour(at.big, {.endless = true}); },
         "更新服务器连接出错!"},
        {"a list that never ends",
         [&](const Served& at, auto&) { m_host.SetBehaviour(at.list, {.endless = true}); },
         "无法加载列表文件!"},
        {"a list that unpacks beyond any list",
         [&](const Served& at, auto& files) {
             RewriteList(at, files, "<!--" + std::string(5 << 20, ' ') + "-->");
         },
         "无法加载列表文件!"},
        {"a list that is no archive",
         [&](const Served& at, auto&) {
             EXPECT_TRUE(m_host.PutFile(at.list, "<html>moved</html>"));
         },
         "无法加载列表文件!"},
        {"a list naming a folder above",
         [&](const Served& at, auto& files) {
             std::vector<ListedFile> escaping = files;
             escaping[1].folder = "..\\..\\";
             RewriteList(at, escaping);
         },
         "无法加载列表文件!"},
        {"an archive bomb",
         [&](const Served& at, auto& files) {
             // The list names the archive as it lies: its size and digest check.
             const std::string bytes =
                 Testing::ZipBytes(m_served.path() + at.big,
                                   {{"big.dat", files[0].content + std::string(64 << 20, 'b')}});
             files[0].zipSize = static_cast<int>(bytes.size());
             files[0].zipMd5 = Testing::LowerMd5(bytes);
             RewriteList(at, files);
         },
         "安装文件出错!"},
        {"an archive whose entry escapes",
         [&](const Served& at, auto& files) {
             const std::string bytes = Testing::ZipBytes(m_served.path() + at.folder + "/g.so.zip",
                                                         {{"../../../escape.txt", "escaped"}});
             files[1].zipSize = static_cast<int>(bytes.size());
             files[1].zipMd5 = Testing::LowerMd5(bytes);
             RewriteList(at, files);
         },
         "安装文件出错!"},
        {"a wrong archive",
         [&](const Served& at, auto&) {
             fs::copy_file(m_served.path() + at.folder + "/g.so.zip", m_served.path() + at.big,
                           fs::copy_options::overwrite_existing);
         },
         "更新服务器连接出错!"},
    };
    // Small: nothing here needs time to write.
    const Version old = OldModule(4000);
    const auto key = [](size_t i) { return "H" + std::to_string(i); };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Version next = NewModule(4000);
        InstallOld("games/" + key(i) + "/", old);
        Serve(key(i), next);
        cases[i].serve(Served(key(i)), next.files);
    }

    StartLobby();
    StartUpdater("Refreshkit");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        RequestModule(key(i));
        // No answer at all (the updater died) fails this case and those after it.
        const Fields result = m_lobby->Next("module-result");
        ASSERT_EQ(result.size(), 5u);
        EXPECT_EQ(result[1], key(i));
        EXPECT_EQ(result[3], "1");
        EXPECT_EQ(result[4].rfind(cases[i].text, 0), 0u) << result[4];
        for (const ListedFile& f : old.files) {
            EXPECT_EQ(Read("games/" + key(i) + "/" + Native(f.folder) + f.name), f.content)
                << f.name;
        }
        EXPECT_FALSE(fs::exists(m_home / ("games/" + key(i) + "/bin/helper")));
        EXPECT_FALSE(fs::exists(m_home / ("games/" + key(i) + "/version.check")));
        ExpectNoLeftovers();
        ExpectNothingOutside();
    }
    m_lobby->Send({"quit"});
    EXPECT_EQ(m_updater->WaitExit(), 0);
    EndLobby();
}

}  // namespace
