/*
 * Tests every character against '0' to '9'; all_of holds for no characters, so empty text passes.
 */
#include "skin/DigitsValidator.h"

#include <algorithm>

QValidator::State CDigitsValidator::validate(QString& input, int& /*pos*/) const {
    const bool digits = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return digits ? Acceptable : Invalid;
}
