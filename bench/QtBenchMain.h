// The main of a benchmark program whose benchmarks need a Qt application (offscreen unless a
// platform is named).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace Bench {

inline int RunWithQt(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace Bench
