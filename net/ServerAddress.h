// The server addresses of svr.ini ([authsvr] "adress", [lobbysvr] "lobbynum" and "adress%d",
// [signupsvr] "adress"; the keys are spelled so): a host and a port separated by one ':'.
// Free of shared state except the generator passed in; any thread.
#pragma once

#include <string>

namespace Utility {
class CRandom;
}

struct ServerAddress {
    std::string host;
    int port = 0;  // the decimal value of the part after ':'
};

// Exactly two parts at ':', else false (nothing is connected then, and nobody is told).
bool SplitServerAddress(const std::string& text, ServerAddress& out);

// One draw among the n = "lobbynum" lobby servers: the value of [lobbysvr] "adress<i>" with i
// the generator's next choice among n. False, and no draw, when n is missing or not above 0.
bool PickLobbyAddress(const std::string& svrIni, Utility::CRandom& random, std::string& adress);
