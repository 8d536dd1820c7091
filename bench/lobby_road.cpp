// The lobby's road against the local platform: from the start of the program to its login
// window, from the login click to the player's data shown in the main window, and the memory
// the process holds once it idles after the login. The lobby starts once per process, so each
// figure is one measured run (manual time). The platform runs in this process on its own
// thread; the default skin, the test game and the heads come from the build folder (the
// program's own folder, or LOBBY_BINARY_DIR).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "account/LoginDlg.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyNet.h"
#include "lobby/Pool.h"
#include "lobby/tests/WebEngineEnv.h"
#include "testing/peer/LocalPlatform.h"
#include "testing/peer/World.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pumps the lobby's events until done, for at most ms; whether it came.
bool PumpUntil(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void Click(QWidget* widget, const QPoint& at) {
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

long long ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

struct Road {
    Clock::time_point started;
    double startupSeconds = -1;
    bool loggedIn = false;
    std::string failure;
};
Road g_road;

CLobbyDlg& Dlg() { return *g_lobbyDlg.load(); }

// Types the world's first account and clicks the login button; the seconds until the gold
// shows, or a negative value.
double LogIn() {
    CLobbyDlg& dlg = Dlg();
    if (!PumpUntil([&] {
            auto auth = dlg.Net()->Registry()->GetAuthClient();
            return auth && auth->IsConnected();
        })) {
        return -1;
    }
    CLoginDlg& login = *dlg.LoginDlg();
    login.AccountEdit()->setText("tester");
    login.PasswordEdit()->setText("123456");
    const QPoint button = login.Buttons()->GetButtonRect(CLoginDlg::kLoginBtn).ToQRect().center();
    const Clock::time_point clicked = Clock::now();
    Click(&login, button);
    if (!PumpUntil([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "52000"; })) return -1;
    g_road.loggedIn = true;
    return std::chrono::duration<double>(Clock::now() - clicked).count();
}

void BM_StartUpToLoginWindow(benchmark::State& state) {
    for (auto _ : state) {
        if (g_road.startupSeconds < 0) {
            state.SkipWithError("the login window never showed");
            break;
        }
        state.SetIterationTime(g_road.startupSeconds);
    }
}
BENCHMARK(BM_StartUpToLoginWindow)
    ->Name("lobby_road_startup_to_login_window")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoginClickToDataShown(benchmark::State& state) {
    for (auto _ : state) {
        if (g_road.loggedIn) {
            state.SkipWithError("already logged in: run this benchmark first");
            break;
        }
        const double seconds = LogIn();
        if (seconds < 0) {
            state.SkipWithError("the player's data never showed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_LoginClickToDataShown)
    ->Name("lobby_road_login_click_to_data_shown")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The resident memory after a second of idling in the main window, logged in.
void BM_IdleMemoryAfterLogin(benchmark::State& state) {
    for (auto _ : state) {
        if (!g_road.loggedIn && LogIn() < 0) {
            state.SkipWithError("the login failed");
            break;
        }
        PumpUntil([] { return false; }, 1000);
        state.SetIterationTime(1.0);
    }
    state.counters["idle_rss_mb"] = static_cast<double>(ResidentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IdleMemoryAfterLogin)
    ->Name("lobby_road_idle_memory_after_login")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool CopyFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    LobbyTest::PrepareWebEngine();
    benchmark::Initialize(&argc, argv);

    const char* given = std::getenv("LOBBY_BINARY_DIR");
    const fs::path build = given ? fs::path(given) : fs::canonical("/proc/self/exe").parent_path();
    char pattern[] = "/tmp/lobby_road_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path home = pattern;
    for (const char* folder : {"resource", "games", "head"}) {
        if (!CopyFolder(build / folder, home / folder)) {
            std::fprintf(stderr, "lobby_road: no %s in %s\n", folder, build.c_str());
            fs::remove_all(home);
            return 1;
        }
    }
    const fs::path runtime = home / "run";
    mkdir(runtime.c_str(), 0700);
    setenv("LOBBY_HOME", (home.string() + "/").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    int status = 1;
    {
        Peer::CLocalPlatform platform(Peer::DefaultWorld());
        if (!platform.Start("") || !platform.WriteHome(home.string() + "/")) {
            std::fprintf(stderr, "lobby_road: the local platform did not start\n");
        } else {
            CLobbyApp::SetSystemBox([](const std::string& text, bool) {
                std::fprintf(stderr, "lobby_road: system box: %s\n", text.c_str());
            });
            // From the application object on: what the program's main does.
            g_road.started = Clock::now();
            QApplication app(argc, argv);
            // The benchmarks run inside the lobby's event loop once its login window shows.
            QTimer look;
            look.setInterval(1);
            QObject::connect(&look, &QTimer::timeout, [&] {
                CLobbyDlg* dlg = g_lobbyDlg.load();
                if (dlg == nullptr || dlg->LoginDlg() == nullptr || !dlg->LoginDlg()->isVisible()) {
                    return;
                }
                look.stop();
                g_road.startupSeconds =
                    std::chrono::duration<double>(Clock::now() - g_road.started).count();
                benchmark::RunSpecifiedBenchmarks();
                status = 0;
                dlg->done(0);
            });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] {
                std::fprintf(stderr, "lobby_road: the login window never showed\n");
                if (CLobbyDlg* dlg = g_lobbyDlg.load()) dlg->done(0);
            });
            look.start();
            guard.start(120000);
            char name[] = "Lobby";
            char* lobbyArgv[] = {name, nullptr};
            LobbyMain(1, lobbyArgv);
            CLobbyApp::Instance().CloseInstanceLock();
        }
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return status;
}
