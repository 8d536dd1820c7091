// The network adapter's hardware address, read with getifaddrs (AF_PACKET entries).
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// "%02X-%02X-%02X-%02X-%02X-%02X" of six bytes.
std::string FormatMacAddress(const uint8_t bytes[6]);
// The address of the first adapter that is not the loopback and has a non-zero 6-byte address;
// "" when there is none.
std::string AdapterMacAddress();

}  // namespace Platform
