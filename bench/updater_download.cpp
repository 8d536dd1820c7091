// The updater's downloads of a task against the one-call download, in one run: DownLoader::
// DownloadAll of 200 small archives (one easy handle, each archive checked by size and MD5 and
// renamed into place) against 200 calls of DownloadToFile, both from the local HTTP host.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/HttpHost.h"
#include "testing/TempDir.h"
#include "testing/ZipWriter.h"
#include "updater/Core/DownLoader.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/Md5Hasher.h"
#include "updater/Core/Parser.h"
#include "updater/Core/UpdateTaskManager.h"
#include "util/Download.h"

namespace {

namespace fs = std::filesystem;
// Two ways of fetching the same archives are timed: through an UpdateTask with its parsed list,
// and with one DownloadToFile call per archive. Module writes the archives and the list and serves
// them from a local host; both benchmarks share that one instance. Each iteration first clears its
// target folder with the timer paused, so the files of the previous round are gone and the
// clearing is not measured.
constexpr int kFiles = 200;

// A module of kFiles files on a local host, and a program folder for the tasks.
struct Module {
    testdir::TempDir home;
    testdir::TempDir served;
    // Declared after the folders, so the host is destroyed before the folder it serves.
    std::unique_ptr<Testing::CHttpHost> host;
    Module() {
        ::setenv("REFRESHKIT_HOME", home.path().c_str(), 1);
        const std::string folder = served / "Update/B";
        fs::create_directories(folder);
        std::string xml = "<List Version=\"1\"><Directory>";
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file" + std::to_string(i) + ".dat";
            const std::string content(2048, static_cast<char>('a' + i % 26));
            const std::string archive = folder + "/" + name + ".zip";
            {
                testzip::Writer zip(archive);
                zip.Add(name, content);
                // The archive must be closed before it is read back below, as ZipSize and ZipMD5
                // describe the finished file.
                if (!zip.Close()) std::abort();
            }
            const std::string bytes = testdir::ReadFile(archive);
            // Size and MD5 belong to the unpacked content, ZipSize and ZipMD5 to the archive. The
            // literal 2048 has to match the length of content above.
            xml += "<File Name=\"" + name + "\" Size=\"2048\" ZipSize=\"" +
                   std::to_string(bytes.size()) + "\" MD5=\"" + Md5Hasher::HashBytes(content) +
                   "\" ZipMD5=\"" + Md5Hasher::HashBytes(bytes) + "\"/>";
        }
        xml += "</Directory></List>";
        testzip::Writer list(folder + "/B.xml.zip");
        list.Add("B.xml", xml);
        if (!list.Close()) std::abort();
        host = std::make_unique<Testing::CHttpHost>(served.path());
        if (!host->Start()) std::abort();
    }
};

// Built on the first call, which both benchmarks make before their loops, so the setup time stays
// out of the results.
Module& Shared() {
    static Module module;
    return module;
}

void BM_TaskDownloadAll(benchmark::State& state) {
    Module& m = Shared();
    UpdateTaskManager manager;
    manager.AddServer("", m.host->Url("/"), 0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDirectoryTree(m.home / "Update");
        const int id = manager.AddTask("B", "B", 0, "Update/B/B.xml.zip", "Update/B/", "games\\b\\",
                                       "Update\\B\\", kTaskDownload);
        UpdateTask* task = manager.GetTask(id);
        const std::string list = task->ProgramPath("Update\\B\\B.xml.zip");
        // The list has to be fetched and parsed first, because it names the files of the task;
        // this preparation is not timed.
        if (!task->GetDownloader()->DownloadFile(task->ListPath(), list, nullptr) ||
            !task->GetParser()->Parse(list)) {
            state.SkipWithError("no list");
            break;
        }
        state.ResumeTiming();
        if (!task->GetDownloader()->DownloadAll()) state.SkipWithError("download failed");
        state.PauseTiming();
        manager.RemoveTask(id);
        // The timer must be running when the body ends: the next iteration starts with
        // PauseTiming, and the end of the loop stops the timer as well.
        state.ResumeTiming();
    }
    // An item is one file, so each iteration counts for 200.
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_TaskDownloadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadToFileCalls(benchmark::State& state) {
    Module& m = Shared();
    const std::string out = m.home / "plain";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDirectoryTree(out);
        fs::create_directories(out);
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            // Has to give the names Module wrote, such as file0.dat.zip for i = 0.
            const std::string name = "file" + std::to_string(i) + ".dat.zip";
            if (!DownloadToFile(m.host->Url("/Update/B/" + name), out + "/" + name)) {
                state.SkipWithError("download failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DownloadToFileCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
