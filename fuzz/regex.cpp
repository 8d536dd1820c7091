// (flags, pattern, text) from arbitrary bytes: compile and search, also with a context going on
// after each match. Nothing may crash, and every reported span must lie inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "updater/Core/Regexp.h"

namespace {

void CheckResult(const RegexMatchResult& r, int length) {
    if (!r.IsMatched()) return;
    for (int g = 0; g <= r.MaxGroupNumber(); ++g) {
        const int a = r.GetGroupStart(g), b = r.GetGroupEnd(g);
        if (a == -1 && b == -1 && g > 0) continue;
        if (a < 0 || a > b || b > length) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int flags = data[0] & 63;
    // The pattern runs up to the first zero byte; the text is the rest.
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    const std::string pattern = rest.substr(0, cut);
    const std::string text = cut == std::string::npos ? rest : rest.substr(cut + 1);

    Regexp re(pattern, flags);
    re.SetLimits(20000, 1u << 16);
    const int length = static_cast<int>(text.size());
    CheckResult(re.Match(text.data(), length), length);

    RegexContext ctx;
    for (int i = 0; i < 8; ++i) {
        const RegexMatchResult r = re.Match(text.data(), length, -1, &ctx);
        CheckResult(r, length);
        if (!r.IsMatched()) break;
    }
    return 0;
}
