// The temporary folder of the shared test fixtures, which are moving from the updater's tests to
// testing/.
#pragma once

#if __has_include("testing/TempDir.h")
#include "testing/TempDir.h"
#else
#include "updater/Core/tests/TempDir.h"
#endif
