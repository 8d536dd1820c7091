// set.lock and the per-user settings files are the lobby's own, but they sit on disk where
// anything may have changed them. The writer must take any bytes without a fault, and when it
// refuses a file it must leave it exactly as it was. (What it writes is the INI class's form of
// the file, which for junk lines need not read back as the profile reader read the original.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "data/IniWriter.h"
#include "fuzz/FuzzFolder.h"
#include "util/SkinIni.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = Fuzz::Folder("fuzz-lobby-ini") + "/settings.ini";
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << before;
    }
    const bool written = WriteIniEntries(
        file,
        {{"lobby", "temppath", "skin2\\"}, {"login", "remember", "1"}, {"用户", "帐号", "玩家"}});
    if (!written && ReadAll(file) != before) __builtin_trap();
    (void)IniReadString("lobby", "temppath", file);
    std::remove(file.c_str());
    return 0;
}
