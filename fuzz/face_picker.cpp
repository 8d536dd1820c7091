// Face tables come with skin packages: the face picker's reader must take any bytes, give at
// most one face a cell and agree with the table read without a cell limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "room/FaceDlg.h"
#include "skin/ChatText.h"

namespace {
constexpr size_t kCells = 40;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Fuzz::Folder("fuzz-faces") + "/";
    FILE* out = std::fopen((folder + "config.ini").c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const PickerFaces picker = ReadPickerFaces(folder, kCells);
    if (picker.num < 0) std::abort();
    const FaceConfig whole = ReadFaceConfig(folder);
    if (whole.num != picker.num) std::abort();
    for (const auto& [index, face] : picker.faces) {
        if (index < 0 || static_cast<size_t>(index) >= kCells || index >= picker.num) std::abort();
        // The cell's face is the start of the same key's value in the whole table.
        const std::string& value = whole.values.at(static_cast<size_t>(index));
        if (value.compare(0, face.code.size(), face.code) != 0) std::abort();
    }
    return 0;
}
