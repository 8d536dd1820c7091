// The purchase dialog's quantity rules, without a window: the bounds 1..999, what the quantity
// buttons make of the edit's text, and what typing in the edit does. Free of shared state.
#pragma once

#include <optional>
#include <string>

namespace BuyRules {

constexpr int kMinQuantity = 1;
constexpr int kMaxQuantity = 999;

// The number of an edit's text; 0 for an empty or non-numeric text.
long long EditNumber(const std::string& text);
// Into 1..999.
int ClampQuantity(long long n);
// Buttons 1001 (step -1) and 1002 (step +1): the edit's number plus step, clamped.
int StepQuantity(const std::string& editText, int step);

// What a change of the edit's text does.
struct EditChange {
    bool takes = false;   // quantity becomes the number
    int quantity = 0;     // when takes
    std::string rewrite;  // when not empty: the corrected text to write back
};
// An empty text does nothing; 0 or less becomes "1", 1000 or more "999" (written back, which
// comes here again and takes it); 1 to 999 is taken.
EditChange OnEditChange(const std::string& text);

}  // namespace BuyRules
