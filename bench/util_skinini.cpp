// One skin value read from a config.ini of 800 keys: IniReadString (reads and scans the file
// each time, as the private-profile reader does) against QSettings (parses once and caches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QSettings>
#include <filesystem>
#include <fstream>

#include "util/SkinIni.h"

namespace {

const std::string& SkinFile() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("bench_skin_" + std::to_string(getpid()) + ".ini"))
                                     .string();
        std::ofstream out(file, std::ios::binary);
        for (int s = 0; s < 40; ++s) {
            out << "[section" << s << "]\r\n";
            for (int k = 0; k < 20; ++k) out << "key" << k << "pt=" << s << "," << k << "\r\n";
        }
        return file;
    }();
    return path;
}

void BM_IniReadPoint(benchmark::State& state) {
    const std::string& file = SkinFile();
    for (auto _ : state) benchmark::DoNotOptimize(IniReadPoint("section39", "key19pt", file));
}
BENCHMARK(BM_IniReadPoint)->Name("skinini_read_last_key");

void BM_QSettings(benchmark::State& state) {
    const QString file = QString::fromStdString(SkinFile());
    for (auto _ : state) {
        QSettings settings(file, QSettings::IniFormat);
        benchmark::DoNotOptimize(settings.value("section39/key19pt"));
    }
}
BENCHMARK(BM_QSettings)->Name("qsettings_read_last_key");

}  // namespace

BENCHMARK_MAIN();
