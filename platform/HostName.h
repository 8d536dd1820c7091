// IPv4 look-up of host names (getaddrinfo): a dotted address stands for itself. Blocks the
// calling thread while the resolver works, which may be its whole time-out against a silent
// name server: the user-interface thread looks up no name itself. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// A look-up of one host: its dotted IPv4 text, "" when it has none. Tests put their own in
// place of ResolveIpv4Text.
using HostResolver = std::function<std::string(const std::string& host)>;

// The first IPv4 address of host, in network order; false when it has none (or host is empty).
bool ResolveIpv4(const std::string& host, uint32_t& address);
// The first IPv4 address of host as dotted text ("127.0.0.1"); "" when it has none.
std::string ResolveIpv4Text(const std::string& host);
// host is a dotted address ("10.0.0.7"), which needs no look-up and never waits.
bool IsIpv4Text(const std::string& host);

}  // namespace Platform
