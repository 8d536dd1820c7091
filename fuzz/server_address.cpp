// svr.ini comes with the downloaded configuration: the server addresses it names must take any
// bytes. An address is used only when it is one host and one port at exactly one ':'; the lobby
// server is one draw among "lobbynum", and no draw is taken when there is none to choose.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "net/ServerAddress.h"
#include "util/Random.h"
#include "util/SkinIni.h"

namespace {

void CheckSplit(const std::string& text) {
    ServerAddress address;
    const size_t colon = text.find(':');
    const bool one = colon != std::string::npos && text.find(':', colon + 1) == std::string::npos;
    if (SplitServerAddress(text, address) != one) std::abort();
    if (!one) return;
    if (address.host != text.substr(0, colon)) std::abort();
    // A port of plain digits is its decimal value, as far as an int goes.
    const std::string port = text.substr(colon + 1);
    if (!port.empty() && port.size() <= 9 &&
        port.find_first_not_of("0123456789") == std::string::npos &&
        address.port != std::atoi(port.c_str())) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = Fuzz::Folder("fuzz-svr") + "/svr.ini";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    CheckSplit(IniReadString("authsvr", "adress", file));
    CheckSplit(IniReadString("signupsvr", "adress", file));
    // The input's own bytes as an address too, beyond what an INI line can hold.
    CheckSplit(std::string(reinterpret_cast<const char*>(data), size));

    const uint32_t seed =
        size >= 4 ? static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24)
                  : 7u;
    Utility::CRandom random(seed);
    std::string adress = "unset";
    const int count = IniReadInt("lobbysvr", "lobbynum", file);
    if (!PickLobbyAddress(file, random, adress)) {
        if (count > 0 || random.State() != seed || adress != "unset") std::abort();
        return 0;
    }
    Utility::CRandom expected(seed);
    const int index = expected.Choose(count);
    if (count <= 0 || index < 0 || index >= count || random.State() != expected.State()) {
        std::abort();
    }
    if (adress != IniReadString("lobbysvr", "adress" + std::to_string(index), file)) std::abort();
    CheckSplit(adress);
    return 0;
}
