// printf-style formatting that is safe inside a signal handler: no allocation, no locale, no
// lock. Knows the flags '-' and '0', a width, the lengths h, l, ll and z, and the conversions
// d i u x X c s p %. Always terminates the output when size > 0.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Platform {

// Returns the number of characters written (without the terminator), cut to size - 1.
std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t SafeFormatV(char* out, std::size_t size, const char* format, va_list args);

}  // namespace Platform
