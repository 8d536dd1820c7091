/*
 * Turns text into other text, pieces or numbers for callers that hold UTF-8 strings. Malformed
 * input gives an empty or zero result rather than an error. The functions keep no state between
 * calls. Only the GBK cut goes through the code page conversions; the case functions change ASCII
 * letters alone.
 */
#include "util/StringUtil.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "util/CodePage.h"

void FormatString(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy,
    // taken beforehand.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        out.clear();
    } else if (static_cast<size_t>(length) < sizeof buffer) {
        out.assign(buffer, static_cast<size_t>(length));
    } else {
        // A text of 511 bytes still fits the buffer with its terminator; 512 comes here. The
        // second pass writes its terminator onto the string's own.
        out.resize(static_cast<size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
}

// Empty fields are kept: "a,,b" gives 3 fields and "a," gives 2, the last empty, but an empty text
// gives none.
int SplitString(const std::string& text, char separator, std::vector<std::string>& out) {
    out.clear();
    if (text.empty()) return 0;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            out.emplace_back(text, start);
            break;
        }
        out.emplace_back(text, start, at - start);
        start = at + 1;
    }
    return static_cast<int>(out.size());
}

std::string TruncateGbk(const std::string& text, int maxBytes) {
    if (text.empty() || maxBytes <= 0) return std::string();
    const std::string gbk = Utf8ToAnsi(text);
    // The limit counts GBK bytes, so a text longer than maxBytes in UTF-8 may still come back
    // whole.
    if (gbk.size() <= static_cast<size_t>(maxBytes)) return text;
    return AnsiToUtf8(CutGbkBytes(gbk, static_cast<size_t>(maxBytes)));
}

std::string GetUrlHost(const std::string& url) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0;
    while (begin < url.size() && isBlank(url[begin])) ++begin;
    size_t end = begin;
    while (end < url.size() && !isBlank(url[end])) ++end;
    const std::string_view address(url.data() + begin, end - begin);
    constexpr std::string_view kScheme = "http://";
    // The scheme takes 7 characters, so 8 demands at least one after it. The comparison is
    // case-sensitive.
    if (address.size() < 8 || address.substr(0, kScheme.size()) != kScheme) return std::string();
    const std::string_view rest = address.substr(kScheme.size());
    return std::string(rest.substr(0, rest.find('/')));
}

int AtoiText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping just past 2147483648 keeps long long from overflowing on long digit runs, yet
        // lets INT_MIN through exactly; larger values are clamped below.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}
