// Loading a skin image with the hand premultiplication against Qt's own conversion to the
// premultiplied format; both decode the same 256 x 256 PNG with alpha. And a skin image loaded
// again, from the cache of decoded pictures (the file read and compared), against its decode.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "util/Image.h"

namespace {

// The picture is written on the first call and its path kept for the process; main removes the
// directory once the benchmarks are done.
const std::string& SamplePng() {
    static const std::string path = [] {
        // mkdtemp replaces the six X in place, so the template has to be a writable array.
        char pattern[] = "/tmp/bench_image_XXXXXX";
        const std::string dir = mkdtemp(pattern);
        QImage image(256, 256, QImage::Format_ARGB32);
        for (int y = 0; y < 256; ++y) {
            // Alpha runs from 0 at the top left to 255 at the bottom right, so the pixels go from
            // transparent to opaque. Pixel (255, 1) has red 255 and alpha 128, which premultiplies
            // to red 128.
            for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgba(x, y, x ^ y, (x + y) / 2));
        }
        const std::string file = dir + "/sample.png";
        image.save(QString::fromStdString(file));
        return file;
    }();
    return path;
}

std::string SampleBytes() {
    std::ifstream in(SamplePng(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_LoadSkinImage(benchmark::State& state) {
    for (auto _ : state) {
        // Read again in each pass, so the time includes the file access, as QImage(path) does in
        // BM_QtPremultiplied.
        std::string bytes = SampleBytes();
        QImage image = DecodeSkinImage(bytes);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadSkinImage)->Name("image_load_skin_premultiply");

void BM_LoadSkinImageCached(benchmark::State& state) {
    // Loaded ahead of the timed loop, so this first load is not measured.
    auto kept = LoadSkinImage(SamplePng());  // a window holds it
    for (auto _ : state) {
        auto image = LoadSkinImage(SamplePng());
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadSkinImageCached)->Name("image_load_skin_cached");

void BM_QtPremultiplied(benchmark::State& state) {
    const QString path = QString::fromStdString(SamplePng());
    for (auto _ : state) {
        QImage image(path);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QtPremultiplied)->Name("image_load_qt_premultiply");

void BM_PremultiplyOnly(benchmark::State& state) {
    QImage source(QString::fromStdString(SamplePng()));
    // Pins the straight-alpha format, whatever format the PNG reader returned.
    source = source.convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        // A deep copy gives each pass pixels that are not yet premultiplied. Its cost is part of
        // the figure, as the new image is in BM_QtPremultiplyOnly.
        QImage image = source.copy();
        PremultiplyAlpha(image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PremultiplyOnly)->Name("image_premultiply_by_hand");

void BM_QtPremultiplyOnly(benchmark::State& state) {
    QImage source(QString::fromStdString(SamplePng()));
    source = source.convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        // The source stays unchanged, so each pass converts the same straight-alpha pixels into a
        // new image.
        QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_QtPremultiplyOnly)->Name("image_premultiply_qt");

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // SamplePng returns the file, so its parent is the directory mkdtemp made. With ec, a failed
    // removal does not throw.
    std::filesystem::remove_all(std::filesystem::path(SamplePng()).parent_path(), ec);
    return 0;
}
