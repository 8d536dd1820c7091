// A game's pun.ini comes with its update package: the phrase reader must take any bytes, keep
// to its limit and number the phrases from 0 without a gap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "room/GameDlg.h"

namespace {
constexpr int kLimit = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Fuzz::Folder("fuzz-phrases") + "/pun.ini";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const std::map<int, std::string> phrases = ReadPhrases(file, kLimit);
    if (phrases.size() > static_cast<size_t>(kLimit)) std::abort();
    int expected = 0;
    for (const auto& [index, text] : phrases) {
        if (index != expected++) std::abort();
    }
    return 0;
}
