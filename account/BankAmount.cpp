/*
 * Parses a typed number digit by digit, so that overlong input stops at a bound instead of
 * overflowing.
 */
#include "account/BankAmount.h"

#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int64_t ReadBankAmount(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Collected as a negative number, whose range reaches one further than the positive one.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before the multiplication, as signed overflow is undefined: at
        // -922337203685477580 a digit 8 still fits and gives kMin, a 9 saturates.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // kMin has no positive counterpart, so negating it would overflow.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}
