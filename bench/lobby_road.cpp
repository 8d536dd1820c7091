// The lobby's road against the local platform: from the start of the process to its login
// window shown and painted, from the login click to the player's data shown in the main window
// (each in wall time and in the main thread's CPU time, the counter main_cpu_ms), and the memory
// once it idles after the login: the lobby process's resident set (idle_rss_mb) and the pages of
// the whole process tree, the web engine's helpers included, each physical page counted once
// (tree_mb; root only, else -1). Beside it, in the same run and before the lobby starts, the
// floor that any program showing a web page stands on: web_floor (bench/floor/), one small page
// in one web view with the lobby's graphics set-up, whose start-up to its first paint and whose
// memory after the same idle are measured the same way; the lobby's figures are also given as
// ratios to the floor's (startup_ratio, rss_ratio, tree_ratio).
//
// The lobby starts once per process, so each figure is one measured run (manual time): run the
// program ten times for a median. The platform (LocalPlatform, beside this program) runs as a
// process of its own, outside the lobby's tree; what the benchmark does before the lobby's
// application object (the platform's start, the floor's run and the copies of the program
// folder's files from the build folder, the program's own folder or LOBBY_BINARY_DIR) is left
// out of the start-up, in wall and CPU time. Goals, on an idle machine: start-up under 300 ms,
// login under 50 ms, rss_ratio at most 1.25 and tree_ratio at most 1.2. The floor's first paint
// is of its bare window, before its view exists, so startup_ratio is what the lobby's login
// window costs above the least widget program.
// Then the idle lobby's load, logged in and left alone for 20 s, shown with its notice line
// moving and then minimised: the processor time of its process (every thread, in percent of one
// core, cpu_pct) and its context switches a second (switches_s), and the same of its tree with
// the web engine's helpers (tree_cpu_pct, tree_switches_s), each beside idle_floor's in the same
// state over the same 20 s (bench/floor/: the lobby's web views at their places and a notice
// strip moving one pixel every 25 ms) and as ratios (cpu_ratio, switches_ratio). Each thread's
// figures go to standard error. Goals: both ratios at most 1.1 shown, and under 5 switches a
// second minimised.
// Like CI and a player without a display, it draws offscreen unless QT_QPA_PLATFORM says
// otherwise, and then without DISPLAY, so that no window system's GL is loaded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "account/LoginDlg.h"
#include "bench/ProcessLoad.h"
#include "bench/ProcessMemory.h"
#include "bench/ProcessStart.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "skin/Displayed.h"
#include "skin/HtmlView.h"
// The sanitizer tree: the web engine's own faults are passed over, as in the tests.
#include "testing/WebEngineEnv.h"
#include "util/Image.h"
#include "util/SkinIni.h"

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

// The main thread's CPU time, in seconds.
double MainCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// How long the lobby and the floor idle before their memory is taken.
constexpr int kIdleMs = 3000;
constexpr double kMb = 1024.0 * 1024.0;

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
};
Road g_road;

// The floor's figures; negative where it did not get so far.
struct Floor {
    double startupSeconds = -1;  // from its process's start to its window's first paint
    long long residentBytes = -1;
    long long treeBytes = -1;
};
Floor g_floor;

double Ratio(double lobby, double floor) { return lobby >= 0 && floor > 0 ? lobby / floor : -1; }

