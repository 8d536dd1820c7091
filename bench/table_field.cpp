// A player changing seats in a room of 100 tables: the field redraws the two tables into its
// back buffer and copies the visible part, against rendering the whole field again for each
// change. Pictures from the default skin of the build folder (run from there, or set
// LOBBY_HOME to it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>
#include <string>

#include "bench/QtBenchMain.h"
#include "room/RoomWnd2D.h"
#include "util/Path.h"

namespace {

std::unique_ptr<CRoomWnd2D> MakeField() {
    Room2DColours colours;
    colours.background = RGB(240, 244, 248);
    auto field = std::make_unique<CRoomWnd2D>();
    field->BuildControls(GetExeDir() + "resource\\", 4, colours, "宋体,12,0", "宋体,13,0",
                         "宋体,12,0");
    field->resize(541, 477);
    field->Init(100, 2, 1, 3);
    field->LoadTableSkin("testgame");
    for (int table = 0; table < 100; ++table) {
        for (int seat = 0; seat < 2; ++seat) {
            const int64_t id = 1000 + table * 4 + seat;
            field->SeatPlayer(id, "玩家" + std::to_string(id), seat, seat == 1, 0, false, table,
                              seat);
        }
    }
    field->SetTablesLoaded(true);
    return field;
}

// One player walks between the free chairs of tables 0 and 1.
void BM_SeatChangeRedrawsTwoTables(benchmark::State& state) {
    auto field = MakeField();
    if (field->Field().UnitWidth() == 0 || field->HeadCount() == 0) {
        state.SkipWithError("no default skin: run from the build folder or set LOBBY_HOME");
        return;
    }
    QImage target(field->size(), QImage::Format_ARGB32_Premultiplied);
    field->render(&target);  // the first paint renders the whole field
    bool second = false;
    for (auto _ : state) {
        second = !second;
        field->SeatPlayer(7, "走动的玩家", 2, false, 3, true, second ? 1 : 0, 2);
        field->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SeatChangeRedrawsTwoTables)->Name("tablefield_seat_change_two_tables");

void BM_SeatChangeRendersTheWholeField(benchmark::State& state) {
    auto field = MakeField();
    if (field->Field().UnitWidth() == 0 || field->HeadCount() == 0) {
        state.SkipWithError("no default skin: run from the build folder or set LOBBY_HOME");
        return;
    }
    QImage target(field->size(), QImage::Format_ARGB32_Premultiplied);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        field->SeatPlayer(7, "走动的玩家", 2, false, 3, false, second ? 1 : 0, 2);
        field->Rebuild();
        field->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SeatChangeRendersTheWholeField)->Name("tablefield_seat_change_whole_field");

}  // namespace

int main(int argc, char** argv) { return Bench::RunWithQt(argc, argv); }
