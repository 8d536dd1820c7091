// Received ICMP packets, with and without the IPv4 header in front.
#include <cstddef>
#include <cstdint>

#include "platform/Icmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Platform::EchoReply reply;
    Platform::ParseEchoReply(data, size, true, reply);
    Platform::ParseEchoReply(data, size, false, reply);
    return 0;
}
