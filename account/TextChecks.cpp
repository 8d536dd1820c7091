/*
 * Classifies texts byte by byte without decoding them, except for the GBK check, which converts
 * there and back and compares.
 */
#include "account/TextChecks.h"

#include <algorithm>

#include "util/CodePage.h"

namespace {

// A plain char may be signed; without the cast a byte such as 0xE4 would be negative and never
// reach 0x80.
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool IsAccountByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' ||
           c == '.' || IsHighByte(c);
}

}  // namespace

bool HasNonAsciiChar(std::string text) {
    return text.size() >= 2 && std::any_of(text.begin(), text.end(), IsHighByte);
}

bool IsAccountCharset(std::string text) {
    return std::all_of(text.begin(), text.end(), IsAccountByte);
}

bool IsAllDigits(std::string text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasCharOutsideGbk(const std::string& text) {
    // A character without a GBK form comes back from the round trip as '?'.
    return AnsiToUtf8(Utf8ToAnsi(text)) != ValidUtf8(text);
}
