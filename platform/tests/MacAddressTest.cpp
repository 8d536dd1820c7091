/*
 * Checks the text form of a MAC address on fixed bytes, then looks up the address reported for
 * this machine among those the kernel lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/MacAddress.h"

namespace {

TEST(MacAddress, Formats) {
    const uint8_t bytes[6] = {0x00, 0x1a, 0x2B, 0xc3, 0xff, 0x09};
    EXPECT_EQ(Platform::FormatMacAddress(bytes), "00-1A-2B-C3-FF-09");
}

TEST(MacAddress, IsOneOfTheMachinesAdapters) {
    // What the kernel lists under /sys/class/net, in the same text form.
    std::set<std::string> known;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        if (entry.path().filename() == "lo") continue;
        std::ifstream in(entry.path() / "address");
        std::string text;
        // Six pairs of digits and five separators make 17 characters; other lengths and the
        // all-zero address are left out.
        if (!(in >> text) || text.size() != 17 || text == "00:00:00:00:00:00") continue;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c == ':' ? '-' : static_cast<char>(std::toupper(c)); });
        known.insert(text);
    }
    const std::string mac = Platform::AdapterMacAddress();
    if (known.empty()) {
        EXPECT_EQ(mac, "");
    } else {
        // With several adapters, whichever one is reported passes.
        EXPECT_EQ(known.count(mac), 1u) << mac;
    }
}

}  // namespace
