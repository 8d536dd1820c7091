// Included by the benchmarks of the network layers: the base library's information lines
// ("Info: thread dispatcher is running", one per connection and pool) would go into the results,
// so they go nowhere; its warnings and errors still reach standard error, once each
// (base/Diagnostics.h). Routed before main, so before any thread of a benchmark starts.
#pragma once

#include "base/Diagnostics.h"

namespace Bench {

inline const bool kQuietDiagnostics = [] {
    Base::RouteDiagnostics({});
    return true;
}();

}  // namespace Bench
