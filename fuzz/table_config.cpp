// A game's room config.ini comes with a downloaded module. Whatever its [config] holds, and for
// any table and seat count, the field lays out without a fault: its size is 0 or covers the
// window, every hit names a table and seat that exist, and the scroll position stays in range.
// Input: one byte of table count, one of seats a table, then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "room/RoomField.h"

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = Fuzz::Folder("fuzz-tableconfig") + "/config.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    constexpr int kWidth = 541;
    constexpr int kHeight = 477;
    CRoomField field;
    field.Init(data[0], CRoomField::kRoomTypeTable, 1, data[1] % 16);
    field.LoadTableConfig(g_file);
    field.SetPictureSizes(96, 44, 28, 28, 12, 12);
    field.Layout(kWidth, kHeight);
    field.SetTablesLoaded(true);
    if (!field.IsEmpty() && (field.FieldWidth() < kWidth || field.FieldHeight() < kHeight)) {
        std::abort();
    }
    if (field.SeatsPerTable() > RoomTable::kMaxSeats) std::abort();
    // A grid of about 40 x 40 points over the field and its edges.
    const int stepY = std::max(3, (field.FieldHeight() + 40) / 40);
    for (int y = -20; y < field.FieldHeight() + 20; y += stepY) {
        for (int x = -20; x < kWidth + 20; x += 15) {
            const auto hit = field.HitTest(x, y);
            if (!hit) continue;
            if (field.Seat(hit->table, hit->seat) == nullptr) std::abort();
            const int action = field.ClickAction(*hit);
            if (action != kSeatSit && action != kSeatSitLocked) std::abort();  // all chairs free
        }
    }
    const int top = field.ClampScroll(1 << 30, kHeight);
    if (top < 0 || field.ClampScroll(-(1 << 30), kHeight) != 0) std::abort();
    return 0;
}
