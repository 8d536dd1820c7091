#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/HostName.h"

namespace {

TEST(HostName, ResolvesToDottedIpv4) {
    const struct {
        const char* host;
        const char* dotted;
        bool isDotted;  // needs no look-up
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"10.1.2.3", "10.1.2.3", true},  // a dotted address stands for itself, reachable or not
        {"127.1", "127.0.0.1", false},   // a short form is the resolver's to read
        {"localhost", "127.0.0.1", false},
        {"no-such-host.invalid", "", false},  // the reserved name never resolves
        {"", "", false},
        {"127.0.0.1:8080", "", false},  // a port is not part of a host name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::ResolveIpv4Text(c.host), c.dotted) << c.host;
        EXPECT_EQ(Platform::IsIpv4Text(c.host), c.isDotted) << c.host;
        uint32_t address = 0x12345678;
        EXPECT_EQ(Platform::ResolveIpv4(c.host, address), *c.dotted != '\0') << c.host;
        if (*c.dotted != '\0') {
            EXPECT_EQ(address, inet_addr(c.dotted)) << c.host;
        }
    }
}

}  // namespace
