/*
 * Copies a name byte by byte and writes the risky bytes as two hex digits, so "a/b" becomes
 * "a%2Fb".
 */
#include "data/SafeFileName.h"

namespace {

bool NeedsEscape(char c, bool first) {
    // The dot counts only in front: ".." becomes "%2E.", while "a.b" stays as it is.
    return c == '/' || c == '\\' || c == ':' || c == '\0' || c == '%' || (first && c == '.');
}

}  // namespace

std::string SafeFileName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!NeedsEscape(c, i == 0)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}
