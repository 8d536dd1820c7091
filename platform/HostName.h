// IPv4 look-up of host names (getaddrinfo): a dotted address stands for itself. Blocks the
// calling thread while the resolver works; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// The first IPv4 address of host, in network order; false when it has none (or host is empty).
bool ResolveIpv4(const std::string& host, uint32_t& address);
// The first IPv4 address of host as dotted text ("127.0.0.1"); "" when it has none.
std::string ResolveIpv4Text(const std::string& host);

}  // namespace Platform
