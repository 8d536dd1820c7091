// Probe sockets for the line choice: each ping gets the next socket of a script that answers
// every probe after a fixed number of milliseconds on the test's clock, or no socket at all
// (a host that cannot be pinged). The addresses probed are recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/Icmp.h"
#include "util/Ping.h"

namespace LobbyTest {

class EchoScript {
  public:
    static constexpr int kNoSocket = -1;

    // One entry per ping in order: the answer time of its probes, or kNoSocket.
    explicit EchoScript(std::vector<int> answerMs) : m_answers(answerMs.begin(), answerMs.end()) {}

    CPing::SocketFactory Factory() {
        return [this]() -> std::unique_ptr<Platform::IIcmpSocket> {
            ++m_pings;
            if (m_answers.empty()) return nullptr;
            const int answer = m_answers.front();
            m_answers.pop_front();
            if (answer == kNoSocket) return nullptr;
            return std::make_unique<Socket>(*this, answer);
        };
    }
    CPing::Clock Clock() {
        return [this] { return m_now; };
    }
    int Pings() const { return m_pings; }
    // Network-order IPv4 addresses of the probes sent.
    const std::vector<uint32_t>& Probed() const { return m_probed; }

  private:
    class Socket : public Platform::IIcmpSocket {
      public:
        Socket(EchoScript& script, int answerMs) : m_script(script), m_answerMs(answerMs) {}
        bool SendEcho(uint32_t address, const uint8_t* packet, std::size_t size) override {
            if (size < 8) return false;
            m_script.m_probed.push_back(address);
            m_address = address;
            m_identifier = static_cast<uint16_t>(packet[4] << 8 | packet[5]);
            m_sequence = static_cast<uint16_t>(packet[6] << 8 | packet[7]);
            return true;
        }
        int WaitReadable(int /*timeoutMs*/) override {
            m_script.m_now += m_answerMs;
            return 1;
        }
        bool Receive(Platform::EchoReply& out) override {
            out.from = m_address;
            out.identifier = m_identifier;
            out.sequence = m_sequence;
            return true;
        }
        uint16_t ReplyIdentifier(uint16_t sent) const override { return sent; }

      private:
        EchoScript& m_script;
        int m_answerMs;
        uint32_t m_address = 0;
        uint16_t m_identifier = 0;
        uint16_t m_sequence = 0;
    };

    std::deque<int> m_answers;
    int64_t m_now = 1'000'000;
    int m_pings = 0;
    std::vector<uint32_t> m_probed;
};

}  // namespace LobbyTest
