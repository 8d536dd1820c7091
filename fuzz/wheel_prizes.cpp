// Arbitrary bytes as the lucky wheel's config.lua (it comes with the program files from the
// host): the reader runs it in the sandbox and reads at most its cap of prizes, without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "service/WheelPrizes.h"
#include "util/LuaWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = Fuzz::Folder("fuzz_wheel_prizes") + "/config.lua";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A file that does not run within small limits would only spend the reader's own limits on
    // the same failure.
    {
        CLuaWrapper probe(2'000'000, 16u << 20);
        if (!probe.DoFile(path)) return 0;
    }
    const auto prizes = ReadWheelPrizes(path);
    if (prizes.size() > static_cast<size_t>(kMaxWheelPrizes)) std::abort();
    return 0;
}
