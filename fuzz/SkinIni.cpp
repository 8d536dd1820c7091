// Skin INI files arrive in downloaded skin packages: every reader must take any bytes.
#include "util/SkinIni.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "util/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = Fuzz::Folder("fuzz-skinini") + "/skin.ini";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    // Names from the input itself reach keys the fixed names never would.
    const std::string head(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
    const std::string inputName = AnsiToUtf8(head.substr(0, head.find_first_of("=\r\n]")));
    const std::string sections[] = {"config", "频道", "", inputName};
    const std::string keys[] = {"key", "系统", "", inputName};
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            (void)IniReadString(section, key, file);
            (void)IniReadInt(section, key, file);
            (void)IniReadColor(section, key, file);
            (void)IniReadRect(section, key, file);
            (void)IniReadPoint(section, key, file);
            (void)IniReadSize(section, key, file);
        }
    }
    std::remove(file.c_str());
    return 0;
}
