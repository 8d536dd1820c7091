// The files of the local platform's configuration host, made from the world and the servers'
// ports, in GBK and the formats the lobby reads: config.ini, svr.ini, gamelist.lua,
// Update/versioncombine.zip (with versioncombine.xml), shop.lua and task.lua, the web pages, and
// the update lists and archives of the modules it is given; and the files a
// program directory needs to start against the platform: its own config.ini and
// config/versions.dat with every catalogue module installed and current, and the item catalogue
// prop/config.lua.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// Every catalogue module installed at its catalogue version, but those whose keys are outdated:
// they are installed at kOutdatedVersion, with a checksum that is not the catalogue's, so that
// the lobby updates them (the lobby itself: it shows its upgrade prompt).
std::string VersionsDat(const World& world, const std::vector<std::string>& outdated = {});
inline constexpr char kOutdatedVersion[] = "0.9";
// The item catalogue prop/config.lua of a program directory.
std::string PropConfigLua(const World& world);
// A PNG of one colour, width x height, RGB.
std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// The page of a service on the host: a small GBK HTML page with its title.
std::string ServicePage(const std::string& title);
// The catalogue's zip, holding versioncombine.xml.
bool WriteVersionCombineZip(const World& world, const std::string& path);

// Where each file lies under the host's root, as the lobby asks for it.
inline constexpr const char* kHostFiles[] = {
    "config.ini", "svr.ini", "gamelist.lua", "Update/versioncombine.zip", "shop.lua", "task.lua"};
// A web page of the host and the config.ini key that names it: the service pages (recharge,
// gift bag, allowance), the three web panels of the default skin "resource", the pages the main
// window's buttons and texts open, and those of the login window, the bank and the player data.
struct HostPage {
    const char* section;
    const char* key;
    const char* file;  // under the host's root
    const char* title;
};
inline constexpr HostPage kHostPages[] = {
    {"main", "rechargelink", "recharge.html", "充值中心"},
    {"main", "toplink_resource", "top.html", "精彩活动"},
    {"main", "rightlink_resource", "right.html", "热门推荐"},
    {"main", "noticelink_resource", "notice.html", "系统公告"},
    {"main", "feedbacklink", "feedback.html", "意见反馈"},
    {"main", "mainlink", "index.html", "Velmora乐园官网"},
    {"main", "servicelink", "service.html", "客服中心"},
    {"main", "helplink", "help.html", "帮助中心"},
    {"main", "gamedeslink", "gamedes.html", "游戏玩法"},
    {"main", "activitylink", "activity.html", "活动中心"},
    {"main", "viplink", "vip.html", "会员特权"},
    {"main", "levellink", "level.html", "等级说明"},
    {"login", "advertlink_resource", "advert.html", "欢迎来到Velmora乐园"},
    {"login", "findlink", "findpsd.html", "找回密码"},
    {"bank", "findbankpsdlink", "findbankpsd.html", "找回银行密码"},
    {"playerdata", "usersafe", "usersafe.html", "帐号安全"},
    {"giftbag", "giftbaglink_resource", "giftbag.html", "新手礼包"},
    {"getlow", "getlowlink_resource", "getlow.html", "低保说明"},
};
// Writes the six files, the pages and each match item's banner (match/<item>.png) under root;
// false when one cannot be written.
bool WriteHostFiles(const std::string& root, const World& world, const Endpoints& endpoints);
// Writes <dir>/config.ini, <dir>/config/versions.dat and <dir>/prop/config.lua, making the
// folders.
bool WriteHome(const std::string& dir, const World& world, const Endpoints& endpoints,
               const std::vector<std::string>& outdated = {});
// For each catalogue module whose key names a folder of modules (modules/<key>/), writes what a
// download server holds for it under root: its update list at the module's version and an
// archive per file, in <netpath><key>/ (GBK names, as the updater asks for them). The folder's
// files, its sub-folders' included, are the module's files. The host's paths of the archives
// ("/Update/testgame/pun.ini.zip", as the host decodes them) are appended to archives when it is
// given. False when one cannot be written.
bool WriteModuleUpdates(const std::string& root, const World& world, const std::string& modules,
                        std::vector<std::string>* archives = nullptr);

}  // namespace Peer
