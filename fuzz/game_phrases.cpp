// A game's pun.ini comes with its update package: the phrase reader must take any bytes, keep
// to its limit and number the phrases from 0 without a gap.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "room/GameDlg.h"

namespace {
constexpr int kLimit = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = "/tmp/fuzz_phrases_" + std::to_string(getpid()) + "/";
    static const bool made = [] {
        return mkdir(folder.c_str(), 0700) == 0 || access(folder.c_str(), W_OK) == 0;
    }();
    if (!made) return 0;
    const std::string file = folder + "pun.ini";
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
