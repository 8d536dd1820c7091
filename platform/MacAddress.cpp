/*
 * Finds a hardware address by walking the system's interface list and formats the first one that
 * qualifies.
 */
#include "platform/MacAddress.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>

namespace Platform {

std::string FormatMacAddress(const uint8_t bytes[6]) {
    // Six pairs of digits, five dashes and the terminating NUL: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return text;
}

std::string AdapterMacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string text;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        bool zero = true;
        for (int i = 0; i < 6; ++i) zero = zero && link->sll_addr[i] == 0;
        if (zero) continue;
        text = FormatMacAddress(link->sll_addr);
        break;
    }
    // The loop leaves by break, not return, so that the list is freed here on either outcome.
    freeifaddrs(list);
    return text;
}

}  // namespace Platform
