/*
 * Turns the text of the quantity edit into a quantity: EditNumber parses it, and the stepping and
 * typing rules apply the bounds to that number.
 */
#include "service/BuyRules.h"

#include <algorithm>
#include <cctype>

namespace BuyRules {

long long EditNumber(const std::string& text) {
    // Leading digits, as the dialog's number read takes them; capped well above the bounds.
    long long n = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
        // Capping after each digit keeps a long text from overflowing; "12a" stops at the letter
        // and gives 12.
        n = std::min(n * 10 + (c - '0'), 1000000LL);
    }
    return n;
}

int ClampQuantity(long long n) {
    return static_cast<int>(std::clamp<long long>(n, kMinQuantity, kMaxQuantity));
}

int StepQuantity(const std::string& editText, int step) {
    // "999" with step 1 makes 1000, clamped back to 999.
    return ClampQuantity(EditNumber(editText) + step);
}

EditChange OnEditChange(const std::string& text) {
    EditChange change;
    // Leaves an erased edit empty, so that a new number can be typed.
    if (text.empty()) return change;
    const long long n = EditNumber(text);
    if (n <= 0) {
        change.rewrite = std::to_string(kMinQuantity);
    } else if (n >= 1000) {
        change.rewrite = std::to_string(kMaxQuantity);
    } else {
        change.takes = true;
        change.quantity = static_cast<int>(n);
    }
    return change;
}

}  // namespace BuyRules
