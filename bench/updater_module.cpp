// A whole module update by the updater against the same work done by curl and unzip, in one run:
// a module of N small files, each in its own archive on a local HTTP host, downloaded, checked
// and installed by a task of the updater's panel (shown, its list painting as it goes), against
// one curl fetching the same archives and one unzip extracting them. The host runs in a process
// of its own, so that neither side pays for serving. The counter cpu_ms is the processor time
// of the side (this process for the updater, the two tools for the floor); list_paints counts
// the download list's paints. Run it on a tmpfs (TMPDIR=/dev/shm), where the figures are the
// processor's and not the disk's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "testing/HttpHost.h"
#include "testing/PaintCount.h"
#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/Logger.h"
#include "updater/Core/UpdateTask.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpgradePanel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The served folder, the host's process and its address.
struct Host {
    testdir::TempDir served;
    pid_t pid = 0;
    int keepAlive = -1;  // the host ends when this closes
    std::string url;
};

Host& TheHost() {
    static Host host;
    return host;
}

// Forks the host before this process has any thread: the child serves the folder until the
// parent goes.
bool StartHostProcess() {
    Host& host = TheHost();
    int portPipe[2], alivePipe[2];
    if (host.served.path().empty() || ::pipe(portPipe) != 0 || ::pipe(alivePipe) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(portPipe[0]);
        ::close(alivePipe[1]);
        int port = 0;
        {
            Testing::CHttpHost served(host.served.path());
            if (served.Start()) port = served.Port();
            (void)!::write(portPipe[1], &port, sizeof port);
            char byte;
            while (::read(alivePipe[0], &byte, 1) > 0) {
            }
        }
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(alivePipe[0]);
    int port = 0;
    const bool told = ::read(portPipe[0], &port, sizeof port) == sizeof port && port > 0;
    ::close(portPipe[0]);
    host.pid = pid;
    host.keepAlive = alivePipe[1];
    host.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    return told;
}

void StopHostProcess() {
    Host& host = TheHost();
    if (host.pid <= 0) return;
    ::close(host.keepAlive);
    ::waitpid(host.pid, nullptr, 0);
    host.pid = 0;
}

// Text-like bytes, different for every file.
std::string FileBytes(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"lobby ", "room ", "table ", "seat ", "chess ",
                                         "card ",  "deal ", "score ", "hand ", "player "};
    std::string out;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        out += kWords[(x >> 16) % 10];
    }
    out.resize(size);
    return out;
}

constexpr size_t kFileBytes = 2048;

// The module of n files on the host, made once per size: its key and the archives' names.
struct Module {
    std::string key;
    std::vector<std::string> archives;
};

