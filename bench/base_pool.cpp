// Pooled Alloc/Free against new/delete, one and four threads; log lines through the writer.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/LogThread.h"
#include "base/MemoryPool.h"

namespace {

// Carries the same 48-byte payload as Plain, so the two runs of BM_AllocFree differ only in the
// base class.
struct Pooled : Base::CMemoryPool_Public<Pooled, 5> {
    char payload[48];
};
struct Plain {
    char payload[48];
};

template <class T>
void BM_AllocFree(benchmark::State& state) {
    for (auto _ : state) {
        T* a = new T;
        // The second object is allocated while the first is still live, so it cannot reuse the
        // first one's block.
        T* b = new T;
        // Lets the pointers escape, or the compiler could drop the new and delete pairs
        // altogether.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        delete a;
        delete b;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AllocFree<Pooled>)->Name("pool_alloc_free")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_AllocFree<Plain>)->Name("new_delete")->Threads(1)->Threads(4)->UseRealTime();

// Lines queued by the producer; the writer drains them to a file in a temporary folder.
void BM_LogLines(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "bench-log";
    std::filesystem::create_directories(dir);
    Base::CLogThread::Instance().SetProgramDir(dir.string());
    StartLog(LOG_DEBUG);
    int64_t n = 0;
    for (auto _ : state) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMsg line %lld with some text",
                  static_cast<long long>(n));
        ++n;
        // True at every 1024th line (1024, 2048, ...): the producer then spins with the clock
        // paused until Queued() is down to 512, which bounds the backlog without timing the wait.
        if ((n & 1023) == 0) {
            state.PauseTiming();
            while (Base::CLogThread::Instance().Queued() > 512) {
            }
            state.ResumeTiming();
        }
    }
    // Runs after the timed loop, so draining the rest does not count towards the rate; the folder
    // is removed only after this and StopLog.
    while (Base::CLogThread::Instance().Queued() > 0) {
    }
    StopLog();
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_LogLines)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
