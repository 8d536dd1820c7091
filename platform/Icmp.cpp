/*
 * Builds, sends and parses ICMP echo packets over one IPv4 socket. OpenIcmpSocket chooses the kind
 * of socket, and that choice decides how a reply is read: a raw socket delivers the IPv4 header
 * before the ICMP message, a datagram socket the message alone. A caller sends first and then asks
 * ReplyIdentifier what to match, because a datagram socket's own identifier is learned from the
 * first successful send.
 */
#include "platform/Icmp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {

class CIcmpSocket : public IIcmpSocket {
  public:
    CIcmpSocket(int fd, bool raw) : m_fd(fd), m_raw(raw) {}
    ~CIcmpSocket() override { close(m_fd); }

    bool SendEcho(uint32_t address, const uint8_t* packet, std::size_t size) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        const ssize_t n =
            sendto(m_fd, packet, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n != static_cast<ssize_t>(size)) return false;
        // The kernel keeps a datagram ICMP socket's identifier as its local port and picks it at
        // the first send, so it can be read only now, and once is enough.
        if (!m_raw && m_boundId < 0) {
            sockaddr_in local{};
            socklen_t length = sizeof local;
            if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
                m_boundId = ntohs(local.sin_port);
            }
        }
        return true;
    }

    int WaitReadable(int timeoutMs) override {
        pollfd p{m_fd, POLLIN, 0};
        for (;;) {
            const int n = poll(&p, 1, timeoutMs);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) return 0;
            // Readiness without POLLIN is an error or hang-up with no packet to receive.
            return (p.revents & POLLIN) != 0 ? 1 : -1;
        }
    }

    bool Receive(EchoReply& out) override {
        uint8_t buffer[324];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0) return false;
        if (!ParseEchoReply(buffer, static_cast<std::size_t>(n), m_raw, out)) return false;
        out.from = from.sin_addr.s_addr;
        return true;
    }

    uint16_t ReplyIdentifier(uint16_t sent) const override {
        return m_raw || m_boundId < 0 ? sent : static_cast<uint16_t>(m_boundId);
    }

  private:
    int m_fd;
    bool m_raw;
    // -1 until a send has told it; an int, so that the mark lies outside the 16-bit identifiers.
    int m_boundId = -1;
};

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

uint16_t InternetChecksum(const uint8_t* data, std::size_t size) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte is the high half of a word padded with zero: 0xAB adds 0xAB00. The fold
    // below repeats because adding the carry can carry again: 0x1FFFF gives 0x10000, then 1.
    if (size % 2 != 0) sum += static_cast<uint32_t>(data[size - 1]) << 8;
    while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                                       uint32_t tick) {
    std::array<uint8_t, kEchoRequestSize> packet{};
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    Put16(&packet[4], identifier);
    Put16(&packet[6], sequence);
    Put16(&packet[12], static_cast<uint16_t>(tick >> 16));
    Put16(&packet[14], static_cast<uint16_t>(tick));
    for (std::size_t i = 16; i < kEchoRequestSize; ++i)
        packet[i] = static_cast<uint8_t>(0x20 + i - 16);
    // Comes last: the sum covers the whole packet, with its own field still zero.
    Put16(&packet[2], InternetChecksum(packet.data(), packet.size()));
    return packet;
}

bool ParseEchoReply(const uint8_t* data, std::size_t size, bool withIpHeader, EchoReply& out) {
    std::size_t offset = 0;
    uint8_t ttl = 0;
    if (withIpHeader) {
        if (size < 20 || (data[0] >> 4) != 4) return false;
        // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20, and a header with options
        // gives more.
        offset = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        if (offset < 20 || data[9] != IPPROTO_ICMP) return false;
        ttl = data[8];
    }
    // Eight bytes are the ICMP header, so the reads up to icmp + 7 stay inside the packet.
    if (size < offset + 8) return false;
    const uint8_t* icmp = data + offset;
    if (icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return false;
    out.identifier = Get16(icmp + 4);
    out.sequence = Get16(icmp + 6);
    out.ttl = ttl;
    return true;
}

std::unique_ptr<IIcmpSocket> OpenIcmpSocket() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return std::make_unique<CIcmpSocket>(fd, false);
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return std::make_unique<CIcmpSocket>(fd, true);
    return nullptr;
}

}  // namespace Platform
