// The lobby's road against the local platform: from the start of the process to its login
// window shown and painted, from the login click to the player's data shown in the main window
// (each in wall time and in the main thread's CPU time, the counter main_cpu_ms), and the memory
// once it idles after the login: the lobby process's resident set (idle_rss_mb) and the
// proportional set of the whole process tree, the web engine's helpers included (tree_pss_mb). The
// lobby starts once per process, so each figure is one measured run (manual time): run the program
// ten times for a median. The platform runs in this process on its own thread; what the
// benchmark sets up in the process before the lobby's application object (the platform's start
// and the copies of the default skin, the test game and the heads from the build folder, the
// program's own folder or LOBBY_BINARY_DIR) is left out of the start-up, in wall and CPU time.
// Goals, on an idle machine: start-up under 300 ms, login under 50 ms, 150 MB of RSS and of the
// tree's PSS.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
#include <set>
#include <sstream>
#include <string>

#include "account/LoginDlg.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/LobbyNet.h"
#include "lobby/Pool.h"
#include "skin/HtmlView.h"
// The sanitizer tree: the web engine's own faults are passed over, as in the tests.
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
        // What the program's event loop deletes later, which a bare processEvents leaves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// The main thread's CPU time, in seconds.
double MainCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Seconds since this process started (the kernel's start time, in clock ticks since boot).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; the start time is field 22.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double since = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    return since - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The children of every process of the set, and theirs, by their parent ids.
std::set<int> ProcessTree(int root) {
    std::set<int> tree{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const int pid = std::stoi(name);
            if (tree.count(pid) != 0) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string state;
            int parent = 0;
            fields >> state >> parent;
            if (tree.count(parent) != 0) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// The proportional set of a process tree: every process's share of the pages it maps.
long long TreePssBytes() {
    long long total = 0;
    for (int pid : ProcessTree(getpid())) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) total += std::stoll(line.substr(4)) * 1024;
        }
    }
    return total;
}

struct Road {
    // The benchmark's own setup in the lobby's process (its options, the copied skin, the
    // platform), which the lobby's program does not do: main thread's time and wall time.
    double setupCpuSeconds = 0;
    double setupSeconds = 0;
    double startupSeconds = -1;
    double startupCpuSeconds = -1;
    double windowsBuiltSeconds = -1;  // every window built, from the process's start
    bool loggedIn = false;
    double loginCpuSeconds = -1;
    std::string failure;
};
Road g_road;

CLobbyDlg& Dlg() { return *g_lobbyDlg.load(); }

// Types the world's first account and clicks the login button; the seconds until the gold
// shows, or a negative value.
double LogIn() {
    CLobbyDlg& dlg = Dlg();
    // A person types the account and the password meanwhile: the lobby has built the windows
    // the login window did not need, and the login window's advert page has loaded, by then.
    if (!PumpUntil([&] {
            auto auth = dlg.Net()->Registry()->GetAuthClient();
            return auth && auth->IsConnected() && dlg.IsStartupComplete();
        })) {
        return -1;
    }
    if (g_road.windowsBuiltSeconds < 0) g_road.windowsBuiltSeconds = SecondsSinceProcessStart();
    if (HtmlViewNoScroll* advert = dlg.LoginDlg()->AdvertView()) {
        if (!PumpUntil([&] { return advert->Engine() != nullptr && !advert->IsLoading(); })) {
            return -1;
        }
        // The engine paints the page after its load.
        PumpUntil([] { return false; }, 300);
    }
    CLoginDlg& login = *dlg.LoginDlg();
    login.AccountEdit()->setText("tester");
    login.PasswordEdit()->setText("123456");
    const QPoint button = login.Buttons()->GetButtonRect(CLoginDlg::kLoginBtn).ToQRect().center();
    const Clock::time_point clicked = Clock::now();
    const double cpu = MainCpuSeconds();
    Click(&login, button);
    if (!PumpUntil([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "52000"; })) return -1;
    g_road.loggedIn = true;
    g_road.loginCpuSeconds = MainCpuSeconds() - cpu;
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
    state.counters["main_cpu_ms"] = g_road.startupCpuSeconds * 1000;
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
    state.counters["main_cpu_ms"] = g_road.loginCpuSeconds * 1000;
    state.counters["windows_built_ms"] = (g_road.windowsBuiltSeconds - g_road.setupSeconds) * 1000;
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
    state.counters["tree_pss_mb"] = static_cast<double>(TreePssBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IdleMemoryAfterLogin)
    ->Name("lobby_road_idle_memory_after_login")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Sees the login window's first paint: the window is shown once it has drawn, since its pictures
// are decoded as it paints. The start-up's figures are those at the first event after that paint
// (its children's paints are part of it): what the event loop runs after it, before the watch
// below notices the paint (the windows built in idle time), is not start-up.
class FirstPaintWatch : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_state == State::Painted) return false;
        const bool paint = event->type() == QEvent::Paint;
        if (m_state == State::Painting) {
            Take();
            if (!paint) m_state = State::Painted;
        } else if (paint) {
            CLobbyDlg* dlg = g_lobbyDlg.load();
            if (dlg != nullptr && watched == dlg->LoginDlg()) m_state = State::Painting;
        }
        return false;
    }
    bool Painted() const { return m_state == State::Painted; }

  private:
    static void Take() {
        g_road.startupSeconds = SecondsSinceProcessStart() - g_road.setupSeconds;
        g_road.startupCpuSeconds = MainCpuSeconds() - g_road.setupCpuSeconds;
    }
    enum class State { Waiting, Painting, Painted };
    State m_state = State::Waiting;
};

bool CopyFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program prepares itself, with the web engine's sandbox off for root.
    if (getuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    CLobbyApp::PrepareGraphics();
    const double setupCpu = MainCpuSeconds();
    const Clock::time_point setupStart = Clock::now();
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
    // An installed program's files lie on the disk, not in the page cache: the lobby's first
    // flushes to disk must not write out the copies.
    sync();
    const fs::path runtime = home / "run";
    mkdir(runtime.c_str(), 0700);
    setenv("LOBBY_HOME", (home.string() + "/").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    int status = 1;
    {
        Peer::CLocalPlatform platform(Peer::DefaultWorld());
        const bool started = platform.Start("") && platform.WriteHome(home.string() + "/");
        g_road.setupCpuSeconds = MainCpuSeconds() - setupCpu;
        g_road.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
        if (!started) {
            std::fprintf(stderr, "lobby_road: the local platform did not start\n");
        } else {
            CLobbyApp::SetSystemBox([](const std::string& text, bool) {
                std::fprintf(stderr, "lobby_road: system box: %s\n", text.c_str());
            });
            // From the application object on: what the program's main does.
            QApplication app(argc, argv);
            // The benchmarks run inside the lobby's event loop once its login window has shown
            // and painted.
            FirstPaintWatch painted;
            app.installEventFilter(&painted);
            QTimer look;
            look.setInterval(1);
            QObject::connect(&look, &QTimer::timeout, [&] {
                CLobbyDlg* dlg = g_lobbyDlg.load();
                if (dlg == nullptr || dlg->LoginDlg() == nullptr || !dlg->LoginDlg()->isVisible() ||
                    !painted.Painted()) {
                    return;
                }
                look.stop();
                app.removeEventFilter(&painted);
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
