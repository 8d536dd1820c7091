// File digests and archive extraction of the updater against the system tools, in one run:
// Md5Hasher::HashFile against `md5sum`, CUnzipper::ExtractArchive against `unzip`, on 64 MiB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "updater/Core/FilePath.h"
#include "updater/Core/Md5Hasher.h"
#include "updater/Core/Unzipper.h"
#include "testing/TempDir.h"
#include "testing/ZipWriter.h"

namespace {

// Both inputs hold this many bytes unpacked, 67108864 in one plain file or in 16 archive entries
// of 4194304, so the four benchmarks report their rates over the same amount.
constexpr size_t kSize = 64u << 20;

// Text-like bytes that deflate to about a third.
std::string MakeData(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"lobby ", "room ",   "table ",  "seat ",  "chess ",
                                         "card ",  "update ", "module ", "score ", "player "};
    std::string out;
    // The last append overshoots by at most six bytes, as the longest word has seven, so the slack
    // avoids a reallocation before resize cuts the text to length.
    out.reserve(size + 16);
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        // The top four bits choose: 3 of their 16 values add a single capital letter, the others a
        // word. The same seed gives the same bytes in every run.
        if ((x >> 28) < 3) {
            out += static_cast<char>('A' + ((x >> 16) % 26));
        } else {
            out += kWords[(x >> 16) % 10];
        }
    }
    out.resize(size);
    return out;
}

struct Files {
    testdir::TempDir dir;
    std::string plain;
    std::string archive;
    Files() {
        plain = dir / "plain.bin";
        testdir::WriteFile(plain, MakeData(kSize, 7));
        archive = dir / "pack.zip";
        testzip::Writer zip(archive);
        for (int i = 0; i < 16; ++i) {
            zip.Add("data/part" + std::to_string(i) + ".dat", MakeData(kSize / 16, 100 + i));
        }
        if (!zip.Close()) std::abort();
    }
};

Files& Shared() {
    // Built on the first call, which each benchmark makes ahead of its timed loop, so generating
    // and zipping the data is not measured.
    static Files files;
    return files;
}

// True needs a shell that started and a command that exited with 0. The shell's start counts in
// the measured time.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

void BM_Md5HasherFile(benchmark::State& state) {
    Files& f = Shared();
    for (auto _ : state) {
        const std::string digest = Md5Hasher::HashFile(f.plain);
        if (digest.size() != 32) state.SkipWithError("no digest");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Md5HasherFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sumTool(benchmark::State& state) {
    Files& f = Shared();
    const std::string command = "md5sum '" + f.plain + "' > /dev/null";
    for (auto _ : state) {
        if (!Run(command)) state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
// The tool works in a child process, whose processor time is not this process's, so only wall time
// compares the two sides.
BENCHMARK(BM_Md5sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipperExtract(benchmark::State& state) {
    Files& f = Shared();
    const std::string out = f.dir / "ours";
    for (auto _ : state) {
        // Passes after the first extract over the files of the one before, as the unzip runs do.
        if (!CUnzipper::ExtractArchive(f.archive, out, false))
            state.SkipWithError("extract failed");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    RemoveDirectoryTree(out);
}
BENCHMARK(BM_UnzipperExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipTool(benchmark::State& state) {
    Files& f = Shared();
    const std::string out = f.dir / "tool";
    // Without -o, unzip would ask before replacing the files left by the previous pass.
    const std::string command = "unzip -o -qq '" + f.archive + "' -d '" + out + "'";
    for (auto _ : state) {
        if (!Run(command)) state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    RemoveDirectoryTree(out);
}
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
