// Runs test code without the capabilities that let root pass over file permissions, so that a
// fixture made of read-only folders fails the same way for root (as CI runs) as for a user.
#pragma once

#include <functional>

namespace Testing {

// Runs fn on a thread of its own that has dropped CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and
// CAP_FOWNER (capabilities belong to a thread, so the rest of the process keeps them), and
// waits for it. False when they could not be dropped (fn has not run then).
bool RunWithoutFileOverride(const std::function<void()>& fn);

}  // namespace Testing
