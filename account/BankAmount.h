// ReadBankAmount: how the bank's windows read an amount of gold or an account number that the
// player typed. One reader for the lobby's bank pages and the game window's bank dialog.
// Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

// The number at the start of text: optional leading blanks and one sign, then the leading
// decimal digits; 0 when there are none. The value is read in 64 bits and saturates at the
// int64 bounds, so a long run of digits never wraps round into a small amount: "4294967396" is
// 4294967396, not 100.
int64_t ReadBankAmount(std::string_view text);

// True when a value read by ReadBankAmount is also an int32 (what the requests carry).
constexpr bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }
