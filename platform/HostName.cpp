/*
 * Looks up IPv4 addresses with the system resolver: the text form rests on the binary look-up,
 * while the test for a dotted address just parses.
 */
#include "platform/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Platform {

bool ResolveIpv4(const std::string& host, uint32_t& address) {
    addrinfo hints{};
    // Limits the answers to IPv4, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    // A failed look-up leaves no list behind, so nothing is freed here.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return false;
    const bool found = result != nullptr && result->ai_addr != nullptr;
    if (found) address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return found;
}

std::string ResolveIpv4Text(const std::string& host) {
    uint32_t address = 0;
    if (!ResolveIpv4(host, address)) return "";
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &in, text, sizeof text) != nullptr ? text : "";
}

bool IsIpv4Text(const std::string& host) {
    in_addr in{};
    return inet_pton(AF_INET, host.c_str(), &in) == 1;
}

}  // namespace Platform
