// LocalPlatform as a process of its own, the way the demo and the end-to-end tests start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/Journal.h"
#include "testing/peer/tests/PlatformFixture.h"
#include "updater/Core/IniFile.h"
#include "util/Download.h"

// Runs the built platform program in child processes and checks it from outside, through its
// output, files, ports and exit status. Program spawns the child and owns its process id and the
// read ends of two pipes. In the tests that expect it to serve, FirstLine yields the READY entry
// first, because its fields give the addresses to use and its arrival means the home files are
// written. LoginAt takes the authentication port from that entry, and JournalOf reads the journal
// file afresh on each call. Stop or Wait then collects the exit status.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// A started LocalPlatform with its standard output and error in pipes.
class Program {
  public:
    // Taken by value because argv points into these strings. The pointers are collected only after
    // the program path is inserted, since the insert may move the strings.
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), LOCAL_PLATFORM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and leaves the process id unspecified on failure, so
        // m_pid goes back to -1 for Started and the destructor.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its write ends because a pipe reports end of file only once its last
        // writer is gone. Otherwise Errors would block for good after the child's exit.
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~Program() {
        // Only a child not yet reaped is killed: Wait sets m_pid to -1, and kill with -1 would
        // address every process the test may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
        if (m_err >= 0) close(m_err);
    }

    // The first line of standard output, waiting at most limit.
    std::string FirstLine(std::chrono::milliseconds limit = 20s) {
        // One fixed end time bounds the whole wait, however many pieces the line arrives in; each
        // poll gets only what is left of it.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (m_text.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left <= 0ms || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buffer[4096];
            const ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0) return {};
            m_text.append(buffer, static_cast<size_t>(n));
        }
        // Text past the newline stays in m_text, so a second call returns the same first line
        // without reading again.
        return m_text.substr(0, m_text.find('\n'));
    }
    // Ends it with a signal; its exit status.
    int Stop(int signal = SIGTERM) {
        // Needs a started child that has not been waited for, since m_pid must still be its
        // process id.
        kill(m_pid, signal);
        return Wait();
    }
    // Blocks without a limit until the child ends. Death by a signal gives -1, so a status of 0
    // after Stop shows that the program caught the signal and exited by itself.
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads to end of file, which comes when the child has closed its standard error, so call it
    // after Wait.
    std::string Errors() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(m_err, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    bool Started() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_text;
};

// The authentication server's answer to tester's password under an account name, at the port
// that the READY line names.
std::unique_ptr<AuthLoginResult> LoginAt(const Peer::JournalEntry& ready, const char* account) {
    // Null stands for a refused connection or no answer in time, so callers assert the pointer
    // before reading the result.
    peertest::CLobbySide auth(static_cast<uint16_t>(std::stoi(ready.Field("auth"))));
    if (!auth.Connected()) return nullptr;
    LoginReq login{.account = account,
                   .areaId = 1,
                   .userNumber = 0,
                   .digest = peertest::kTesterDigest,
                   .mac = peertest::kMac,
                   .token = {}};
    auth.Send(MSGAUTHLOGIN, login, WriteAuthLoginReq);
    const auto answer = auth.NextOf(MSGAUTHLOGINRE);
    return answer ? peertest::ReadBody(*answer, ReadAuthLoginResult) : nullptr;
}

std::vector<Peer::JournalEntry> JournalOf(const std::string& file) {
    return Peer::ParseJournal(testdir::ReadFile(file));
}

TEST(LocalPlatformProgram, ServesWritesTheHomeAndJournalsUntilStopped) {
    testdir::TempDir dir;
    Program program({"--home", dir / "home", "--journal", dir / "journal.txt"});
    ASSERT_TRUE(program.Started());
    const auto ready = Peer::ParseJournalLine(program.FirstLine());
    ASSERT_TRUE(ready);
    ASSERT_EQ(ready->name, "READY");
    const std::string base = ready->Field("config");
    EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u);

    // The program directory is written before the line comes.
    CIniFile config(dir / "home/config.ini");
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.GetValue("config", "downlink"), base);
    CIniFile versions(dir / "home/config/versions.dat");
    ASSERT_TRUE(versions.Load());
    EXPECT_EQ(versions.GetValue("VERSIONS", "lobby"), "1.0.3");

    // A login over the port the line names, journalled in the file.
    const auto answer = LoginAt(*ready, "tester");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    // The journal is written by another process and may lag behind the login's answer, hence the
    // polling.
    ASSERT_TRUE(Testing::WaitUntil([&] {
        for (const Peer::JournalEntry& e : JournalOf(dir / "journal.txt")) {
            if (e.id == MSGAUTHLOGIN && e.Field("digest") == "ok") return true;
        }
        return false;
    }));
    const auto entries = JournalOf(dir / "journal.txt");
    ASSERT_FALSE(entries.empty());
    // With --journal the READY entry goes both to standard output and to the file, where it must
    // be the first one.
    EXPECT_EQ(entries.front(), *ready);

    EXPECT_EQ(program.Stop(SIGTERM), 0);
}

