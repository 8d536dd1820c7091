// Testing::CPoolSeconds: a link pool of its own, without links, whose dispatcher makes its timer
// call about once a second: the clock of a check that something stays still meanwhile, which
// waits for a number of those calls.
#pragma once

#include <atomic>
#include <chrono>

#include "base/LinkPool.h"
#include "testing/TcpPeer.h"

namespace Testing {

class CPoolSeconds : private ILinkPoolCallback {
  public:
    CPoolSeconds() {
        m_started = CreateLinkPool(&m_pool);
        if (!m_started) return;
        m_pool.SetCallback(this, -1);  // no reconnect passes
        m_started = m_pool.Start(0, 0, 1);
    }
    ~CPoolSeconds() override { m_pool.Stop(); }
    CPoolSeconds(const CPoolSeconds&) = delete;
    CPoolSeconds& operator=(const CPoolSeconds&) = delete;

    // Waits for the next n timer calls: the first may come at once, the others a second apart.
    // False when they did not come within limit.
    bool WaitForCalls(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const int until = m_calls.load() + n;
        return m_started && WaitUntil([&] { return m_calls.load() >= until; }, limit);
    }

  private:
    void OnTimer() override { ++m_calls; }
    void OnAccept(ILink* /*link*/) override {}

    std::atomic<int> m_calls{0};
    bool m_started = false;
    CLinkPool m_pool;
};

}  // namespace Testing