const Module& ServedModule(int files) {
    static std::map<int, Module> made;
    auto found = made.find(files);
    if (found != made.end()) return found->second;
    Module module;
    module.key = "M" + std::to_string(files);
    std::vector<Testing::ListedFile> listed;
    for (int i = 0; i < files; ++i) {
        listed.push_back({"", "file" + std::to_string(i) + ".dat",
                          FileBytes(kFileBytes, static_cast<uint32_t>(i))});
        module.archives.push_back(listed.back().name + ".zip");
    }
    if (Testing::WriteModule(TheHost().served / ("Update/" + module.key), module.key, listed)
            .empty()) {
        std::abort();
    }
    return made.emplace(files, std::move(module)).first->second;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

class FinishWatch : public EventSubscriber {
  public:
    void OnFinished(TaskFinished finished) {
        done = true;
        result = finished.result;
    }
    bool done = false;
    int result = -1;
};

// The program folder of the updater's side, with the build's generated skin.
struct Program {
    testdir::TempDir home;
    Program() {
        ::setenv("REFRESHKIT_HOME", home.path().c_str(), 1);
        // The pipe's folder (mkdtemp makes it private): the lobby link meets no lobby of the
        // user's.
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/self/exe", error);
        fs::create_directory_symlink(exe.parent_path() / "skin", home / "skin", error);
        Refreshkit::StartRefreshkitLog(Refreshkit::ConfiguredLogLevel());
    }
    ~Program() {
        std::error_code error;
        fs::remove(home / "skin", error);
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_UpdaterModule(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const Module& module = ServedModule(files);
    Program& program = TheProgram();
    UpdaterApp app(program.home / "Refreshkit");
    if (!UpdaterApp::LoadSkinSet(0)) {
        state.SkipWithError("no skin beside the program");
        return;
    }
    QObject dialog;
    UpdateController controller(app);
    UpgradePanel panel(app);
    panel.CreatePanelWindow(&dialog);
    panel.SetWindowPos(UpgradePanel::HWND_TOPMOST, 0, 0, UpgradePanel::kWidth,
                       UpgradePanel::kHeight, UpgradePanel::SWP_NOMOVE);
    panel.InitTaskList(controller.TaskManager());
    // No lobby serves the pipe: the controller keeps the panel, adds the tasks and releases each
    // at its end.
    controller.Start(&dialog, &panel);
    controller.TaskManager().AddServer("", TheHost().url, 0, 0);
    panel.show();
    Testing::CPaintCount counter(&panel.List());
    FinishWatch watch;
    panel.List().taskFinished.Connect(&watch, &FinishWatch::OnFinished);
    const std::string local = "games\\" + module.key + "\\";
    double cpu = 0;
    long paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDirectoryTree(program.home / "games");
        RemoveDirectoryTree(program.home / "Update");
        watch.done = false;
        counter.count = 0;
        QApplication::processEvents();
        const double before = ProcessCpuSeconds();
        state.ResumeTiming();
        controller.AddUpdateTask(module.key, module.key, local, "Update/" + module.key + "/",
                                 "Update\\" + module.key + "\\", 0, kTaskDownload | kTaskInstall);
        while (!watch.done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        cpu += ProcessCpuSeconds() - before;
        paints += counter.count;
        if (watch.result != 0) {
            state.SkipWithError("the update failed");
            break;
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu * 1000 / n;
    state.counters["list_paints"] = static_cast<double>(paints) / n;
    state.SetItemsProcessed(state.iterations() * files);
    panel.hide();
}
BENCHMARK(BM_UpdaterModule)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runs a tool and waits for it; its processor time, or a negative number when it failed.
double RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void BM_CurlUnzipFloor(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const Module& module = ServedModule(files);
    testdir::TempDir work;
    // One curl for every archive, as the updater fetches them one after the other.
    const std::string config = work / "curl.cfg";
    {
        std::ofstream out(config);
        for (const std::string& archive : module.archives) {
            out << "url = \"" << TheHost().url << "Update/" << module.key << "/" << archive
                << "\"\noutput = \"" << work / ("dl/" + archive) << "\"\n";
        }
    }
    double curlCpu = 0, unzipCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDirectoryTree(work / "dl");
        RemoveDirectoryTree(work / "out");
        fs::create_directories(work / "dl");
        state.ResumeTiming();
        const double fetched = RunTool({"curl", "-s", "-f", "-K", config});
        const double unpacked =
            RunTool({"unzip", "-qq", "-o", work / "dl/*.zip", "-d", work / "out"});
        if (fetched < 0 || unpacked < 0) {
            state.SkipWithError("curl or unzip failed");
            break;
        }
        curlCpu += fetched;
        unzipCpu += unpacked;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = (curlCpu + unzipCpu) * 1000 / n;
    state.counters["curl_cpu_ms"] = curlCpu * 1000 / n;
    state.counters["unzip_cpu_ms"] = unzipCpu * 1000 / n;
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_CurlUnzipFloor)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!StartHostProcess()) {
        std::fprintf(stderr, "the host did not start\n");
        return 1;
    }
    const int rc = Bench::RunWithQt(argc, argv);
    StopHostProcess();
    return rc;
}
