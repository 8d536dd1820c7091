// RunOffThread: a blocking call made on a thread of its own while the calling (user-interface)
// thread goes on handling its events, so that its windows paint and its timers fire meanwhile;
// the call returns once the work has ended, with its result. The work must touch no widget.
// Posted messages and timers are handled during the call: the caller keeps whatever they may
// change consistent.
#pragma once

#include <functional>

namespace Platform {

// Runs work on a new thread and waits for it in a local event loop of this thread.
void RunOffThread(const std::function<void()>& work);

template <class Result>
Result RunOffThreadFor(const std::function<Result()>& work) {
    Result result{};
    RunOffThread([&] { result = work(); });
    return result;
}

}  // namespace Platform
