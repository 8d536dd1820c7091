#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/HostName.h"

namespace {

TEST(HostName, ResolvesToDottedIpv4) {
    const struct {
        const char* host;
        const char* dotted;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},  // a dotted address stands for itself, reachable or not
        {"localhost", "127.0.0.1"},
        {"no-such-host.invalid", ""},  // the reserved name never resolves
        {"", ""},
        {"127.0.0.1:8080", ""},  // a port is not part of a host name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::ResolveIpv4Text(c.host), c.dotted) << c.host;
        uint32_t address = 0x12345678;
        EXPECT_EQ(Platform::ResolveIpv4(c.host, address), *c.dotted != '\0') << c.host;
        if (*c.dotted != '\0') {
            EXPECT_EQ(address, inet_addr(c.dotted)) << c.host;
        }
    }
}

}  // namespace
