#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "testing/peer/ConfigFiles.h"
#include "testing/TempDir.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/Unzipper.h"
#include "util/LuaWrapper.h"

namespace {

Peer::Endpoints Ports() {
    return Peer::Endpoints{"http://127.0.0.1:4000/", 4001, 4002, 4003, 4004};
}

class ConfigFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        world = Peer::DefaultWorld();
        ASSERT_FALSE(dir.path().empty());
    }
    bool Write() { return Peer::WriteHostFiles(dir.path(), world, Ports()); }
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        EXPECT_EQ(Ini(c.file, c.section, c.key), c.value);
    }
}

TEST_F(ConfigFiles, GameListReadsBackThroughTheLuaReader) {
    // Quotes, a line end and a GBK character whose second byte is '\' survive the quoting.
    world.classes[0].rooms[0].welcome = "乗\"引号\"\n第二行\\";
    ASSERT_TRUE(Write());
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(dir / "gamelist.lua"));
    std::string text;
    int number = 0;
    ASSERT_TRUE(lua.GetString("version", text));
    EXPECT_EQ(text, "1.0.3");
    ASSERT_TRUE(lua.GetInt("classnum", number));
    EXPECT_EQ(number, 2);
    const struct {
        const char* path;
        int value;
    } ints[] = {
        {"class01.id", 1},
        {"class01.type", 0},
        {"class01.roomnum", 4},
        {"class01.roominfo01.roomid", 1001},
        {"class01.roominfo01.roomtype", 2},
        {"class01.roominfo01.tablenum", 10},
        {"class01.roominfo01.playernum", 3},
        {"class01.roominfo01.roomsvrport", 4004},
        {"class01.roominfo02.roomtype", 1},
        {"class01.roominfo04.roomtype", 0},
        {"class01.roominfo04.itemid", 7},
        {"class02.type", 1},
        {"class02.roomnum", 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.path);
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
        {"class01.roominfo04.expreward", "冠军奖励1000金币"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(lua.GetString(c.path, text));
        EXPECT_EQ(text, c.value);
    }
}

TEST_F(ConfigFiles, ShopAndTaskCataloguesReadBack) {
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
    EXPECT_FALSE(shop.GetInt("goodsinfo002.pricetype", number));

    CLuaWrapper task;
    ASSERT_TRUE(task.DoFile(dir / "task.lua"));
    bool flag = false;
    ASSERT_TRUE(task.GetInt("tasknum", number));
    EXPECT_EQ(number, 4);
    ASSERT_TRUE(task.GetBool("taskinfo001.showlefttime", flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(task.GetString("taskinfo001.rewards", text));
    EXPECT_EQ(text, "200,1'22,2");
}

TEST_F(ConfigFiles, TheCatalogueZipHoldsEveryModule) {
    world.modules[1].localPath = "games\\测试\\";
    ASSERT_TRUE(Write());
    CUnzipper zip;
    ASSERT_TRUE(zip.Open(dir / "Update/versioncombine.zip"));
    ASSERT_TRUE(zip.FindEntry("versioncombine.xml", false));
    ASSERT_TRUE(zip.OpenEntry());
    std::string xml;
    char buffer[2048];
    for (int n; (n = zip.ReadEntry(buffer, sizeof buffer)) > 0;) xml.append(buffer, n);
    EXPECT_TRUE(zip.CloseEntry());

    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    const TiXmlElement* module = document.RootElement()->FirstChildElement("module");
    ASSERT_TRUE(module);
    EXPECT_STREQ(module->Attribute("key"), "Lobby");
    EXPECT_STREQ(module->FirstChildElement("versions")->Attribute("version"), "1.0.3");
    module = module->NextSiblingElement("module");
    ASSERT_TRUE(module);
    EXPECT_STREQ(module->Attribute("key"), "testgame");
    EXPECT_STREQ(module->Attribute("localpath"), "games\\\xB2\xE2\xCA\xD4\\");  // GBK
    EXPECT_STREQ(module->FirstChildElement("versions")->Attribute("checksum"),
                 "2C3B1A9D8E7F60514A3B2C1D0E9F8A7B");
    EXPECT_FALSE(module->NextSiblingElement("module"));
}

TEST_F(ConfigFiles, HomeHasTheLocalConfigurationAndCurrentModules) {
    world.version = "2.0";  // the game list's version is what the lobby compares
    ASSERT_TRUE(Peer::WriteHome(dir / "home", world, Ports()));
    EXPECT_EQ(Ini("home/config.ini", "config", "downlink"), "http://127.0.0.1:4000/");
    // The lobby looks keys up in lower case.
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "lobby"), "2.0");
    EXPECT_EQ(Ini("home/config/versions.dat", "VERSIONS", "testgame"), "1.0");
    EXPECT_EQ(Ini("home/config/versions.dat", "CHECKSUM", "lobby"),
              "6F1ED002AB5595859014EBF0951522D9");
    EXPECT_EQ(Ini("home/config/versions.dat", "CHECKSUM", "testgame"),
              "2C3B1A9D8E7F60514A3B2C1D0E9F8A7B");
}

}  // namespace
