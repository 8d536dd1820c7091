// ICMP echo on IPv4: the 48-byte request, the parse of a reply, and the socket that sends them
// (an ICMP datagram socket, a raw socket where datagram sockets are not allowed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

constexpr std::size_t kEchoRequestSize = 48;

// RFC 1071 Internet checksum, in network byte order as it is stored.
uint16_t InternetChecksum(const uint8_t* data, std::size_t size);
// Type 8, code 0, checksum, identifier, sequence, four zero bytes, the tick (all in network
// order), then the bytes 0x20..0x3F.
std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                                       uint32_t tick);

struct EchoReply {
    uint32_t from = 0;  // source address, network order; 0 when the socket does not say
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    uint8_t ttl = 0;  // raw sockets only
};
// Parses one received packet; withIpHeader: it starts with the IPv4 header (raw sockets).
// False for anything but a well-formed echo reply.
bool ParseEchoReply(const uint8_t* data, std::size_t size, bool withIpHeader, EchoReply& out);

// One socket for echo requests. Used by one thread.
class IIcmpSocket {
  public:
    virtual ~IIcmpSocket() = default;
    // Sends an echo request to an IPv4 address (network order).
    virtual bool SendEcho(uint32_t address, const uint8_t* packet, std::size_t size) = 0;
    // 1 readable, 0 time-out, -1 error.
    virtual int WaitReadable(int timeoutMs) = 0;
    // Receives one packet: true and the reply when it is an echo reply.
    virtual bool Receive(EchoReply& out) = 0;
    // The identifier replies to a request sent with this one carry (a datagram socket's
    // kernel puts its own in).
    virtual uint16_t ReplyIdentifier(uint16_t sent) const = 0;
};

// A datagram socket, else a raw one; null when neither can be opened.
std::unique_ptr<IIcmpSocket> OpenIcmpSocket();

}  // namespace Platform
