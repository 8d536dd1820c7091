/*
 * Checks how the download server list ranks servers and how it is walked. Servers without an IPv4
 * address come first, then those of the task's group, then the rest, and a random draw picks the
 * one that leads each rank. To make that draw predictable, the tests search for a generator state
 * that yields the wanted picks and build the list with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/Core/DownloadServerList.h"

namespace {

using Strings = std::vector<std::string>;

DownloadServer Server(std::string address, int group) {
    DownloadServer s;
    s.address = std::move(address);
    s.group = group;
    return s;
}

// The generator's state that makes the first draws pick the given indices among n members.
uint32_t StateFor(const std::vector<std::pair<int, int>>& picks) {
    // Tries states from 0 upwards, each with a fresh generator, and replays the draws in order.
    // For {{1, 2}, {0, 1}} the first draw among 2 must give 1 and the second among 1 must give 0.
    // With no picks, state 0 fits at once.
    for (uint32_t state = 0; state < 1000000; ++state) {
        Utility::CRandom r(state);
        bool ok = true;
        for (auto [index, n] : picks) ok = ok && r.Choose(n) == index;
        if (ok) return state;
    }
    // Marks the test as failed but lets it go on with state 0.
    ADD_FAILURE() << "no generator state gives these picks";
    return 0;
}

TEST(DownloadServerListTest, Ipv4Texts) {
    const struct {
        const char* address;
        bool lacks;
    } cases[] = {
        {"http://192.168.1.10/update/", false},
        {"ftp://10.0.0.1", false},
        {"http://update.example.com/files/", true},
        {"http://mirror.example.com/1.2.3.4/", false},  // in the path counts too
        {"http://1.2.3/", true},
        {"http://256.300.400.500/", true},
        {"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadServerList::LacksIpv4Address(c.address), c.lacks) << c.address;
    }
}

// After the lead, the others of a rank keep their given order. In the equal-address case the draw
// is among 3 names, duplicates included; index 1 is the second nameA, and the first one is then
// dropped.
TEST(DownloadServerListTest, Order) {
    const std::string nameA = "http://a.example.com/", nameB = "http://b.example.com/";
    const std::string ip7a = "http://10.0.0.7/", ip7b = "http://10.0.0.8/",
                      ip5 = "http://10.0.0.5/";
    const struct {
        const char* what;
        std::vector<DownloadServer> servers;
        int tag;
        std::vector<std::pair<int, int>> picks;  // the lead's index in each non-empty group
        Strings order;
    } cases[] = {
        {"no server", {}, 0, {}, {}},
        {"a single server", {Server(ip5, 1)}, 0, {{0, 1}}, {ip5}},
        {"names first, the first name leads",
         {Server(nameA, 1), Server(ip7a, 7), Server(nameB, 1)},
         7,
         {{0, 2}, {0, 1}},
         {nameA, nameB, ip7a}},
        {"names first, the second name leads",
         {Server(nameA, 1), Server(ip7a, 7), Server(nameB, 1)},
         7,
         {{1, 2}, {0, 1}},
         {nameB, nameA, ip7a}},
        {"the task's group before the others",
         {Server(ip5, 5), Server(ip7a, 7), Server(ip7b, 7)},
         7,
         {{1, 2}, {0, 1}},
         {ip7b, ip7a, ip5}},
        {"the lobby's values put IPv4 servers in the last group",
         {Server(ip5, 1), Server(nameA, 1), Server(ip7a, 1)},
         0,
         {{0, 1}, {1, 2}},
         {nameA, ip7a, ip5}},
        {"an address equal to the lead's appears once in its group",
         {Server(nameA, 1), Server(nameA, 1), Server(nameB, 1), Server(ip5, 1)},
         1,
         {{1, 3}, {0, 1}},
         {nameA, nameB, ip5}},
        {"equal addresses in different groups appear once per group",
         {Server(ip5, 5), Server(ip5, 6)},
         5,
         {{0, 1}, {0, 1}},
         {ip5, ip5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The picks fit only if the list makes its draws first on this generator, one for each
        // non-empty rank in order.
        Utility::CRandom random(StateFor(c.picks));
        DownloadServerList list(c.servers, c.tag, random);
        EXPECT_EQ(list.Order(), c.order);
        Strings taken;
        // An empty string marks the end, so an address that appears twice does not stop the walk.
        for (std::string s = list.NextServer(); !s.empty(); s = list.NextServer()) {
            taken.push_back(s);
            EXPECT_EQ(list.CurrentServer(), s);
        }
        EXPECT_EQ(taken, c.order);
        // Asking past the end stays empty and does not move the current server, which remains the
        // last one taken.
        EXPECT_EQ(list.NextServer(), "");
        EXPECT_EQ(list.CurrentServer(), c.order.empty() ? "" : c.order.back());
    }
}

}  // namespace
