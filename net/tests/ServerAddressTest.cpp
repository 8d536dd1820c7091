/*
 * Checks how a server address is split into host and port, and how a lobby server is drawn from
 * svr.ini. The drawing tests write the file into a ProgramDir and pass PickLobbyAddress a seeded
 * CRandom, so each result can be repeated. The generator's State() is compared as well as the
 * address, because the number of draws taken is part of what is tested.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "net/ServerAddress.h"
#include "testing/ProgramDir.h"
#include "util/Random.h"

namespace {

TEST(ServerAddress, OnlyHostColonPortIsAnAddress) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:7001", true, "127.0.0.1", 7001},
        {"auth.example:80", true, "auth.example", 80},
        {"host:", true, "host", 0},     // an empty port reads as 0, which no connect takes
        {"host:x1", true, "host", 0},   // so does one that is not a number
        {":7001", true, "", 7001},      // and an empty host resolves to nothing
        {"127.0.0.1", false, "", 0},    // no port
        {"1.2.3.4:1:2", false, "", 0},  // two ':'
        {"", false, "", 0},
        {":", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        // The address is looked at only after a successful split; what a refused text leaves in it
        // is not tested.
        ASSERT_EQ(SplitServerAddress(c.text, address), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
}

// svr.ini with lobbynum and adress0..adress4; only the first lobbynum may ever be drawn.
std::string SvrIni(const std::string& lobbynum) {
    std::string ini = "[lobbysvr]\r\n";
    if (!lobbynum.empty()) ini += "lobbynum=" + lobbynum + "\r\n";
    // All five keys are written whatever lobbynum says, so a draw beyond the limit would return a
    // real address and be noticed.
    for (int i = 0; i < 5; ++i) {
        ini += "adress" + std::to_string(i) + "=10.0.0." + std::to_string(i) + ":700" +
               std::to_string(i) + "\r\n";
    }
    return ini;
}

TEST(ServerAddress, LobbyServerIsDrawnAmongTheFirstLobbynumKeysOnly) {
    LobbyTest::ProgramDir home;
    home.Write("svr.ini", SvrIni("3"));
    std::map<std::string, int> drawn;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        Utility::CRandom random(seed);
        for (int i = 0; i < 6; ++i) {
            std::string adress;
            ASSERT_TRUE(PickLobbyAddress(home.File("svr.ini"), random, adress));
            ++drawn[adress];
        }
    }
    EXPECT_EQ(drawn.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string key = "10.0.0." + std::to_string(i) + ":700" + std::to_string(i);
        // 50 seeds with 6 draws each make 300, about 100 per server, so 40 leaves ample room for
        // an uneven spread.
        EXPECT_GT(drawn[key], 40) << key;
    }

    // One draw of the generator: the same seed picks the same server.
    Utility::CRandom a(7), b(7);
    std::string first;
    ASSERT_TRUE(PickLobbyAddress(home.File("svr.ini"), a, first));
    const int expected = b.Choose(3);
    EXPECT_EQ(first, "10.0.0." + std::to_string(expected) + ":700" + std::to_string(expected));
    EXPECT_EQ(a.State(), b.State());
}

TEST(ServerAddress, NoDrawWithoutAPositiveLobbynum) {
    LobbyTest::ProgramDir home;
    // The empty string makes SvrIni leave the lobbynum line out altogether.
    for (const char* lobbynum : {"", "0", "-2", "x"}) {
        SCOPED_TRACE(lobbynum);
        home.Write("svr.ini", SvrIni(lobbynum));
        Utility::CRandom random(1);
        std::string adress = "unchanged";
        EXPECT_FALSE(PickLobbyAddress(home.File("svr.ini"), random, adress));
        EXPECT_EQ(adress, "unchanged");
        // The state still equals the seed 1.
        EXPECT_EQ(random.State(), 1u) << "no draw taken";
    }
}

}  // namespace