// A program started with its standard input and output on pipes.
class CChild {
  public:
    // Starts program with args; false (told) when it does not start.
    bool Start(const fs::path& program, std::vector<std::string> args) {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0) return false;
        if (pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]);
            close(input[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        args.insert(args.begin(), program.string());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
        if (spawned != 0) {
            std::fprintf(stderr, "lobby_road: %s does not start\n", args[0].c_str());
            m_pid = 0;
            return false;
        }
        return true;
    }
    // Ends it.
    ~CChild() {
        if (m_input >= 0) close(m_input);
        if (m_output >= 0) close(m_output);
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    // Its output's lines, each handed to take until it returns true, for at most a minute;
    // whether it did.
    bool ReadUntil(const std::function<bool(const std::string&)>& take) {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < until) {
            for (size_t end; (end = m_lines.find('\n')) != std::string::npos;) {
                const std::string line = m_lines.substr(0, end);
                m_lines.erase(0, end + 1);
                if (take(line)) return true;
            }
            pollfd ready{m_output, POLLIN, 0};
            if (poll(&ready, 1, 1000) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got <= 0) return false;
            m_lines.append(buffer, static_cast<size_t>(got));
        }
        return false;
    }
    int Pid() const { return m_pid; }
    // A line on its standard input.
    void Tell(const std::string& line) {
        const std::string text = line + "\n";
        if (m_input >= 0) (void)!write(m_input, text.data(), text.size());
    }

  private:
    pid_t m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    std::string m_lines;
};

// Runs web_floor on url in a window of width x height until it has loaded and idled as the
// lobby does, takes its figures and ends it; false, with the reason told, when it failed.
bool RunFloor(const fs::path& program, const std::string& url, int width, int height) {
    CChild floor;
    if (!floor.Start(program, {url, std::to_string(width), std::to_string(height)})) return false;
    bool loaded = false;
    floor.ReadUntil([&](const std::string& line) {
        if (line.rfind("painted ", 0) == 0) g_floor.startupSeconds = std::stod(line.substr(8));
        loaded = line == "loaded";
        return loaded || line == "failed";
    });
    if (!loaded) {
        std::fprintf(stderr, "lobby_road: the floor's page did not load\n");
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    g_floor.residentBytes = BenchMemory::ResidentBytes(floor.Pid());
    g_floor.treeBytes = BenchMemory::TreeOwnBytes(BenchMemory::ProcessTree(floor.Pid()));
    return true;
}

// The local platform's process, which is no part of the lobby's tree.
int g_platformPid = 0;

// The web engine's views alive in the lobby.
int LiveWebViews() {
    int views = 0;
    for (const QWidget* widget : QApplication::allWidgets()) {
        if (widget->inherits("QWebEngineView")) ++views;
    }
    return views;
}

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
    if (g_road.windowsBuiltSeconds < 0)
        g_road.windowsBuiltSeconds = BenchClock::SecondsSinceProcessStart();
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
    state.counters["floor_startup_ms"] = g_floor.startupSeconds * 1000;
    state.counters["startup_ratio"] = Ratio(g_road.startupSeconds, g_floor.startupSeconds);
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

// The memory after the lobby has idled in the main window, logged in, against the floor's.
void BM_IdleMemoryAfterLogin(benchmark::State& state) {
    for (auto _ : state) {
        if (!g_road.loggedIn && LogIn() < 0) {
            state.SkipWithError("the login failed");
            break;
        }
        PumpUntil([] { return false; }, kIdleMs);
        state.SetIterationTime(kIdleMs / 1000.0);
    }
    const auto resident = static_cast<double>(BenchMemory::ResidentBytes(getpid()));
    std::set<int> processes = BenchMemory::ProcessTree(getpid());
    processes.erase(g_platformPid);
    const auto tree = static_cast<double>(BenchMemory::TreeOwnBytes(processes));
    state.counters["idle_rss_mb"] = resident / kMb;
    state.counters["tree_mb"] = tree >= 0 ? tree / kMb : -1;
    state.counters["floor_rss_mb"] = static_cast<double>(g_floor.residentBytes) / kMb;
    state.counters["floor_tree_mb"] =
        g_floor.treeBytes >= 0 ? static_cast<double>(g_floor.treeBytes) / kMb : -1;
    state.counters["rss_ratio"] = Ratio(resident, static_cast<double>(g_floor.residentBytes));
    state.counters["tree_ratio"] = Ratio(tree, static_cast<double>(g_floor.treeBytes));
    state.counters["web_views"] = LiveWebViews();
    state.counters["pictures_mb"] = static_cast<double>(SkinImageCacheBytes()) / kMb;
}
BENCHMARK(BM_IdleMemoryAfterLogin)
    ->Name("lobby_road_idle_memory_after_login")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- the idle lobby's wake-ups ----

// How long the processes idle before and while their load is taken.
constexpr int kSettleMs = 3000;
constexpr int kLoadWindowMs = 20000;

// Runs the lobby's own event loop for ms: it idles as it does in its program, waiting for its
// events, not polled.
void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The load of a process (every thread) and of the tree of processes it is the root of.
struct Loads {
    BenchLoad::Load process;
    BenchLoad::Load tree;
};
struct SideBySide {
    Loads lobby;
    Loads floor;
};

// The loads of the lobby and of the floor over the same window, the lobby's event loop running
// meanwhile: whatever else keeps the machine busy weighs on both alike.
SideBySide MeasureLoads(int floorPid) {
    const std::set<int> floorTree = BenchMemory::ProcessTree(floorPid);
    std::set<int> lobbyTree = BenchMemory::ProcessTree(getpid());
    lobbyTree.erase(g_platformPid);
    for (const int pid : floorTree) lobbyTree.erase(pid);
    std::set<int> both = lobbyTree;
    both.insert(floorTree.begin(), floorTree.end());
    const BenchLoad::Snapshot before = BenchLoad::Read(both);
    const Clock::time_point start = Clock::now();
    Idle(kLoadWindowMs);
    const BenchLoad::Snapshot after = BenchLoad::Read(both);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto loads = [&](int root, const std::set<int>& tree) {
        return Loads{
            BenchLoad::Compare(BenchLoad::Of(before, root), BenchLoad::Of(after, root), seconds),
            BenchLoad::Compare(BenchLoad::Among(before, tree), BenchLoad::Among(after, tree),
                               seconds)};
    };
    return SideBySide{loads(getpid(), lobbyTree), loads(floorPid, floorTree)};
}

// The lobby's web views at their places in its main window: "x,y,w,h,shown,url" each.
std::vector<std::string> LobbyViews() {
    std::vector<std::string> views;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->inherits("QWebEngineView")) continue;
        const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
        views.push_back(std::to_string(place.x()) + "," + std::to_string(place.y()) + "," +
                        std::to_string(place.width()) + "," + std::to_string(place.height()) + "," +
                        (widget->isVisible() ? "1" : "0") + "," +
                        widget->property("url").toUrl().toString().toStdString());
        std::fprintf(stderr, "lobby_road: web view %s\n", views.back().c_str());
    }
    return views;
}

