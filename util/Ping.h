// The round-trip estimate for one host: four ICMP echo probes of at most one second each.
// Make one object per host and ping once. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Icmp.h"

class CPing {
  public:
    using SocketFactory = std::function<std::unique_ptr<Platform::IIcmpSocket>()>;
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    static constexpr int kProbes = 4;
    static constexpr int kTimeoutMs = 1000;
    static constexpr int kTimedOutMs = 5000;  // what a probe without an answer counts

    // The real socket and clock unless given.
    explicit CPing(SocketFactory factory = {}, Clock clock = {});
    virtual ~CPing();

    // False when no socket can be opened or the host does not resolve; the averages stay 0.
    bool Ping(const std::string& host);

    int AverageMs() const { return m_average; }
    int FailedProbes() const { return m_failed; }

    // The next identifier and sequence of this process (each counts from 1).
    static uint16_t NextIdentifier();
    static uint16_t NextSequence();

  protected:
    bool SendEchoRequest(Platform::IIcmpSocket& socket, uint32_t address, uint16_t identifier,
                         uint16_t sequence);
    // Waits until the probe's own reply arrives (a reply to another probe, or from another
    // host, is not counted) or the time is up: 1 answered, 0 timed out, -1 wait error.
    int RecvEchoReply(Platform::IIcmpSocket& socket, uint32_t address, uint16_t identifier,
                      uint16_t sequence, int64_t deadline);

  private:
    int32_t m_average = 0;
    int32_t m_failed = 0;
    SocketFactory m_factory;
    Clock m_clock;
};
