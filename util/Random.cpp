/*
 * Mixes three clock readings into a start state, and keeps one shared generator that is seeded at
 * its first use.
 */
#include "util/Random.h"

#include <chrono>
#include <ctime>

namespace Utility {

void CRandom::Seed() {
    using namespace std::chrono;
    const auto seconds = static_cast<uint32_t>(std::time(nullptr));
    const auto tick = static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    const auto counter =
        static_cast<uint32_t>(high_resolution_clock::now().time_since_epoch().count());
    // The low bit is set so that the last factor is odd: an odd factor modulo 2^32 loses nothing
    // of the product before it.
    m_state = seconds * tick * (counter | 1u);
}

CRandom& CRandom::Global() {
    static CRandom generator = [] {
        CRandom seeded;
        seeded.Seed();
        return seeded;
    }();
    return generator;
}

}  // namespace Utility