// The floor of an idle lobby: idle_floor with the lobby's views and notice strip (taken from the
// lobby's shown window), started, its pages loaded, and minimised when asked.
bool StartFloor(bool minimised, CChild& floor) {
    CLobbyDlg& dlg = Dlg();
    std::vector<std::string> args = {std::to_string(dlg.width()), std::to_string(dlg.height())};
    const CDisplayed* notice = dlg.NoticeBar();
    args.push_back(notice == nullptr
                       ? "-"
                       : std::to_string(notice->x()) + "," + std::to_string(notice->y()) + "," +
                             std::to_string(notice->width()) + "," +
                             std::to_string(notice->height()));
    for (const std::string& view : LobbyViews()) args.push_back(view);
    const fs::path programs = fs::canonical("/proc/self/exe").parent_path();
    if (!floor.Start(programs / "idle_floor", args)) return false;
    bool loaded = false;
    floor.ReadUntil([&](const std::string& line) {
        loaded = line == "loaded";
        return loaded || line == "failed";
    });
    if (!loaded) {
        std::fprintf(stderr, "lobby_road: the idle floor's pages did not load\n");
        return false;
    }
    if (minimised) floor.Tell("minimise");
    return true;
}

// The idle lobby's load over kLoadWindowMs, logged in, shown with its notice line moving or
// minimised, against the floor's in the same state and the same window: processor time in
// percent of one core and context switches a second, of the process (every thread) and of its
// tree (the web engine's helpers too). Each thread's figures go to standard error.
void IdleLoad(benchmark::State& state, bool minimised) {
    Loads lobby, floor;
    for (auto _ : state) {
        if (!g_road.loggedIn && LogIn() < 0) {
            state.SkipWithError("the login failed");
            break;
        }
        CLobbyDlg& dlg = Dlg();
        CChild floorProgram;
        if (!StartFloor(minimised, floorProgram)) {
            state.SkipWithError("the floor did not run");
            break;
        }
        if (minimised) dlg.showMinimized();
        Idle(kSettleMs);
        const SideBySide loads = MeasureLoads(floorProgram.Pid());
        lobby = loads.lobby;
        floor = loads.floor;
        state.SetIterationTime(kLoadWindowMs / 1000.0);
        if (minimised) dlg.showNormal();
    }
    const std::string what = minimised ? "minimised" : "shown";
    BenchLoad::Print(("lobby " + what).c_str(), lobby.process, kLoadWindowMs / 1000.0);
    BenchLoad::Print(("floor " + what).c_str(), floor.process, kLoadWindowMs / 1000.0);
    state.counters["cpu_pct"] = lobby.process.cpuPercent;
    state.counters["switches_s"] = lobby.process.switchesPerSecond;
    state.counters["floor_cpu_pct"] = floor.process.cpuPercent;
    state.counters["floor_switches_s"] = floor.process.switchesPerSecond;
    state.counters["cpu_ratio"] = Ratio(lobby.process.cpuPercent, floor.process.cpuPercent);
    state.counters["switches_ratio"] =
        Ratio(lobby.process.switchesPerSecond, floor.process.switchesPerSecond);
    state.counters["tree_cpu_pct"] = lobby.tree.cpuPercent;
    state.counters["tree_switches_s"] = lobby.tree.switchesPerSecond;
    state.counters["floor_tree_cpu_pct"] = floor.tree.cpuPercent;
    state.counters["floor_tree_switches_s"] = floor.tree.switchesPerSecond;
}

