/*
 * Checks the echo request's bytes, the checksum and the reply parser on fixed data, then sends one
 * echo to the loopback address through a real socket, where the machine allows one.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/Icmp.h"

namespace {

TEST(Icmp, EchoRequestLayout) {
    // The three arguments land high byte first at offsets 4, 6 and 12.
    const auto p = Platform::BuildEchoRequest(0x0102, 0x0304, 0xA1B2C3D4);
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[4], 0x01);
    EXPECT_EQ(p[5], 0x02);
    EXPECT_EQ(p[6], 0x03);
    EXPECT_EQ(p[7], 0x04);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[12], 0xA1);
    EXPECT_EQ(p[15], 0xD4);
    // The filler counts up from 0x20 at offset 16 to 0x3F at offset 47.
    for (int i = 16; i < 48; ++i) EXPECT_EQ(p[i], 0x20 + i - 16) << i;
    // The checksum over a packet that holds its checksum is zero.
    EXPECT_EQ(Platform::InternetChecksum(p.data(), p.size()), 0);
}

TEST(Icmp, ChecksumOfRfcExample) {
    // RFC 1071's example bytes: the one's complement sum is 0xddf2.
    const uint8_t bytes[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(Platform::InternetChecksum(bytes, sizeof bytes), static_cast<uint16_t>(~0xddf2));
    // An odd last byte counts as the high half of a word padded with zero: 0x01 becomes 0x0100.
    const uint8_t odd[] = {0x01};
    EXPECT_EQ(Platform::InternetChecksum(odd, 1), static_cast<uint16_t>(~0x0100));
}

TEST(Icmp, ParsesReplies) {
    // 0x45 means version 4 and a header of 5 * 4 = 20 bytes, so the ICMP part starts at offset 20.
    uint8_t reply[28] = {0x45, 0, 0, 28, 0, 0, 0, 0, 64, 1};  // IPv4, TTL 64, ICMP
    reply[20] = 0;                                            // echo reply
    reply[24] = 0x12;
    reply[25] = 0x34;
    reply[26] = 0x00;
    reply[27] = 0x07;
    Platform::EchoReply out;
    ASSERT_TRUE(Platform::ParseEchoReply(reply, sizeof reply, true, out));
    EXPECT_EQ(out.identifier, 0x1234);
    EXPECT_EQ(out.sequence, 7);
    EXPECT_EQ(out.ttl, 64);
    // The same reply without its IP header, as the last argument tells the parser.
    ASSERT_TRUE(Platform::ParseEchoReply(reply + 20, 8, false, out));
    EXPECT_EQ(out.sequence, 7);

    struct Bad {
        const char* what;
        std::size_t size;
        // Counts from the start of the whole 28-byte packet even when the IP header is not passed
        // on, so offset 20 is the ICMP type.
        int offset;
        uint8_t value;
        bool withIp;
    };
    // Each case spoils one thing. 7 bytes are one short of an ICMP header, 0x44 claims a 16-byte
    // IP header, and a size of 24 leaves only 4 bytes after the header.
    const Bad bad[] = {
        {"short", 27 - 20, 0, 0, false},         {"echo request", 8, 20, 8, false},
        {"IPv6 version", 28, 0, 0x65, true},     {"not ICMP", 28, 9, 6, true},
        {"header too short", 28, 0, 0x44, true}, {"truncated after header", 24, 0, 0x45, true},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        uint8_t copy[28];
        memcpy(copy, reply, sizeof copy);
        copy[b.offset] = b.value;
        const uint8_t* start = b.withIp ? copy : copy + 20;
        EXPECT_FALSE(Platform::ParseEchoReply(start, b.size, b.withIp, out));
    }
}

TEST(Icmp, LoopbackAnswers) {
    auto socket = Platform::OpenIcmpSocket();
    if (socket == nullptr) GTEST_SKIP() << "neither ICMP datagram nor raw sockets are allowed";
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    const auto packet = Platform::BuildEchoRequest(0x4242, 9, 1);
    ASSERT_TRUE(socket->SendEcho(loopback, packet.data(), packet.size()));
    // Linux puts its own identifier into echoes sent on a datagram ICMP socket, so the reply need
    // not carry 0x4242.
    const uint16_t expected = socket->ReplyIdentifier(0x4242);
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        ASSERT_EQ(socket->WaitReadable(2000), 1);
        Platform::EchoReply reply;
        // A raw socket also sees other echo replies of the machine.
        answered = socket->Receive(reply) && reply.identifier == expected && reply.sequence == 9 &&
                   reply.from == loopback;
    }
    EXPECT_TRUE(answered);
}

}  // namespace
