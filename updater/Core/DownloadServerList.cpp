/*
 * Turns the announced servers into one order of addresses to try. The constructor sorts them into
 * three groups by address form and tag and copies the result to m_queue, which NextServer empties
 * from the front while m_order stays whole.
 */
#include "updater/Core/DownloadServerList.h"

#include "updater/Core/Regexp.h"

namespace {

const Regexp& Ipv4Pattern() {
    static const Regexp pattern(
        "((25[0-5])|(2[0-4]\\d)|(1\\d\\d)|([1-9]\\d)|\\d)"
        "(\\.((25[0-5])|(2[0-4]\\d)|(1\\d\\d)|([1-9]\\d)|\\d)){3}",
        0);
    return pattern;
}

}  // namespace

bool DownloadServerList::LacksIpv4Address(const std::string& address) {
    return !Ipv4Pattern().Match(address.c_str(), static_cast<int>(address.size())).IsMatched();
}

DownloadServerList::DownloadServerList(const std::vector<DownloadServer>& servers, int requestTag,
                                       Utility::CRandom& random) {
    if (servers.empty()) return;
    // The pointers refer into servers and are not kept beyond the constructor.
    std::vector<const DownloadServer*> groups[3];
    for (const DownloadServer& s : servers) {
        if (LacksIpv4Address(s.address)) {
            groups[0].push_back(&s);
        } else if (s.group == requestTag) {
            groups[1].push_back(&s);
        } else {
            groups[2].push_back(&s);
        }
    }
    for (const auto& members : groups) {
        if (members.empty()) continue;
        const std::string& pick = members[random.Choose(static_cast<int>(members.size()))]->address;
        m_order.push_back(pick);
        for (const DownloadServer* s : members) {
            // Members are compared by address, so a second entry with the picked address is
            // dropped. Picking B from A, B, C gives B, A, C.
            if (s->address != pick) m_order.push_back(s->address);
        }
    }
    m_queue.assign(m_order.begin(), m_order.end());
}

std::string DownloadServerList::NextServer() {
    if (m_queue.empty()) return {};
    m_current = m_queue.front();
    m_queue.pop_front();
    return m_current;
}
