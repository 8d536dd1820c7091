// Utility::CRandom: the small linear congruential generator behind every random pick of the
// lobby (a lobby server, the next music track, a verification code). Not for secrets.
#pragma once

#include <cstdint>

namespace Utility {

class CRandom {
  public:
    explicit CRandom(uint32_t state = 0) : m_state(state) {}
    virtual ~CRandom() = default;

    // Seeds from the clock in seconds, a millisecond tick and a fast-changing counter.
    void Seed();
    void SetState(uint32_t state) { m_state = state; }
    uint32_t State() const { return m_state; }

    // One draw: state = state * 214013 + 2531011; the value (state >> 16) & 0x7FFF, 0..32767.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }
    // A choice among n items (n > 0): the next value modulo n.
    int Choose(int n) { return Next() % n; }

    // The process's generator, seeded at start-up.
    static CRandom& Global();

  private:
    uint32_t m_state;
};

}  // namespace Utility
