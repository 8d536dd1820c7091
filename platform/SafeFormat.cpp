/*
 * Walks the format once and sends the output through a Sink, which stores what fits and counts all
 * of it. A numeric conversion takes its argument from the list and writes its digits into a small
 * stack buffer, while a string is read in place; PutField then adds sign and padding. The final
 * count decides where the terminator goes and what is returned.
 */
#include "platform/SafeFormat.h"

#include <cstdint>

namespace Platform {

namespace {

struct Sink {
    char* out;
    std::size_t size;
    std::size_t used = 0;

    void Put(char c) {
        // One place stays free for the terminator: with size 4, positions 0 to 2 are stored and
        // later characters are only counted.
        if (size > 0 && used + 1 < size) out[used] = c;
        ++used;
    }
    void Pad(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
};

// Digits of value in base 10 or 16, most significant first; returns the count.
int Digits(uint64_t value, unsigned base, bool upper, char* buffer) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The largest 64-bit value has 20 decimal or 16 hexadecimal digits, so 24 places are enough.
    // No terminator is written; callers rely on the returned count.
    char reversed[24];
    int n = 0;
    // The test comes last so that zero still yields one digit.
    do {
        reversed[n++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
    return n;
}

// The width includes the sign. Spaces go before the sign and zeros after it: -42 in width 6 is "
// -42", or "-00042" with zero. With left set, zero is ignored and spaces follow the text.
void PutField(Sink& sink, const char* text, int length, bool negative, int width, bool left,
              bool zero) {
    const int total = length + (negative ? 1 : 0);
    const int pad = width > total ? width - total : 0;
    if (!left && !zero) sink.Pad(' ', pad);
    if (negative) sink.Put('-');
    if (!left && zero) sink.Pad('0', pad);
    for (int i = 0; i < length; ++i) sink.Put(text[i]);
    if (left) sink.Pad(' ', pad);
}

}  // namespace

std::size_t SafeFormatV(char* out, std::size_t size, const char* format, va_list args) {
    Sink sink{out, size};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        bool zero = false;
        // Flags may come in any order and repeat. Leading zeros are used up here, so a width that
        // follows starts with 1 to 9: "%08x" is the zero flag and width 8.
        for (;; ++p) {
            if (*p == '-') {
                left = true;
            } else if (*p == '0') {
                zero = true;
            } else {
                break;
            }
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        int longs = 0;
        bool half = false;
        bool sized = false;
        for (;; ++p) {
            if (*p == 'l') {
                ++longs;
            } else if (*p == 'h') {
                half = true;
            } else if (*p == 'z') {
                sized = true;
            } else {
                break;
            }
        }
        char digits[24];
        switch (*p) {
            case 'd':
            case 'i': {
                int64_t v;
                if (longs >= 2) {
                    v = va_arg(args, long long);
                } else if (longs == 1 || sized) {
                    v = va_arg(args, long);
                } else {
                    // A short is promoted to int when passed through "...", so it must be read as
                    // int and then cut back: 70000 under %hd gives 4464.
                    v = va_arg(args, int);
                    if (half) v = static_cast<short>(v);
                }
                const bool negative = v < 0;
                // Negated as unsigned because the lowest int64_t has no positive counterpart; 0 -
                // 2^63 wraps to 2^63, the right magnitude.
                const uint64_t magnitude =
                    negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                const int n = Digits(magnitude, 10, false, digits);
                PutField(sink, digits, n, negative, width, left, zero);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint64_t v;
                if (longs >= 2) {
                    v = va_arg(args, unsigned long long);
                } else if (longs == 1 || sized) {
                    v = va_arg(args, unsigned long);
                } else {
                    v = va_arg(args, unsigned int);
                    if (half) v = static_cast<unsigned short>(v);
                }
                const int n = Digits(v, *p == 'u' ? 10 : 16, *p == 'X', digits);
                PutField(sink, digits, n, false, width, left, zero);
                break;
            }
            case 'p': {
                const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                digits[0] = '0';
                digits[1] = 'x';
                // The prefix takes two places and the digits at most 16, which stays within the
                // 24.
                const int n = Digits(v, 16, false, digits + 2);
                PutField(sink, digits, n + 2, false, width, left, false);
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                PutField(sink, &c, 1, false, width, left, false);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (s == nullptr) s = "(null)";
                int n = 0;
                while (s[n] != '\0') ++n;
                PutField(sink, s, n, false, width, left, false);
                break;
            }
            case '%':
                sink.Put('%');
                break;
            case '\0':
                // Steps back so that the loop's ++p lands on the terminator again and ends the
                // loop; otherwise it would read past the string.
                --p;  // a lone '%' at the end
                break;
            default:  // unknown conversion: copied as it stands
                sink.Put('%');
                sink.Put(*p);
                break;
        }
    }
    // For "abcdef" and size 4, used is 6, so the terminator goes to position 3 and 3 is returned.
    // With size 0 nothing is written and the result is 0.
    if (size > 0) out[sink.used < size ? sink.used : size - 1] = '\0';
    return sink.used < size ? sink.used : (size > 0 ? size - 1 : 0);
}

std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::size_t n = SafeFormatV(out, size, format, args);
    va_end(args);
    return n;
}

}  // namespace Platform
