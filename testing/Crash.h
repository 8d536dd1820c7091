// Deliberate faults for the tests of the crash handlers.
#pragma once

#include <cstdint>

namespace Testing {

// True when the program allocates through the C library's malloc, false under a sanitizer whose
// allocator catches a double free before the C library could.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSystemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif
#else
constexpr bool kSystemAllocator = true;
#endif

// Stores value at address, which the optimiser cannot see (so that a store to an unmapped page
// is neither warned about nor removed).
void WriteToAddress(uintptr_t address, int value);

// Frees a block twice in a process that has had more than one thread. The C library's allocator
// notices and aborts while it holds its arena lock, so whatever runs in the abort's signal
// handler must not take that lock.
void FreeTwice();

}  // namespace Testing
