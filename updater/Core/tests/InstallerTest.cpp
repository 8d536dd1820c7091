#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/HttpHost.h"
#include "updater/Core/Installer.h"
#include "updater/Core/tests/TaskFixture.h"

// The flushes this program asks of the system while a test records them: which file or folder
// each one flushed (by its inode), each then made for real.
namespace flushes {
std::mutex lock;
std::atomic<bool> recording{false};
// Each flush: the inode "<dev>:<ino>" and where the file or folder was at the time.
std::vector<std::pair<std::string, std::string>> seen;

std::string Inode(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
}  // namespace flushes

extern "C" int fsync(int fd) {
    struct stat st {};
    if (flushes::recording && ::fstat(fd, &st) == 0) {
        char path[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
        std::lock_guard<std::mutex> hold(flushes::lock);
        flushes::seen.emplace_back(flushes::Inode(st),
                                   std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using tasktest::ArchivePath;
using tasktest::ListedFile;
using tasktest::PackageSpec;
using tasktest::TaskTest;
using tasktest::WaitUntil;
using tasktest::WriteModule;
using tasktest::ZipBytes;

class InstallTest : public TaskTest {
  protected:
    // The files installed below "games/g/" in their old form, and the new module waiting in
    // "Update/G/" as a download leaves it.
    std::string Prepare(std::vector<ListedFile>& files, const std::vector<PackageSpec>& packages) {
        std::vector<ListedFile> old = files;
        for (ListedFile& f : old) f.content = "old " + f.name;
        InstallFiles("games/g/", old);
        return WriteModule(Path("Update/G"), "G", files, packages);
    }
    std::string Installed(const ListedFile& f) const {
        std::string path = "games/g/" + f.folder + f.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        return testdir::ReadFile(Path(path));
    }
    // A case of its own: no events, no module downloaded or installed.
    void StartAfresh() {
        m_receiver->events.clear();
        m_receiver->messages.clear();
        fs::remove_all(Path("Update"));
        fs::remove_all(Path("games"));
    }
    // Files whose names start with '.' beside the installed ones: left-over temporary files.
    int HiddenFiles() const {
        int count = 0;
        for (const auto& e : fs::recursive_directory_iterator(Path("games"))) {
            if (e.path().filename().string()[0] == '.') ++count;
        }
        return count;
    }
};

std::vector<ListedFile> ThreeFiles() {
    return {{"", "x.dat", "x content"}, {"sub\\", "y.dat", "y content"}, {"", "z.dat", "zzz"}};
}

TEST_F(InstallTest, NothingToInstallSucceedsAndRemovesTheTemporaryFolder) {
    ASSERT_TRUE(Write("Update/N/left.zip", "left over"));
    ASSERT_TRUE(Write("games/n/keep.dat", "keep"));
    const int id = m_manager->AddTask("N", "N", 0, "Update/N/N.xml.zip", "Update/N/", "games\\n\\",
                                      "Update\\N\\", 3);
    Installer installer(m_manager->GetTask(id));
    EXPECT_EQ(installer.Install(), 1);
    EXPECT_FALSE(fs::exists(Path("Update/N")));
    EXPECT_TRUE(fs::exists(Path("games/n/version.check")));
    EXPECT_EQ(testdir::ReadFile(Path("games/n/keep.dat")), "keep");

    // A temporary folder that is the program folder itself is never removed.
    const int unsafe = m_manager->AddTask("U", "U", 0, "U.xml.zip", "", "games\\n\\", "", 3);
    Installer careful(m_manager->GetTask(unsafe));
    EXPECT_EQ(careful.Install(), 1);
    EXPECT_EQ(testdir::ReadFile(Path("games/n/keep.dat")), "keep");
}

TEST_F(InstallTest, FilesComeFromTheirOwnArchivesOrFromTheirPackage) {
    for (const char separator : {'/', '\\'}) {
        SCOPED_TRACE(std::string("separator ") + separator);
        m_receiver->events.clear();
        m_receiver->messages.clear();
        std::vector<ListedFile> files = ThreeFiles();
        Prepare(files, {{"pack", {0, 1}, separator}});
        StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
        for (const ListedFile& f : files) EXPECT_EQ(Installed(f), f.content) << f.name;
        EXPECT_FALSE(fs::exists(Path("Update/G")));
        EXPECT_EQ(HiddenFiles(), 0);
    }
}

TEST_F(InstallTest, AFileThatIsNotTheListedOneIsNotInstalled) {
    struct Case {
        const char* what;
        bool package;
        // Replaces the archive's content: entry name and bytes.
        std::string entry;
        std::string bytes;
        bool archiveFails;  // the message names the own archive, else the target
    } const cases[] = {
        {"own archive holds another name", false, "other.dat", "x content", true},
        {"own archive's file misses its digest", false, "x.dat", "x c0ntent", true},
        {"own archive's file has another size", false, "x.dat", "x content!", true},
        {"package's file misses its digest", true, "x.dat", "x c0ntent", false},
        {"package lacks the file", true, "w.dat", "x content", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_receiver->events.clear();
        m_receiver->messages.clear();
        fs::remove_all(Path("Update"));
        std::vector<ListedFile> files = ThreeFiles();
        std::vector<PackageSpec> packages;
        if (c.package) packages.push_back({"pack", {0, 1}, '/'});
        Prepare(files, packages);
        const std::string archive =
            Path(c.package ? "Update/G/pack.zip" : "Update/G/" + ArchivePath(files[0]));
        fs::remove(archive);
        ZipBytes(archive, {{c.entry, c.bytes}});

        StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        const std::string named = c.archiveFails ? archive : Path("games/g/x.dat");
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_ERROR);
        EXPECT_EQ(m_receiver->events.back().text, "安装文件出错!(" + named + ")");
        // The old file stays, nothing half-written is left, and the archives wait.
        EXPECT_EQ(Installed(files[0]), "old x.dat");
        EXPECT_EQ(HiddenFiles(), 0);
        EXPECT_TRUE(fs::exists(archive));
    }
}

// The last file of the module cannot take its place: the files before it stay old too.
TEST_F(InstallTest, AFileThatCannotTakeItsPlaceLeavesTheWholeModuleOld) {
    const struct {
        const char* what;
        const char* folder;  // made where the last file, z.dat, goes
        const char* file;    // or a file where its folder goes
        bool package;
    } cases[] = {
        {"a folder stands where the file goes", "games/g/z.dat", nullptr, false},
        {"the same from a package", "games/g/z.dat", nullptr, true},
        {"a full folder stands where the file goes", "games/g/z.dat/inside", nullptr, false},
        {"a file stands where its folder goes", nullptr, "games/g/w", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        std::vector<ListedFile> files = {{"", "x.dat", "x content"},
                                         {"sub\\", "y.dat", "y content"},
                                         {c.file != nullptr ? "w\\" : "", "z.dat", "zzz"}};
        std::vector<PackageSpec> packages;
        if (c.package) packages.push_back({"pack", {0, 1, 2}, '/'});
        Prepare(files, packages);
        if (c.file != nullptr) {
            fs::remove_all(Path(c.file));
            ASSERT_TRUE(Write(c.file, "a file"));
        } else {
            fs::remove(Path("games/g/z.dat"));
            fs::create_directories(Path(c.folder));
        }

        StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_ERROR);
        EXPECT_EQ(Installed(files[0]), "old x.dat");
        EXPECT_EQ(Installed(files[1]), "old y.dat");
        EXPECT_FALSE(fs::exists(Path("games/g/version.check")));
        // The files unpacked beside theirs are gone before the failure is told.
        EXPECT_EQ(HiddenFiles(), 0);
    }
}

TEST_F(InstallTest, AnArchiveThatAppearsWhileRetryingIsInstalled) {
    std::vector<ListedFile> files = {{"", "late.dat", "late content"}};
    Prepare(files, {});
    const std::string archive = Path("Update/G/late.dat.zip");
    fs::rename(archive, Path("late.zip"));
    const int id = m_manager->AddTask("G", "G", 0, "Update/G/G.xml.zip", "Update/G/", "games\\g\\",
                                      "Update\\G\\", kTaskInstall);
    UpdateTask* task = m_manager->GetTask(id);
    task->GetInstaller()->SetRetryPause(std::chrono::milliseconds(20));
    ASSERT_EQ(task->Start(), 1);
    // Back once an attempt has missed it, within the twenty attempts.
    ASSERT_TRUE(WaitUntil([&] { return task->GetInstaller()->UnreadableArchives() > 0; }));
    fs::rename(Path("late.zip"), archive);
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    EXPECT_EQ(Installed(files[0]), "late content");
    EXPECT_FALSE(fs::exists(archive));
}

// An install killed at any point leaves every file either old or new, never partial.
TEST_F(InstallTest, AKilledInstallLeavesEachFileOldOrNew) {
    constexpr size_t kFiles = 40;
    std::vector<ListedFile> files;
    for (size_t i = 0; i < kFiles; ++i) {
        std::string content(256 * 1024, static_cast<char>('a' + i % 26));
        content += std::to_string(i);
        files.push_back({i % 2 ? "d\\" : "", "f" + std::to_string(i) + ".dat", content});
    }
    for (const size_t killAfter : {size_t{0}, size_t{12}, size_t{31}}) {
        SCOPED_TRACE(killAfter);
        fs::remove_all(Path("Update"));
        std::vector<ListedFile> module = files;
        Prepare(module, {});
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The installing process: no window, the task's steps on its one thread.
            auto task = std::make_shared<UpdateTask>(nullptr, 1);
            task->Init("G", "G", 0, "Update/G/G.xml.zip", "Update/G/", "games\\g\\", "Update\\G\\",
                       kTaskInstall);
            ::_exit(task->Run() == 1 ? 0 : 1);
        }
        // Killed as soon as the file of that position is new.
        const bool reached =
            WaitUntil([&] { return Installed(module[killAfter]) == module[killAfter].content; });
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(reached);
        size_t newFiles = 0;
        for (const ListedFile& f : module) {
            const std::string now = Installed(f);
            EXPECT_TRUE(now == f.content || now == "old " + f.name) << f.name << " " << now.size();
            newFiles += now == f.content ? 1 : 0;
        }
        EXPECT_GT(newFiles, killAfter);
    }
}

// Every installed file lands whole or not at all with one flush of it before its rename and one
// of each folder it lands in after the renames, however many files land there.
TEST_F(InstallTest, AnInstallFlushesEachFileOnceAndEachFolderItFillsOnce) {
    std::vector<ListedFile> files;
    for (int i = 0; i < 9; ++i) {
        files.push_back({i % 3 == 0 ? "" : (i % 3 == 1 ? "sub\\" : "sub\\deep\\"),
                         "f" + std::to_string(i) + ".dat", "new " + std::to_string(i)});
    }
    Prepare(files, {});
    {
        std::lock_guard<std::mutex> hold(flushes::lock);
        flushes::seen.clear();
    }
    flushes::recording = true;
    StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
    const bool ended = m_receiver->WaitForTerminal();
    flushes::recording = false;
    ASSERT_TRUE(ended);
    ASSERT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    const auto inode = [&](const std::string& relative) {
        struct stat st {};
        EXPECT_EQ(::stat(Path(relative).c_str(), &st), 0) << relative;
        return flushes::Inode(st);
    };
    // By name: what each flush was for.
    std::map<std::string, std::string> names;
    for (const ListedFile& f : files) {
        EXPECT_EQ(Installed(f), f.content);
        std::string path = "games/g/" + f.folder + f.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        names[inode(path)] = path;
    }
    for (const char* folder : {"games/g", "games/g/sub", "games/g/sub/deep"}) {
        names[inode(folder)] = folder;
    }
    names[inode("games/g/version.check")] = "games/g/version.check";
    // Every flush of something in the module's folder, by name; the task's list, which lies in
    // the temporary folder that goes, is no part of it.
    const std::string module = fs::path(Path("games")).lexically_normal().string() + "/";
    std::map<std::string, int> seen;
    {
        std::lock_guard<std::mutex> hold(flushes::lock);
        for (const auto& [id, path] : flushes::seen) {
            if (names.count(id) != 0) {
                ++seen[names[id]];
            } else if (path.rfind(module, 0) == 0) {
                ++seen["unknown " + path];
            }
        }
    }
    std::map<std::string, int> expected;
    for (const ListedFile& f : files) {
        std::string path = "games/g/" + f.folder + f.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        expected[path] = 1;
    }
    expected["games/g/sub"] = 1;
    expected["games/g/sub/deep"] = 1;
    // The module's folder once for its files, once more for version.check written after them.
    expected["games/g"] = 2;
    expected["games/g/version.check"] = 1;
    EXPECT_EQ(seen, expected);
}

// The permission bits of a file below the program folder.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(InstallTest, AFileTheUpdateAddsTakesItsModeFromTheArchiveAndAnInstalledOneKeepsItsOwn) {
    const struct {
        const char* what;
        bool package;
        bool installed;     // the file is there before the update, with mode 0600
        bool fromUnix;      // the archive carries the Unix mode
        unsigned archived;  // the mode the archive gives the file
        unsigned expected;
    } cases[] = {
        {"a new program from its own archive", false, false, true, 0755, 0755},
        {"a new program from a package", true, false, true, 0750, 0755},
        {"a new data file", false, false, true, 0644, 0644},
        {"a new file of an archive made elsewhere", true, false, false, 0755, 0644},
        {"an installed file marked executable", false, true, true, 0755, 0600},
        {"an installed file from a package", true, true, true, 0755, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        std::vector<ListedFile> files = {{"bin\\", "tool", "#!/bin/sh\necho new\n"}};
        files[0].mode = c.fromUnix ? c.archived : 0;
        std::vector<PackageSpec> packages;
        if (c.package) packages.push_back({"pack", {0}, '/'});
        WriteModule(Path("Update/G"), "G", files, packages);
        if (c.installed) {
            InstallFiles("games/g/", {{"bin\\", "tool", "old"}});
            ASSERT_EQ(::chmod(Path("games/g/bin/tool").c_str(), 0600), 0);
        }
        StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
        EXPECT_EQ(Installed(files[0]), files[0].content);
        EXPECT_EQ(ModeOf(Path("games/g/bin/tool")), c.expected);
    }
}

// An entry that unpacks to more than the listed file (an archive bomb) is never written past
// the listed size: the installing process, limited to files of 8 MiB, would die of the write.
TEST_F(InstallTest, AnEntryBeyondTheListedSizeIsNotWrittenOut) {
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "own archive");
        fs::remove_all(Path("Update"));
        std::vector<ListedFile> files = ThreeFiles();
        std::vector<PackageSpec> packages;
        if (package) packages.push_back({"pack", {0, 1}, '/'});
        Prepare(files, packages);
        const std::string archive =
            Path(package ? "Update/G/pack.zip" : "Update/G/" + ArchivePath(files[0]));
        fs::remove(archive);
        ZipBytes(archive, {{"x.dat", files[0].content + std::string(64 << 20, '\0')},
                           {"sub/y.dat", files[1].content}});
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{8 << 20, 8 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            auto task = std::make_shared<UpdateTask>(nullptr, 1);
            task->Init("G", "G", 0, "Update/G/G.xml.zip", "Update/G/", "games\\g\\", "Update\\G\\",
                       kTaskInstall);
            ::_exit(task->Run() == 1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);  // failed, as a wrong file fails
        EXPECT_EQ(Installed(files[0]), "old x.dat");
        EXPECT_EQ(HiddenFiles(), 0);
    }
}

// A task that installs removes the temporary files that the replacements of a killed install
// left anywhere in its module's folder, for files the list names or no longer names, in folders
// it names or not; and nothing else: no listed file of that form, nothing of another name or
// outside the module, nothing behind a link and nothing in the folders of another task at work.
TEST_F(InstallTest, AnInstallingTaskRemovesWhatAKilledInstallLeftInTheModulesFolder) {
    std::vector<ListedFile> files = ThreeFiles();
    files.push_back({"", ".cfg.rk~Ab3dE9", "listed"});
    files.push_back({"inner\\", "i.dat", "i content"});
    Prepare(files, {});
    ASSERT_TRUE(Write("games/g/.cfg.rk~Ab3dE9", "listed"));  // installed as listed: not replaced
    // The installer's staged files in the folders the list names, whatever file they were for,
    // and the module's version.check's temporary file.
    const std::vector<std::string> leftovers = {
        "games/g/.x.dat.rk~Ab3dE9", "games/g/sub/.y.dat.rk~000000", "games/g/.version.check.qW1e2R",
        "games/g/.other.dat.rk~Ab3dE9"};
    // Not the installer's staged files in the folders its list names: another writer's
    // temporary files, another suffix, no dot, outside the module, in folders the list does not
    // name, behind a link, in another task's folder.
    const std::vector<std::string> others = {"games/g/.x.dat.Ab3dE9",
                                             "games/g/sub/.y.dat.000000",
                                             "games/g/.x.dat.rk~Ab3dE",
                                             "games/g/.x.dat.rk~Ab3-E9",
                                             "games/g/x.dat.rk~Ab3dE9",
                                             "games/.x.dat.rk~Ab3dE9",
                                             "elsewhere/.e.dat.rk~Ab3dE9",
                                             "games/g/gone/.old.dat.rk~Zz9Zz9",
                                             "games/g/gone/deeper/.older.so.rk~aaaaaa",
                                             "games/g/inner/.h.dat.rk~Ab3dE9",
                                             "Update/H/.H.xml.zip.rk~Ab3dE9"};
    for (const std::string& path : leftovers) ASSERT_TRUE(Write(path, "half"));
    for (const std::string& path : others) ASSERT_TRUE(Write(path, "keep"));
    fs::create_directories(Path("games/g/.z.dat.rk~AAAAAA/inside"));
    fs::create_directory_symlink(Path("elsewhere"), Path("games/g/link"));
    ASSERT_TRUE(Write("elsewhere/l.dat", "keep"));
    fs::create_symlink(Path("elsewhere/l.dat"), Path("games/g/.l.dat.rk~Ab3dE9"));

    // Another task at work in a folder inside the module's: its list never comes.
    Testing::CHttpHost host(Path("served"));
    ASSERT_TRUE(host.Start());
    host.SetBehaviour("/Update/H/H.xml.zip", {.stallAfter = 0});
    m_manager->AddServer("", host.Url(""), 0, 0);
    const int other = StartTask("H", kTaskDownload, "games\\g\\inner\\", "Update\\H\\");
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& request : host.Requests()) {
            if (request.path == "/Update/H/H.xml.zip") return true;
        }
        return false;
    }));

    // A task that only reads the list leaves them.
    StartTask("G", 0, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    for (const std::string& path : leftovers) EXPECT_TRUE(fs::exists(Path(path))) << path;

    m_receiver->events.clear();
    StartTask("G", kTaskInstall, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    for (const ListedFile& f : files) EXPECT_EQ(Installed(f), f.content) << f.name;
    for (const std::string& path : leftovers) EXPECT_FALSE(fs::exists(Path(path))) << path;
    for (const std::string& path : others) EXPECT_EQ(testdir::ReadFile(Path(path)), "keep") << path;
    EXPECT_TRUE(fs::is_directory(Path("games/g/.z.dat.rk~AAAAAA/inside")));
    // A link is not the module's file, whatever its name.
    EXPECT_TRUE(fs::is_symlink(Path("games/g/.l.dat.rk~Ab3dE9")));
    EXPECT_EQ(testdir::ReadFile(Path("elsewhere/l.dat")), "keep");
    m_manager->RemoveTask(other);
}

// The lobby's module installs into the program folder itself, where the lobby replaces files of
// its own as the updater works (its settings, its mail): what a killed install staged goes, the
// lobby's temporary files stay, and nothing goes from a folder the list does not name.
TEST_F(InstallTest, AProgramFolderInstallRemovesOnlyItsOwnStagedFilesInTheFoldersItsListNames) {
    std::vector<ListedFile> files;
    for (int i = 0; i < 24; ++i) {
        std::string content(256 * 1024, static_cast<char>('a' + i));
        files.push_back({i % 2 ? "skin\\" : "", "l" + std::to_string(i) + ".dat", content});
    }
    const auto staged = [&] {
        std::vector<std::string> found;
        for (const char* folder : {"", "skin"}) {
            std::error_code error;
            for (const auto& e : fs::directory_iterator(Path(folder), error)) {
                const std::string name = e.path().filename().string();
                if (CReplacingFile::IsTempName(name, Installer::kStagingMark)) {
                    found.push_back(std::string(folder) + (*folder ? "/" : "") + name);
                }
            }
        }
        return found;
    };
    // A lobby install killed while its files wait under their staging names.
    std::vector<std::string> left;
    for (int attempt = 0; attempt < 5 && left.empty(); ++attempt) {
        fs::remove_all(Path("Update"));
        std::vector<ListedFile> old = files;
        for (ListedFile& f : old) f.content = "old " + f.name;
        InstallFiles("", old);
        std::vector<ListedFile> module = files;
        WriteModule(Path("Update/Lobby"), "Lobby", module, {});
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto task = std::make_shared<UpdateTask>(nullptr, 1);
            task->Init("Lobby", "Lobby", 0, "Update/Lobby/Lobby.xml.zip", "Update/Lobby/", "",
                       "Update\\Lobby\\", kTaskInstall);
            ::_exit(task->Run() == 1 ? 0 : 1);
        }
        const bool seen = WaitUntil([&] { return !staged().empty(); });
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        left = staged();
        if (!seen) break;
    }
    ASSERT_FALSE(left.empty()) << "no install was killed while its files were staged";

    // The lobby's own replacements under way beside them, in the folders the list names and in
    // one it does not; and a staged file in a folder the list does not name.
    const std::vector<std::string> lobbys = {".Lobby.ini.AbC123", ".l0.dat.XyZ789",
                                             "skin/.skin.cfg.Qw12Er", "config/.versions.dat.Zz9Zz9",
                                             "mail/acc/.mail.ini.AsD123"};
    for (const std::string& path : lobbys) ASSERT_TRUE(Write(path, "lobby"));
    ASSERT_TRUE(Write("mail/.m.dat.rk~Ab3dE9", "not listed"));

    StartTask("Lobby", kTaskInstall, "", "Update\\Lobby\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    for (const ListedFile& f : files) {
        std::string path = f.folder + f.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(testdir::ReadFile(Path(path)), f.content) << path;
    }
    EXPECT_EQ(staged(), std::vector<std::string>{});
    for (const std::string& path : left) EXPECT_FALSE(fs::exists(Path(path))) << path;
    for (const std::string& path : lobbys) {
        EXPECT_EQ(testdir::ReadFile(Path(path)), "lobby") << path;
    }
    EXPECT_EQ(testdir::ReadFile(Path("mail/.m.dat.rk~Ab3dE9")), "not listed");
}

}  // namespace
