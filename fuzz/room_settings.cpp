// The per-user settings file sits on disk where anything may have changed it. Whatever its
// [roomset] holds, the table preferences read without a fault; a stored password that does not
// open is either the clear value itself (written by an older version) or nothing, never some
// other text; and what was read, written to a file of its own, reads back the same with the
// password not in the clear.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "room/RoomSettings.h"
#include "util/SkinIni.h"

namespace {

std::string g_folder;

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = Fuzz::Folder("fuzz-roomset");
    ::setenv("LOBBY_PROTECT_DIR", (g_folder + "/keys").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = g_folder + "/user.ini";
    WriteAll(path, std::string(reinterpret_cast<const char*>(data), size));
    const RoomSettings read = ReadRoomSettings(path);
    if (!read.password.empty() && read.password != IniReadString("roomset", "password", path)) {
        __builtin_trap();
    }

    const std::string clean = g_folder + "/clean.ini";
    WriteAll(clean, "");
    if (!WriteRoomSettings(clean, read)) __builtin_trap();
    if (!(ReadRoomSettings(clean) == read)) __builtin_trap();
    // The stored value is a random nonce and box in base64: the password in the clear would show
    // in it, where a password of six characters or more comes by chance about once in a billion
    // runs. The key's own name is no sign of it ("ssword=A" across "password=A...").
    const std::string stored = IniReadString("roomset", "password", clean);
    if (read.password.size() >= 6 && stored.find(read.password) != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
