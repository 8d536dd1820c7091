#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ipc/InstanceLock.h"
#include "lobby/LobbyApp.h"
#include "testing/ProgramDir.h"

namespace {

namespace fs = std::filesystem;

// The environment of a lobby started in the test's program directory.
QProcessEnvironment LobbyEnvironment(const LobbyTest::ProgramDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOBBY_HOME", QString::fromStdString(home.Path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.RuntimeFolder()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.remove("LOBBY_TEST_PROGRAM_DIR");
    return env;
}

// True once some process holds the lobby's lock, within the bound.
bool WaitForLockHeld(int boundMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < boundMs) {
        CInstanceLock probe;
        if (probe.Acquire(CLobbyApp::kInstanceName) == CInstanceLock::Result::AlreadyRunning) {
            return true;
        }
        probe.Release();
        QThread::msleep(20);
    }
    return false;
}

bool LockIsFree() {
    CInstanceLock probe;
    return probe.Acquire(CLobbyApp::kInstanceName) == CInstanceLock::Result::Acquired;
}

TEST(LobbyApp, OneLobbyAtATime) {
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(home.CopyDefaultSkin());
    const QProcessEnvironment env = LobbyEnvironment(home);

    // The real program, to its zero-sized main window.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(LOBBY_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitForLockHeld(60000));
    // Started: it made its set.lock and keeps running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.Exists("set.lock"); }, 30000));
    EXPECT_EQ(first.state(), QProcess::Running);

    // A second lobby tells the player once and ends without a window.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationFilePath(), {"--lobby-child"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()), "BOX:游戏大厅已运行！:1\n");
    EXPECT_EQ(first.state(), QProcess::Running);

    // Once the first has gone, a new one starts.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(LockIsFree());
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QCoreApplication::applicationFilePath(), {"--lobby-child"});
    ASSERT_TRUE(third.waitForStarted(10000));
    EXPECT_TRUE(WaitForLockHeld(60000));
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_TRUE(third.readAllStandardOutput().isEmpty());
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(30000));
}

// The web engine's flags that the lobby needs are added to the user's own, which alone would
// run a renderer per page; a switch the user gives a value of their own keeps it.
TEST(LobbyApp, TheLobbyAddsItsWebEngineFlagsToTheUsersOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bool gpu = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec)) {
        gpu = gpu || entry.path().filename().string().rfind("renderD", 0) == 0;
    }
    const std::string noGpu = gpu ? "" : " --disable-gpu";
    const struct {
        const char* user;  // null: not set
        std::string flags;
    } cases[] = {
        {nullptr, "--renderer-process-limit=1" + noGpu},
        {"", "--renderer-process-limit=1" + noGpu},
        {"--no-sandbox", "--no-sandbox --renderer-process-limit=1" + noGpu},
        {" --no-sandbox  --renderer-process-limit=4 ",
         "--no-sandbox  --renderer-process-limit=4" + noGpu},
        {"--disable-gpu --no-sandbox", "--disable-gpu --no-sandbox --renderer-process-limit=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user != nullptr ? c.user : "(not set)");
        // In a process of its own: the flags are the process's environment.
        EXPECT_EXIT(
            {
                if (c.user != nullptr) {
                    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", c.user, 1);
                } else {
                    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
                }
                CLobbyApp::PrepareGraphics();
                const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
                std::fprintf(stderr, "flags [%s]\n", flags.constData());
                std::_Exit(flags.toStdString() == c.flags ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

bool Crashed(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) != SIGALRM;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

// A lobby whose main window crashes in a handler of its modal loop.
void CrashInTheMainWindow() {
    alarm(60);
    CLobbyApp::SetSystemBox([](const std::string&, bool) {});
    // The address comes through a volatile, so that no compiler sees the fault coming.
    static volatile uintptr_t s_nowhere = 16;
    QTimer::singleShot(0, [] { *reinterpret_cast<volatile int*>(s_nowhere) = 1; });
    char name[] = "Lobby";
    char* argv[] = {name, nullptr};
    LobbyMain(1, argv);
}

TEST(LobbyApp, ACrashInAHandlerLeavesADumpInLobbyDump) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(home.CopyDefaultSkin());
    EXPECT_EXIT(CrashInTheMainWindow(), Crashed, "CGuardMain::DumpMiniDump");
    const fs::path folder = fs::path(home.File("dump/LobbyDump"));
    ASSERT_TRUE(fs::is_directory(folder));
    int dumps = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        dumps += entry.path().extension() == ".dmp" && fs::file_size(entry.path()) > 0 ? 1 : 0;
    }
    EXPECT_EQ(dumps, 1);
    EXPECT_FALSE(fs::exists(home.File("dump/untyped")) &&
                 !fs::is_empty(fs::path(home.File("dump/untyped"))));
}

TEST(LobbyApp, ProcessExitsGoThroughOneFunction) {
    EXPECT_EXIT(
        {
            CLobbyApp::SetExitFunction({});
            CLobbyApp::ExitProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
    std::vector<int> codes;
    CLobbyApp::SetExitFunction([&](int code) { codes.push_back(code); });
    CLobbyApp::ExitProcess(5);
    CLobbyApp::SetExitFunction({});
    EXPECT_EQ(codes, std::vector<int>{5});
}

}  // namespace
