/*
 * Measures the round trip to a host with a series of ICMP echo requests. Ping opens the socket,
 * resolves the host and sends the probes one after another, each waiting for its own reply before
 * the next is sent. It then adds the failures to m_failed and stores the mean in m_average. The
 * socket factory and the clock can be supplied by the caller.
 */
#include "util/Ping.h"

#include <atomic>
#include <chrono>

#include "base/LogThread.h"
#include "platform/HostName.h"

namespace {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by all CPing objects, so probes running at once get different numbers; after 65535 they
// wrap to 0.
std::atomic<uint16_t> g_identifier{0};
std::atomic<uint16_t> g_sequence{0};

}  // namespace

CPing::CPing(SocketFactory factory, Clock clock)
    : m_factory(factory ? std::move(factory) : SocketFactory(Platform::OpenIcmpSocket)),
      m_clock(clock ? std::move(clock) : Clock(SteadyMs)) {}

CPing::~CPing() = default;

uint16_t CPing::NextIdentifier() { return static_cast<uint16_t>(++g_identifier); }
uint16_t CPing::NextSequence() { return static_cast<uint16_t>(++g_sequence); }

// Returns false only when there is no socket or the host does not resolve. Lost probes still give
// true and show in the average and the failure count.
bool CPing::Ping(const std::string& host) {
    std::unique_ptr<Platform::IIcmpSocket> socket = m_factory();
    if (socket == nullptr) {
        Log("CPing::Ping socket error", LOG_ERROR);
        return false;
    }
    uint32_t address = 0;
    if (!Platform::ResolveIpv4(host, address)) {
        Log("CPing::Ping lpHost is null", LOG_ERROR);
        return false;
    }
    int probes[kProbes];
    // -1 marks a probe without a result. After a socket error the loop ends, so that probe and the
    // ones not sent count as failed.
    for (int& probe : probes) probe = -1;
    for (int i = 0; i < kProbes; ++i) {
        const int64_t start = m_clock();
        const uint16_t identifier = NextIdentifier();
        const uint16_t sequence = NextSequence();
        SendEchoRequest(*socket, address, identifier, sequence);
        const int state = RecvEchoReply(*socket, address, identifier, sequence, start + kTimeoutMs);
        if (state < 0) {
            Log("CPing::Ping WaitForEchoReply socket error", LOG_ERROR);
            break;
        }
        if (state == 0) {
            Log("CPing::Ping request timed out", LOG_ERROR);
            // A timeout enters the average as kTimedOutMs and is not counted as failed.
            probes[i] = kTimedOutMs;
        } else {
            probes[i] = static_cast<int>(m_clock() - start);
        }
    }
    int failed = 0;
    int64_t sum = 0;
    for (int probe : probes) {
        if (probe < 0) {
            ++failed;
        } else {
            sum += probe;
        }
    }
    m_failed += failed;
    // With three probes of 20, 40 and -1, one failure is added and the average is 60 / 2 = 30. The
    // test for kProbes also prevents a division by zero.
    m_average = failed == kProbes ? kTimedOutMs : static_cast<int32_t>(sum / (kProbes - failed));
    return true;
}

bool CPing::SendEchoRequest(Platform::IIcmpSocket& socket, uint32_t address, uint16_t identifier,
                            uint16_t sequence) {
    const auto packet =
        Platform::BuildEchoRequest(identifier, sequence, static_cast<uint32_t>(m_clock()));
    if (!socket.SendEcho(address, packet.data(), packet.size())) {
        Log("CPing::SendEchoRequest sendto error", LOG_ERROR);
        return false;
    }
    return true;
}

// Returns 1 for the matching reply, 0 when the time is up and a negative value when the wait
// fails.
int CPing::RecvEchoReply(Platform::IIcmpSocket& socket, uint32_t address, uint16_t identifier,
                         uint16_t sequence, int64_t deadline) {
    // The socket says which identifier the reply will carry, as it may differ from the one sent.
    const uint16_t expected = socket.ReplyIdentifier(identifier);
    for (;;) {
        // The time left is worked out anew on each pass, so unrelated packets cannot prolong the
        // wait.
        const int64_t left = deadline - m_clock();
        if (left <= 0) return 0;
        const int state = socket.WaitReadable(static_cast<int>(left));
        if (state <= 0) return state;
        Platform::EchoReply reply;
        if (!socket.Receive(reply)) continue;  // not an echo reply, or a failed receive
        // A late reply to an earlier probe carries other numbers and is passed over. A sender of 0
        // is accepted without comparing addresses.
        if (reply.identifier == expected && reply.sequence == sequence &&
            (reply.from == 0 || reply.from == address)) {
            return 1;
        }
    }
}
