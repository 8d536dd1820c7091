/*
 * Writes the host's files and a program directory from a world description into a temporary
 * folder, then reads them back through the INI, Lua and zip readers and TinyXML. Tests that need
 * other data edit the fixture's world first, because the writers work from the world as it is when
 * they are called. The checks cover the addresses, the escaping and encoding of texts, the pages
 * behind the links, and the versions, sizes and digests that updates depend on.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "testing/peer/ConfigFiles.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/Unzipper.h"
#include "util/CodePage.h"
#include "util/LuaWrapper.h"

namespace {

// These ports are only written into files and compared as text. They differ from each other so
// that an exchanged server shows: 4001 is expected for authsvr, 4002 for lobbysvr, 4003 for
// signupsvr and 4004 for the rooms. The closing slash of the URL matters to the link test, which
// cuts this prefix off to get a relative path.
Peer::Endpoints Ports() {
    return Peer::Endpoints{"http://127.0.0.1:4000/", 4001, 4002, 4003, 4004};
}

// The bytes of one entry of a zip archive; false when it cannot be read whole.
bool ReadEntry(const std::string& archive, const std::string& name, std::string& out) {
    // The order counts: the archive is opened, the entry is found, and only then can it be opened.
    // The first step that fails ends the chain.
    CUnzipper zip;
    if (!zip.Open(archive) || !zip.FindEntry(name, false) || !zip.OpenEntry()) return false;
    // The entry is appended to out in pieces of up to 2048 bytes. out is not cleared first, so
    // callers pass an empty string.
    char buffer[2048];
    int n = 0;
    while ((n = zip.ReadEntry(buffer, sizeof buffer)) > 0) out.append(buffer, n);
    // The loop also ends on a negative count, so n must be 0 for the entry to count as read to its
    // end. CloseEntry is called in either case.
    return zip.CloseEntry() && n == 0;
}

// GoogleTest builds a new fixture for every test, so a change to world in one test does not reach
// the next.
class ConfigFiles : public ::testing::Test {
  protected:
    // A failed ASSERT in SetUp keeps the test body from running, so nothing is written under an
    // empty path.
    void SetUp() override {
        world = Peer::DefaultWorld();
        ASSERT_FALSE(dir.path().empty());
    }
    // Uses world as it stands at the call, so edits to it have to come before.
    bool Write() { return Peer::WriteHostFiles(dir.path(), world, Ports()); }
    // Loads the file anew on each call. EXPECT is used because ASSERT returns without a value and
    // cannot stand in a function that returns a string.
    std::string Ini(const std::string& file, const std::string& section, const std::string& key) {
        CIniFile ini(dir / file);
        EXPECT_TRUE(ini.Load()) << file;
        return ini.GetValue(section, key);
    }

    Peer::World world;
    testdir::TempDir dir;
};

TEST_F(ConfigFiles, IniFilesNameThePlatform) {
    ASSERT_TRUE(Write());
    const struct {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"config.ini", "config", "downlink", "http://127.0.0.1:4000/"},
        {"config.ini", "config", "standby", "http://127.0.0.1:4000/"},
        {"config.ini", "config", "loglevel", "0"},
        {"config.ini", "config", "port", "0"},
        {"config.ini", "config", "clientcnt", "6"},
        {"config.ini", "config", "connectcnt", "6"},
        {"config.ini", "config", "areaid", "1"},
        {"config.ini", "config", "chatspace", "3"},
        {"config.ini", "config", "refreshspace", "10"},
        {"config.ini", "main", "windowtext", "Velmora游戏大厅"},
        {"svr.ini", "authsvr", "adress", "127.0.0.1:4001"},
        {"svr.ini", "lobbysvr", "lobbynum", "1"},
        {"svr.ini", "lobbysvr", "adress0", "127.0.0.1:4002"},
        {"svr.ini", "signupsvr", "adress", "127.0.0.1:4003"},
    };
    // INI values are read as text, so numbers are compared as strings. The keys are spelled
    // "adress" in the file, and the lobby servers are numbered from 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        EXPECT_EQ(Ini(c.file, c.section, c.key), c.value);
    }
}

TEST_F(ConfigFiles, GameListReadsBackThroughTheLuaReader) {
    // Quotes, a line end and a GBK character whose second byte is '\' survive the quoting.
    world.classes[0].rooms[0].welcome = "乗\"引号\"\n第二行\\";
    // In a quoted Lua string a backslash byte starts an escape, even as the second half of a GBK
    // character, and the one at the end of this text would swallow the closing quote.
    ASSERT_TRUE(Write());
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(dir / "gamelist.lua"));
    std::string text;
    int number = 0;
    ASSERT_TRUE(lua.GetString("version", text));
    EXPECT_EQ(text, "1.0.3");
    ASSERT_TRUE(lua.GetInt("classnum", number));
    EXPECT_EQ(number, 3);
    // Classes and rooms are numbered from 1 with two digits, so classes[0].rooms[0] is
    // class01.roominfo01. A class without rooms is still written and counted, as class03 shows
    // with roomnum 0.
    const struct {
        const char* path;
        int value;
    } ints[] = {
        {"class01.id", 1},
        {"class01.type", 0},
        {"class01.roomnum", 2},
        {"class01.roominfo01.roomid", 1001},
        {"class01.roominfo01.roomtype", 2},
        {"class01.roominfo01.tablenum", 10},
        {"class01.roominfo01.playernum", 3},
        {"class01.roominfo01.roomsvrport", 4004},
        {"class01.roominfo02.roomtype", 1},
        {"class02.id", 2000},
        {"class02.roomnum", 2},
        {"class02.roominfo01.roomtype", 0},
        {"class02.roominfo01.itemid", 8},
        {"class02.roominfo02.roomtype", 0},
        {"class02.roominfo02.itemid", 7},
        {"class03.type", 1},
        {"class03.roomnum", 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.path);
        // number still holds the previous row's value when a lookup fails, so the test must stop
        // here rather than compare it.
        ASSERT_TRUE(lua.GetInt(c.path, number));
        EXPECT_EQ(number, c.value);
    }
    const struct {
        const char* path;
        const char* value;
    } texts[] = {
        {"class01.classname", "休闲游戏"},
        {"class01.pic", "class1.png"},
        {"class01.roominfo01.gamekey", "testgame"},
        {"class01.roominfo01.roomname", "新手房"},
        {"class01.roominfo01.roomsvrip", "127.0.0.1"},
        {"class01.roominfo01.welcome", "乗\"引号\"\n第二行\\"},
        {"class02.classname", "比赛专区"},
        {"class02.roominfo01.expreward", "冠军奖励5000金币"},
        {"class02.roominfo02.expreward", "冠军奖励1000金币"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(lua.GetString(c.path, text));
        EXPECT_EQ(text, c.value);
    }
}

TEST_F(ConfigFiles, ShopAndTaskCataloguesReadBack) {
    // goods[1] becomes goodsinfo002, as the shop's entries count from 1 with three digits.
    world.goods[1].priceType = -1;  // a goods without the key
    ASSERT_TRUE(Write());
    CLuaWrapper shop;
    ASSERT_TRUE(shop.DoFile(dir / "shop.lua"));
    int number = 0;
    std::string text;
    ASSERT_TRUE(shop.GetInt("goodsnum", number));
    EXPECT_EQ(number, 7);
    ASSERT_TRUE(shop.GetInt("goodsinfo001.price", number));
    EXPECT_EQ(number, 100);
    ASSERT_TRUE(shop.GetString("goodsinfo002.name", text));
    EXPECT_EQ(text, "大喇叭");
    // The lookup has to fail: a price type of -1 leaves the key out instead of writing -1. The
    // goods itself stays in the list and in goodsnum.
    EXPECT_FALSE(shop.GetInt("goodsinfo002.pricetype", number));

    CLuaWrapper task;
    ASSERT_TRUE(task.DoFile(dir / "task.lua"));
    // Starts as false, so the true expected below can only come from the file.
    bool flag = false;
    ASSERT_TRUE(task.GetInt("tasknum", number));
    EXPECT_EQ(number, 4);
    ASSERT_TRUE(task.GetBool("taskinfo001.showlefttime", flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(task.GetString("taskinfo001.rewards", text));
    EXPECT_EQ(text, "200,1'22,2");
}

TEST_F(ConfigFiles, TheCatalogueZipHoldsEveryModule) {
    // Puts Chinese characters and backslashes into an attribute, to check both the encoding and
    // that the path is kept as given.
    world.modules[1].localPath = "games\\测试\\";
    ASSERT_TRUE(Write());
    std::string xml;
    ASSERT_TRUE(ReadEntry(dir / "Update/versioncombine.zip", "versioncombine.xml", xml));

    TiXmlDocument document;
    // The legacy encoding keeps TinyXML from treating the text as UTF-8, so the GBK bytes reach
    // the attribute check unchanged.
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    const TiXmlElement* module = document.RootElement()->FirstChildElement("module");
    ASSERT_TRUE(module);
    EXPECT_STREQ(module->Attribute("key"), "Lobby");
    EXPECT_STREQ(module->FirstChildElement("versions")->Attribute("version"), "1.0.3");
    // Modules are expected in the order of world.modules: Lobby is index 0 and testgame index 1.
    module = module->NextSiblingElement("module");
    ASSERT_TRUE(module);
    EXPECT_STREQ(module->Attribute("key"), "testgame");
    EXPECT_STREQ(module->Attribute("localpath"), "games\\\xB2\xE2\xCA\xD4\\");  // GBK
    EXPECT_STREQ(module->FirstChildElement("versions")->Attribute("checksum"),
                 "2C3B1A9D8E7F60514A3B2C1D0E9F8A7B");
    // No third module may follow, so the catalogue holds these two and no more.
    EXPECT_FALSE(module->NextSiblingElement("module"));
}

// Every page the lobby's windows show or open is on the host, a GBK page with its title.
TEST_F(ConfigFiles, EveryLinkTheLobbyReadsNamesAPageOfTheHost) {
    ASSERT_TRUE(Write());
    const struct {
        const char* section;
        const char* key;
        const char* why;
    } links[] = {
        {"main", "toplink_resource", "the top web panel of the default skin"},
        {"main", "rightlink_resource", "the right web panel"},
        {"main", "noticelink_resource", "the notice web panel"},
        {"main", "feedbacklink", "button 1007"},
        {"main", "mainlink", "button 1008"},
        {"main", "servicelink", "button 1009"},
        {"main", "helplink", "button 1024"},
        {"main", "gamedeslink", "button 1025"},
        {"main", "activitylink", "button 1026 without the wheel"},
        {"main", "viplink", "the member badge"},
        {"main", "levellink", "the level text"},
        {"main", "rechargelink", "the recharge page"},
        {"login", "advertlink_resource", "the login window's advert"},
        {"login", "findlink", "the login window's find-password link"},
        {"bank", "findbankpsdlink", "the bank's find-password link"},
        {"playerdata", "usersafe", "the security reminder"},
        {"giftbag", "giftbaglink_resource", "the gift bag"},
        {"getlow", "getlowlink_resource", "the allowance dialog"},
    };
    const std::string base = Ports().baseUrl;
    for (const auto& link : links) {
        SCOPED_TRACE(link.why);
        const std::string url = Ini("config.ini", link.section, link.key);
        // rfind with position 0 can match only at the start, so this tests that the link begins
        // with the host's base URL. The substr below relies on it.
        ASSERT_EQ(url.rfind(base, 0), 0u) << url;
        // What follows the base URL is the path below the host's folder: a link of the base plus
        // "recharge.html" is read from recharge.html in dir.
        const std::string page = testdir::ReadFile(dir / url.substr(base.size()));
        EXPECT_NE(page.find("<meta charset=\"gbk\">"), std::string::npos) << page;
        EXPECT_NE(page.find("<title>"), std::string::npos) << page;
    }
    // The recharge page is in GBK, as its meta says.
    EXPECT_NE(testdir::ReadFile(dir / "recharge.html").find(Utf8ToAnsi("充值中心")),
              std::string::npos);
}

// A module's folder becomes its update on the host: the zipped list at the module's version
// names every file with its size and digest, each file in an archive of its own.
TEST_F(ConfigFiles, AModuleFolderIsServedAsItsUpdate) {
    for (const char* folder : {"modules/testgame/room", "modules/Other"}) {
        std::filesystem::create_directories(dir / folder);
    }
    // These are 12 bytes, the number the Size attribute is checked against below.
    ASSERT_TRUE(testdir::WriteFile(dir / "modules/testgame/testgame.so", "module bytes"));
    ASSERT_TRUE(testdir::WriteFile(dir / "modules/testgame/room/config.ini", "[room]\r\n"));
    ASSERT_TRUE(testdir::WriteFile(dir / "modules/Other/x.dat", "not in the catalogue"));
    // Differs from the default 1.0, so the list's version is shown to come from world.
    world.modules[1].version = "1.1";
    ASSERT_TRUE(Peer::WriteModuleUpdates(dir / "host", world, dir / "modules"));
    // Served where the updater asks for it: <netpath><key>/<key>.xml.zip.
    const std::string folder = dir / ("host/" + world.modules[1].netPath + "testgame");
    std::string xml;
    ASSERT_TRUE(ReadEntry(folder + "/testgame.xml.zip", "testgame.xml", xml));
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    const TiXmlElement* list = doc.RootElement();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->Attribute("Version"), "1.1");
    // The outer Directory stands for the module's folder itself, and subfolders such as room are
    // nested inside it.
    const TiXmlElement* root = list->FirstChildElement("Directory");
    ASSERT_NE(root, nullptr);
    const TiXmlElement* room = root->FirstChildElement("Directory");
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->Attribute("Name"), "room");
    ASSERT_NE(room->FirstChildElement("File"), nullptr);
    EXPECT_STREQ(room->FirstChildElement("File")->Attribute("Name"), "config.ini");
    // FirstChildElement looks at direct children only, so this finds testgame.so and not the
    // config.ini inside room.
    const TiXmlElement* so = root->FirstChildElement("File");
    ASSERT_NE(so, nullptr);
    EXPECT_STREQ(so->Attribute("Name"), "testgame.so");
    EXPECT_STREQ(so->Attribute("Size"), "12");
    EXPECT_EQ(std::string(so->Attribute("MD5")), Testing::LowerMd5("module bytes"));
    const std::string archive = testdir::ReadFile(folder + "/testgame.so.zip");
    // Two digests are listed: MD5 covers the file's own bytes, ZipMD5 the archive as it is served.
    // They cannot be exchanged for each other.
    EXPECT_EQ(std::string(so->Attribute("ZipMD5")), Testing::LowerMd5(archive));
    std::string content;
    ASSERT_TRUE(ReadEntry(folder + "/testgame.so.zip", "testgame.so", content));
    EXPECT_EQ(content, "module bytes");
    // A subfolder stays a folder on the host, and the archive's name is the full file name with
    // .zip added.
    EXPECT_TRUE(std::filesystem::exists(folder + "/room/config.ini.zip"));
    // A folder of no catalogue module is not served.
    EXPECT_FALSE(std::filesystem::exists(dir / ("host/" + world.modules[1].netPath + "Other")));
}

TEST_F(ConfigFiles, AnOutdatedModuleIsInstalledAtAnOlderVersion) {
    // Modules are named as in the catalogue, "Lobby" included, while versions.dat is read with the
    // key in lower case.
    ASSERT_TRUE(Peer::WriteHome(dir / "home", world, Ports(), {"testgame", "Lobby"}));
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "lobby"), Peer::kOutdatedVersion);
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "testgame"), Peer::kOutdatedVersion);
    // The checksum must differ from the catalogue's as well, so an outdated module matches in
    // neither version nor checksum.
    EXPECT_NE(Ini("home/config/versions.dat", "CHECKSUM", "testgame"), world.modules[1].checksum);
    EXPECT_NE(Ini("home/config/versions.dat", "CHECKSUM", "lobby"), world.modules[0].checksum);
}

TEST_F(ConfigFiles, HomeHasTheLocalConfigurationAndCurrentModules) {
    world.version = "2.0";  // the game list's version is what the lobby compares
    // Without a list of outdated modules, each one gets its current version and the checksum from
    // the catalogue.
    ASSERT_TRUE(Peer::WriteHome(dir / "home", world, Ports()));
    EXPECT_EQ(Ini("home/config.ini", "config", "downlink"), "http://127.0.0.1:4000/");
    // The lobby looks keys up in lower case.
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "lobby"), "2.0");
    // Changing world.version moves only the lobby to 2.0. testgame keeps the version of its own
    // catalogue entry.
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "testgame"), "1.0");
    EXPECT_EQ(Ini("home/config/versions.dat", "CHECKSUM", "lobby"),
              "6F1ED002AB5595859014EBF0951522D9");
    EXPECT_EQ(Ini("home/config/versions.dat", "CHECKSUM", "testgame"),
              "2C3B1A9D8E7F60514A3B2C1D0E9F8A7B");
}

}  // namespace
