/*
 * Drives CPing through a scripted socket and a clock that moves only when the script says so,
 * which makes the round-trip times exact. For each probe the socket notes what was sent, lets the
 * wait advance the clock, and then hands out a reply built from the noted values, altered if the
 * step asks for it. The socket and the clock callback share one time variable, so both must see
 * the same object. The last test leaves the script aside and pings the loopback address through
 * the system.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "util/Ping.h"

namespace {

// One step of a scripted probe socket.
struct Step {
    // kTimeout and kError are used up in WaitReadable; the other kinds make it report a readable
    // socket and are used up in Receive.
    enum Kind { kTimeout, kError, kReply, kOtherReply, kOtherHost, kLate, kJunk } kind;
    // Ignored for kTimeout, which advances by the whole wait asked for, and for kError, which does
    // not advance at all.
    int64_t delayMs;  // clock advance before the step's event
};

// The probe socket of a test: answers from a script, moving the test's clock.
class ScriptedSocket : public Platform::IIcmpSocket {
  public:
    ScriptedSocket(std::deque<Step> steps, int64_t& now) : m_steps(std::move(steps)), m_now(now) {}

    bool SendEcho(uint32_t address, const uint8_t* packet, std::size_t size) override {
        EXPECT_EQ(size, Platform::kEchoRequestSize);
        m_address = address;
        // An ICMP echo header holds the identifier in bytes 4 and 5 and the sequence in 6 and 7,
        // high byte first: 0x12, 0x34 is 0x1234.
        m_identifier = static_cast<uint16_t>(packet[4] << 8 | packet[5]);
        m_sequence = static_cast<uint16_t>(packet[6] << 8 | packet[7]);
        return true;
    }
    int WaitReadable(int timeoutMs) override {
        // An exhausted script behaves like endless time-outs, so a probe too many ends instead of
        // reading past the script.
        if (m_steps.empty() || m_steps.front().kind == Step::kTimeout) {
            if (!m_steps.empty()) m_steps.pop_front();
            m_now += timeoutMs;
            return 0;
        }
        if (m_steps.front().kind == Step::kError) {
            m_steps.pop_front();
            return -1;
        }
        // The step stays at the front, because Receive still needs its kind.
        m_now += m_steps.front().delayMs;
        return 1;
    }
    bool Receive(Platform::EchoReply& out) override {
        // Relies on WaitReadable having just returned 1, which guarantees a step at the front.
        const Step step = m_steps.front();
        m_steps.pop_front();
        out.from = m_address;
        out.identifier = m_identifier;
        out.sequence = m_sequence;
        switch (step.kind) {
            case Step::kOtherReply:
                out.identifier ^= 0x5555;
                break;
            case Step::kOtherHost:
                out.from ^= 1;
                break;
            case Step::kLate:
                // Sequence 0 wraps to 65535, so the number differs from the probe's own in every
                // case.
                out.sequence -= 1;
                break;
            case Step::kJunk:
                return false;
            default:
                break;
        }
        return true;
    }
    uint16_t ReplyIdentifier(uint16_t sent) const override { return sent; }

  private:
    std::deque<Step> m_steps;
    int64_t& m_now;
    uint32_t m_address = 0;
    uint16_t m_identifier = 0;
    uint16_t m_sequence = 0;
};

struct Result {
    bool ok;
    int average;
    int failed;
};

Result RunPing(std::deque<Step> steps) {
    int64_t now = 1000;
    // Each socket the factory makes gets its own copy of the whole script, while now is captured
    // by reference on both sides.
    CPing ping([&] { return std::make_unique<ScriptedSocket>(steps, now); }, [&] { return now; });
    const bool ok = ping.Ping("127.0.0.1");
    return {ok, ping.AverageMs(), ping.FailedProbes()};
}

TEST(Ping, AveragesProbes) {
    using S = Step;
    struct Case {
        const char* what;
        std::deque<Step> steps;
        Result want;
    };
    // Averages are cut to whole numbers: one time-out gives (4 + 5000 + 4 + 4) / 4 = 1253, and 12,
    // 1, 1, 1 give 3. Foreign replies cost the probe their delay, hence 5 + 7 = 12. A failed wait
    // ends the run: on the third probe it leaves two failed and averages only the answered ones,
    // (6 + 8) / 2 = 7. Time-outs are not counted as failed.
    const Case cases[] = {
        {"four answers",
         {{S::kReply, 10}, {S::kReply, 20}, {S::kReply, 30}, {S::kReply, 40}},
         {true, 25, 0}},
        {"all time out",
         {{S::kTimeout, 0}, {S::kTimeout, 0}, {S::kTimeout, 0}, {S::kTimeout, 0}},
         {true, 5000, 0}},
        {"one time-out counts 5000",
         {{S::kReply, 4}, {S::kTimeout, 0}, {S::kReply, 4}, {S::kReply, 4}},
         {true, 1253, 0}},
        {"wait fails at once", {{S::kError, 0}}, {true, 5000, 4}},
        {"wait fails on the third", {{S::kReply, 6}, {S::kReply, 8}, {S::kError, 0}}, {true, 7, 2}},
        // Replies that are not the probe's own are not counted: the probe goes on waiting.
        {"wrong identifier, then own",
         {{S::kOtherReply, 5}, {S::kReply, 7}, {S::kReply, 1}, {S::kReply, 1}, {S::kReply, 1}},
         {true, 3, 0}},
        {"only wrong identifiers",
         {{S::kOtherReply, 5},
          {S::kOtherReply, 5},
          {S::kTimeout, 0},
          {S::kTimeout, 0},
          {S::kTimeout, 0},
          {S::kTimeout, 0}},
         {true, 5000, 0}},
        {"another host and a late reply",
         {{S::kOtherHost, 2},
          {S::kLate, 2},
          {S::kJunk, 2},
          {S::kReply, 2},
          {S::kReply, 8},
          {S::kReply, 8},
          {S::kReply, 8}},
         {true, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result got = RunPing(c.steps);
        EXPECT_EQ(got.ok, c.want.ok);
        EXPECT_EQ(got.average, c.want.average);
        EXPECT_EQ(got.failed, c.want.failed);
    }
}

TEST(Ping, FailsWithoutSocketOrHost) {
    CPing noSocket([] { return std::unique_ptr<Platform::IIcmpSocket>(); });
    EXPECT_FALSE(noSocket.Ping("127.0.0.1"));
    EXPECT_EQ(noSocket.AverageMs(), 0);
    int64_t now = 0;
    CPing noHost([&] { return std::make_unique<ScriptedSocket>(std::deque<Step>{}, now); },
                 [&] { return now; });
    // The .invalid domain is reserved and never resolves, so the run fails before any probe can
    // count as failed.
    EXPECT_FALSE(noHost.Ping("no-such-host.invalid"));
    EXPECT_EQ(noHost.AverageMs(), 0);
    EXPECT_EQ(noHost.FailedProbes(), 0);
}

TEST(Ping, CountersRiseFromOne) {
    const uint16_t a = CPing::NextIdentifier();
    // The cast brings the sum back to 16 bits: after 65535 the next value is 0, while a + 1 alone
    // would be 65536.
    EXPECT_EQ(CPing::NextIdentifier(), static_cast<uint16_t>(a + 1));
    const uint16_t s = CPing::NextSequence();
    EXPECT_EQ(CPing::NextSequence(), static_cast<uint16_t>(s + 1));
}

TEST(Ping, LoopbackThroughTheRealSocket) {
    if (Platform::OpenIcmpSocket() == nullptr) GTEST_SKIP() << "no ICMP socket allowed here";
    CPing ping;
    ASSERT_TRUE(ping.Ping("127.0.0.1"));
    EXPECT_EQ(ping.FailedProbes(), 0);
    // A single time-out would already lift the average of four probes to at least 5000 / 4 = 1250.
    EXPECT_LT(ping.AverageMs(), 1000);  // every probe answered, none counted as 5000
}

}  // namespace
