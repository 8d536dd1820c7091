#include <gtest/gtest.h>

#include <cctype>

#include "net/MacAdress.h"
#include "platform/MacAddress.h"
#include "testing/LogCapture.h"
#include "testing/ProgramDir.h"

namespace {

// Whichever adapters this machine has: the text of the first one, or none, and the log says
// which.
TEST(MacAdress, IsTheFirstAdapterOrEmptyAndSaysSo) {
    LobbyTest::ProgramDir home;
    LobbyTest::LogCapture log(home.Path());
    const std::string mac = GetMacAdress();
    EXPECT_EQ(mac, Platform::AdapterMacAddress());
    if (mac.empty()) {
        EXPECT_EQ(log.Count("GetMacAdress 获取mac失败, lenum.length = 0"), 1);
    } else {
        // "XX-XX-XX-XX-XX-XX", upper-case hexadecimal.
        ASSERT_EQ(mac.size(), 17u);
        for (size_t i = 0; i < mac.size(); ++i) {
            const char c = mac[i];
            EXPECT_TRUE(i % 3 == 2 ? c == '-' : std::isxdigit(c) && !std::islower(c)) << mac;
        }
        EXPECT_EQ(log.Count("GetMacAdress, macadress = " + mac), 1);
    }
}

}  // namespace
