// Put ahead of every file of the base library (base/CMakeLists.txt): there stderr, to which the
// library writes its diagnostics, names the calling thread's diagnostic stream instead
// (base/Diagnostics.h), so that a program routes them to its log without a change to any writer.
#pragma once

#include <cstdio>

namespace Base {
std::FILE* DiagnosticStream();
}  // namespace Base

#undef stderr
#define stderr (::Base::DiagnosticStream())
