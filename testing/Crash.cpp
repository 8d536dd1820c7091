#include "testing/Crash.h"

#include <cstdlib>
#include <thread>

namespace Testing {

void WriteToAddress(uintptr_t address, int value) {
    volatile uintptr_t hidden = address;
    *reinterpret_cast<volatile int*>(hidden) = value;
}

void FreeTwice() {
    // A process that has had a second thread locks the arena for every such free (one that
    // never had one takes no lock).
    std::thread([] {}).join();
    // Too large for the per-thread cache and the fast bins, and not beside the top of the heap:
    // the second free is checked under the arena's lock.
    void* volatile block = std::malloc(4096);
    void* volatile guard = std::malloc(4096);
    std::free(block);
    std::free(block);
    std::free(guard);
}

}  // namespace Testing
