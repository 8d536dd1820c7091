// A flood of chat lines into a shown chat view, as the game server's lines reach the room's side
// panel: each line appended, then the events the window system has for the view handled (its
// paint among them) before the next line, as between two messages of the link. The view lays out
// the lines that follow each other closely together and keeps its last lines only; the
// alternative appends each line to a plain rich-text view that keeps them all, as the view was
// first built. Goal: 20,000 lines in under 5 s; lines_per_s is the rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <string>

#include "bench/QtBenchMain.h"
#include "skin/RichEditCtrlEx.h"

namespace {

constexpr int kLines = 20000;

std::string Line(int i) {
    return "[玩家" + std::to_string(i % 97) + "]：你好，这一局打得不错 " + std::to_string(i);
}

void Report(benchmark::State& state, int lines) {
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * lines, benchmark::Counter::kIsRate);
}

void BM_ChatViewFlood(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QWidget host;
        host.resize(260, 300);
        CRichEditCtrlEx view;
        view.CreateControl(&host, 1, ES_READONLY);
        view.resize(260, 300);
        host.show();
        QApplication::processEvents();
        for (int i = 0; i < lines; ++i) {
            view.AppendText(Line(i), RGB(0, 0, 0));
            QApplication::processEvents();
        }
        view.EndBatch();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.document()->blockCount());
    }
    Report(state, lines);
}
BENCHMARK(BM_ChatViewFlood)
    ->Name("chat_view_flood")
    ->Arg(2000)
    ->Arg(kLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The alternative: every line appended at once, the view scrolled to it, all lines kept.
void BM_PlainViewFlood(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QTextBrowser view;
        view.resize(260, 300);
        view.show();
        QApplication::processEvents();
        for (int i = 0; i < lines; ++i) {
            QTextCursor cursor(view.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QString::fromStdString(Line(i)));
            cursor.insertBlock();
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(view.document()->blockCount());
    }
    Report(state, lines);
}
BENCHMARK(BM_PlainViewFlood)
    ->Name("chat_plain_view_flood")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return Bench::RunWithQt(argc, argv); }