void BM_IdleShown(benchmark::State& state) { IdleLoad(state, false); }
BENCHMARK(BM_IdleShown)
    ->Name("lobby_road_idle_load_shown")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdleMinimised(benchmark::State& state) { IdleLoad(state, true); }
BENCHMARK(BM_IdleMinimised)
    ->Name("lobby_road_idle_load_minimised")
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
        g_road.startupSeconds = BenchClock::SecondsSinceProcessStart() - g_road.setupSeconds;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Offscreen with a display at hand would still load its GL through GLX.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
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
    // What the demo's program folder holds (the skin, the heads, the mail and item pictures,
    // the lucky wheel's prizes), and the test game.
    for (const char* folder : {"resource", "skin", "head", "mail", "prop", "bigwheel", "games"}) {
        if (!fs::exists(build / folder)) continue;
        if (!CopyFolder(build / folder, home / folder)) {
            std::fprintf(stderr, "lobby_road: %s of %s not copied\n", folder, build.c_str());
            fs::remove_all(home);
            return 1;
        }
    }
    // The updater, which the lobby starts from its own folder when a module is out of date.
    std::error_code ec;
    fs::copy_file(build / "Refreshkit", home / "Refreshkit", ec);
    if (!fs::exists(home / "resource")) {
        std::fprintf(stderr, "lobby_road: no resource in %s\n", build.c_str());
        fs::remove_all(home);
        return 1;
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
        // The platform as a process of its own, as a player's lobby meets its servers: its
        // journal to a file, its READY line once the program directory is written.
        const fs::path programs = fs::canonical("/proc/self/exe").parent_path();
        CChild platform;
        const bool started =
            platform.Start(programs / "LocalPlatform", {"--home", home.string() + "/", "--journal",
                                                        (home / "journal.txt").string()}) &&
            platform.ReadUntil(
                [](const std::string& line) { return line.find(" READY ") != std::string::npos; });
        g_platformPid = platform.Pid();
        // The floor shows the page of the main window's top panel, in the panel's size.
        if (started) {
            const std::string url =
                IniReadString("main", "toplink_resource", (home / "config.ini").string());
            RunFloor(programs / "web_floor", url, 624, 94);
        }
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
    fs::remove_all(home, ec);
    return status;
}
