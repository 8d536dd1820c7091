// The player list scrolled and hovered with 1,000 and 10,000 rows: painting the rows in view
// from the sorted order, against keeping one bitmap of the whole content and copying from it
// (that bitmap is 697 x 20 x 4 bytes a row: 56 MB for 1,000 rows, so only 1,000 are tried).
// One player joining, changing his gold and leaving a room of 100, 1,000 and 10,000: the row
// placed in the list's order and the list laid out, against the exchange sort of every row that
// the list was first defined with. Goal: under 1 ms at 10,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <memory>
#include <string>

#include "bench/QtBenchMain.h"
#include "skin/PlayerListWnd.h"
#include "skin/tests/PlayerSortReference.h"
#include "util/Font.h"

namespace {

constexpr int kWidth = 697;  // the sum of the columns below
constexpr int kHeight = 400;

std::unique_ptr<CPlayerListWnd> MakeList(int rows, int height) {
    PlayerListSkin skin;
    skin.normalBkg = RGB(255, 255, 255);
    skin.hoverBkg = RGB(220, 230, 255);
    skin.selectedBkg = RGB(255, 220, 220);
    skin.font = GetFont("宋体,12,0");
    skin.columnWidths = "15,22,81,81,81,51,81,41,41,41,41,41,80";
    auto list = std::make_unique<CPlayerListWnd>(nullptr, nullptr);
    list->Init(skin);
    list->resize(kWidth + 14, height);
    for (int i = 1; i <= rows; ++i) {
        std::vector<std::string> texts(13, std::to_string(i % 97));
        texts[0] = std::to_string(i % 3);
        texts[2] = "玩家" + std::to_string(i);
        list->SetItem(i, i % 50, i == rows, texts);
    }
    list->Order();
    return list;
}

void Hover(CPlayerListWnd& list, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(100, y), QPointF(100, y), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
}

void BM_ScrollPaintRowsInView(benchmark::State& state) {
    auto list = MakeList(static_cast<int>(state.range(0)), kHeight);
    QImage target(list->size(), QImage::Format_ARGB32_Premultiplied);
    const int rows = static_cast<int>(state.range(0));
    int offset = 0;
    for (auto _ : state) {
        offset = (offset + 80) % (rows * 20 - kHeight);
        list->OnMessage(WM_SKINSCROLL, 1, offset);
        list->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollPaintRowsInView)->Name("playerlist_scroll_paint_in_view")->Arg(1000)->Arg(10000);

void BM_HoverPaintOneRow(benchmark::State& state) {
    auto list = MakeList(static_cast<int>(state.range(0)), kHeight);
    QImage target(list->size(), QImage::Format_ARGB32_Premultiplied);
    list->render(&target);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        Hover(*list, second ? 30 : 10);
        const int64_t key = list->HoverKey();
        list->render(&target, list->RowRect(key).topLeft(), QRegion(list->RowRect(key)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HoverPaintOneRow)->Name("playerlist_hover_paint_row")->Arg(1000)->Arg(10000);

// A list as tall as its content, rendered once into one bitmap of it.
struct WholeBitmap {
    explicit WholeBitmap(int rows)
        : list(MakeList(rows, rows * 20)),
          content(kWidth, rows * 20, QImage::Format_ARGB32_Premultiplied) {
        list->render(&content);
    }
    std::unique_ptr<CPlayerListWnd> list;
    QImage content;
};

// The alternative: the whole content rendered once into one bitmap; a scroll copies the view.
void BM_ScrollCopyWholeBitmap(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const WholeBitmap bitmap(rows);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        offset = (offset + 80) % (rows * 20 - kHeight);
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), bitmap.content, QRect(0, offset, kWidth, kHeight));
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollCopyWholeBitmap)->Name("playerlist_scroll_copy_whole_bitmap")->Arg(1000);

// The alternative's hover: the row drawn again into the big bitmap, then the view copied.
void BM_HoverWholeBitmap(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    WholeBitmap bitmap(rows);
    CPlayerListWnd* whole = bitmap.list.get();
    QImage& content = bitmap.content;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        Hover(*whole, second ? 30 : 10);
        const QRect row = whole->RowRect(whole->HoverKey());
        whole->render(&content, row.topLeft(), QRegion(row));
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), content, QRect(0, 0, kWidth, kHeight));
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HoverWholeBitmap)->Name("playerlist_hover_whole_bitmap")->Arg(1000);

// A room's row: VIP level, status, name, gold and the rest, as the side panel fills them.
std::vector<std::string> RoomRow(int i, int gold) {
    std::vector<std::string> texts(13, "0");
    texts[0] = std::to_string(i % 3);
    texts[2] = "玩家" + std::to_string(i);
    texts[3] = std::to_string(gold);
    return texts;
}

// A join, a gold change and a leave, each followed by the layout the next paint makes.
void BM_OneChangePlaced(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto list = MakeList(rows, kHeight);
    const int64_t joining = rows + 1;
    int gold = 0;
    for (auto _ : state) {
        list->SetItem(joining, 0, true, RoomRow(rows + 1, ++gold));
        benchmark::DoNotOptimize(list->HitTest(100, 10));
        list->SetItem(rows / 2, 0, true, RoomRow(rows / 2, ++gold));
        benchmark::DoNotOptimize(list->HitTest(100, 10));
        list->RemoveItem(joining);
        benchmark::DoNotOptimize(list->HitTest(100, 10));
    }
    state.counters["changes"] =
        benchmark::Counter(3.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneChangePlaced)
    ->Name("playerlist_one_change_placed")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The alternative: every change sorts every row again with the exchange sort.
void BM_OneChangeExchangeSort(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PlayerRows all;
    for (int i = 1; i <= rows; ++i) all[i] = PlayerListItem{i % 50, RoomRow(i, i), {}};
    int gold = 0;
    for (auto _ : state) {
        all[rows / 2].texts = RoomRow(rows / 2, ++gold);
        benchmark::DoNotOptimize(SkinTest::ExchangeSortPlayerRows(all, false, rows));
    }
    state.counters["changes"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneChangeExchangeSort)
    ->Name("playerlist_one_change_exchange_sort")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return Bench::RunWithQt(argc, argv); }
