/*
 * Gets from configuration text to an address to connect to. One function draws a random lobby
 * entry from an ini file, one cuts "host:port" in two, and one has the system resolver turn a host
 * into dotted IPv4 text. They share no state; failure is false or an empty string.
 */
#include "lobby/ServerAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "util/Random.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

bool SplitServerAddress(const std::string& text, ServerAddress& out) {
    std::vector<std::string> parts;
    // Any other number of parts leaves out untouched.
    if (SplitString(text, ':', parts) != 2) return false;
    out.host = parts[0];
    out.port = AtoiText(parts[1]);
    return true;
}

std::string ResolveHostAddress(const std::string& host) {
    if (host.empty()) return {};
    addrinfo hints{};
    // IPv4 only, which the cast to sockaddr_in below relies on.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(result);
    return ok ? std::string(text) : std::string();
}

bool PickLobbyAddress(const std::string& svrIni, Utility::CRandom& random, std::string& adress) {
    const int count = IniReadInt("lobbysvr", "lobbynum", svrIni);
    if (count <= 0) return false;
    const int index = random.Choose(count);
    adress = IniReadString("lobbysvr", "adress" + std::to_string(index), svrIni);
    return true;
}
