// Stored secrets are read back from files that anyone may have edited: any text, in either form,
// is refused without harm and never opens, and any text protected here opens to itself.
#include "platform/Protect.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using Platform::ProtectForm;
using Platform::UnprotectResult;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-protect-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    ::setenv("LOBBY_PROTECT_DIR", (folder + "/keys").c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ProtectForm form : {ProtectForm::Hex, ProtectForm::Base64}) {
        std::string plain = "untouched";
        const UnprotectResult result = Platform::Unprotect(text, form, plain);
        // Nothing made outside this run's key can open under it.
        if (result == UnprotectResult::Opened || result == UnprotectResult::NoKey ||
            plain != "untouched") {
            std::abort();
        }
        const auto stored = Platform::Protect(text, form);
        if (!stored || Platform::Unprotect(*stored, form, plain) != UnprotectResult::Opened ||
            plain != text) {
            std::abort();
        }
    }
    return 0;
}