// The demo's updates: the host serves the given module folder as the module's update, and the
// program directory holds the outdated modules at an older version.
TEST(LocalPlatformProgram, ServesGivenModulesAndInstallsOutdatedOnesOlder) {
    testdir::TempDir dir;
    std::filesystem::create_directories(dir / "modules/testgame/room");
    // The folder holds nothing but this file, so the testgame.xml.zip fetched below has to come
    // from the host itself.
    ASSERT_TRUE(testdir::WriteFile(dir / "modules/testgame/room/config.ini", "[room]\r\n"));
    Program program({"--home", dir / "home", "--modules", dir / "modules", "--module-pace", "1",
                     "--outdated", "testgame", "--outdated", "Lobby"});
    const auto ready = Peer::ParseJournalLine(program.FirstLine());
    ASSERT_TRUE(ready);
    CIniFile versions(dir / "home/config/versions.dat");
    ASSERT_TRUE(versions.Load());
    EXPECT_EQ(versions.GetValue("VERSIONS", "lobby"), Peer::kOutdatedVersion);
    EXPECT_EQ(versions.GetValue("VERSIONS", "testgame"), Peer::kOutdatedVersion);
    const std::string base = ready->Field("config");
    for (const char* path :
         {"Update/testgame/testgame.xml.zip", "Update/testgame/room/config.ini.zip"}) {
        SCOPED_TRACE(path);
        // The path is appended without a separator, so the address in the READY line must end with
        // a slash.
        EXPECT_TRUE(DownloadToFile(base + path, dir / "fetched.zip"));
        EXPECT_FALSE(testdir::ReadFile(dir / "fetched.zip").empty());
    }
    EXPECT_EQ(program.Stop(SIGTERM), 0);
}

TEST(LocalPlatformProgram, TakesAWorldFile) {
    testdir::TempDir dir;
    std::string json(Peer::DefaultWorldJson());
    const std::string from = "\"tester\"";
    // The quotes make the search match a whole JSON string, and only its first occurrence is
    // renamed. The password stays, so LoginAt's digest still fits. If the name were absent,
    // replace would throw and fail the test.
    json.replace(json.find(from), from.size(), "\"other\"");
    ASSERT_TRUE(testdir::WriteFile(dir / "world.json", json));
    Program program({"--world", dir / "world.json"});
    // Without --journal the journal itself goes to standard output, READY first.
    const auto ready = Peer::ParseJournalLine(program.FirstLine());
    ASSERT_TRUE(ready);
    const auto answer = LoginAt(*ready, "other");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->userNumber, 10001);
    EXPECT_EQ(program.Stop(SIGINT), 0);
}

TEST(LocalPlatformProgram, RefusesBadArgumentsAndWorlds) {
    testdir::TempDir dir;
    ASSERT_TRUE(testdir::WriteFile(dir / "bad.json", R"({"areaid": 1})"));
    // Each case must exit with status 2 and print the fragment on standard error. missing.json is
    // deliberately never written, and "soon" and "-1" cover a value that is no number and one
    // below the range.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--port", "1"}, "unknown argument --port"},
        {{"--home"}, "--home needs a value"},
        {{"--world", dir / "missing.json"}, "cannot be read"},
        {{"--world", dir / "bad.json"}, "world.areaid: unknown key"},
        {{"--module-pace", "soon"}, "--module-pace needs milliseconds from 0 to 60000"},
        {{"--module-pace", "-1"}, "--module-pace needs milliseconds from 0 to 60000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Program program(c.args);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_NE(program.Errors().find(c.error), std::string::npos);
    }
}

}  // namespace
