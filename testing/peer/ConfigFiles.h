// The files of the local platform's configuration host, made from the world and the servers'
// ports, in GBK and the formats the lobby reads: config.ini, svr.ini, gamelist.lua,
// Update/versioncombine.zip (with versioncombine.xml), shop.lua and task.lua; and the files a
// program directory needs to start against the platform: its own config.ini and
// config/versions.dat with every catalogue module installed and current, and the item catalogue
// prop/config.lua.
#pragma once

#include <cstdint>
#include <string>

#include "testing/peer/World.h"

namespace Peer {

struct Endpoints {
    std::string baseUrl;  // "http://127.0.0.1:<port>/": downlink and standby
    uint16_t auth = 0;
    uint16_t lobby = 0;
    uint16_t signUp = 0;
    uint16_t game = 0;
};

// Each text is the file's bytes: GBK.
std::string ConfigIni(const World& world, const Endpoints& endpoints);
std::string SvrIni(const Endpoints& endpoints);
std::string GameListLua(const World& world, const Endpoints& endpoints);
std::string ShopLua(const World& world);
std::string TaskLua(const World& world);
std::string VersionCombineXml(const World& world);
std::string VersionsDat(const World& world);
// The item catalogue prop/config.lua of a program directory.
std::string PropConfigLua(const World& world);
// The page of a service on the host: a small GBK HTML page with its title.
std::string ServicePage(const std::string& title);
// The catalogue's zip, holding versioncombine.xml.
bool WriteVersionCombineZip(const World& world, const std::string& path);

// Where each file lies under the host's root, as the lobby asks for it.
inline constexpr const char* kHostFiles[] = {
    "config.ini", "svr.ini", "gamelist.lua", "Update/versioncombine.zip", "shop.lua", "task.lua"};
// The pages of the recharge page, the gift bag and the allowance dialog under the host's root.
inline constexpr const char* kServicePages[] = {"recharge.html", "giftbag.html", "getlow.html"};
// Writes the six files and the service pages under root; false when one cannot be written.
bool WriteHostFiles(const std::string& root, const World& world, const Endpoints& endpoints);
// Writes <dir>/config.ini, <dir>/config/versions.dat and <dir>/prop/config.lua, making the
// folders.
bool WriteHome(const std::string& dir, const World& world, const Endpoints& endpoints);

}  // namespace Peer
