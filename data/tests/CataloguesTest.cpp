#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/Catalogues.h"
#include "testing/LogCapture.h"
#include "testing/ProgramDir.h"
#include "util/CodePage.h"

namespace {

using LobbyTest::LogCapture;
using LobbyTest::ProgramDir;

// A room entry of gamelist.lua with the fields that tell rooms apart.
std::string Room(int itemid, int roomid, int roomtype, const std::string& more = "") {
    // The result is a Lua table constructor; more has to begin with a comma, since it is pasted
    // behind the last field.
    return "{ itemid = " + std::to_string(itemid) + ", roomid = " + std::to_string(roomid) +
           ", roomtype = " + std::to_string(roomtype) + more + " }";
}

// A class entry holding the rooms as roominfo01, roominfo02, ...
std::string Class(int id, const std::vector<std::string>& rooms, const std::string& more = "") {
    // roomnum is taken from the vector, so it agrees with the entries; tests that need a wrong
    // count write their Lua by hand.
    std::string text =
        "{ id = " + std::to_string(id) + ", roomnum = " + std::to_string(rooms.size()) + more;
    for (size_t i = 0; i < rooms.size(); ++i) {
        char name[32];
        // Entries are numbered from 1 with at least two digits, so rooms[0] is written as
        // roominfo01.
        std::snprintf(name, sizeof name, "roominfo%02d", static_cast<int>(i + 1));
        text += ", " + std::string(name) + " = " + rooms[i];
    }
    return text + " }";
}

// gamelist.lua with the classes as class01, class02, ...
std::string GameList(const std::string& version, const std::vector<std::string>& classes) {
    std::string text =
        "version = \"" + version + "\"\nclassnum = " + std::to_string(classes.size()) + "\n";
    for (size_t i = 0; i < classes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "class%02d", static_cast<int>(i + 1));
        text += std::string(name) + " = " + classes[i] + "\n";
    }
    return text;
}

// GoogleTest makes a new fixture object for each test, so the store and the look-up records start
// empty every time. Two ReadList calls within one test would add to the same store.
class CataloguesTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& utf8) {
        // The tests spell their texts in UTF-8 while the readers expect GBK on disk, so the
        // conversion happens here.
        home.Write(name, Utf8ToAnsi(utf8));
        return home.File(name);
    }
    GameListResult ReadList(const std::string& text) {
        return ReadGameList(Write("gamelist.lua", text), home.File("skin/"), store,
                            [this](const std::vector<std::string>& hosts) {
                                // Calls and hosts are recorded separately, so a test can tell one
                                // look-up of many hosts from many look-ups of one.
                                ++lookupCalls;
                                lookups.insert(lookups.end(), hosts.begin(), hosts.end());
                                std::vector<std::string> dotted;
                                for (const std::string& host : hosts) {
                                    // One answer for each host, in the order asked. Hosts other
                                    // than "game.example" come back unchanged, the empty one
                                    // included.
                                    dotted.push_back(host == "game.example" ? "10.0.0.7" : host);
                                }
                                return dotted;
                            });
    }
    // Returns void because ASSERT_TRUE needs that; a failed save ends only this helper, and the
    // test goes on with the failure recorded. PNG is lossless, so pixels read back later equal the
    // colour given here.
    static void WritePicture(const std::string& path, QRgb colour) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    }

    ProgramDir home;
    CRoomStore store;
    std::vector<std::string> lookups;
    int lookupCalls = 0;
};

TEST_F(CataloguesTest, GameListFillsClassesRoomsAndLists) {
    WritePicture(home.File("skin/gamepics/poker.png"), qRgb(200, 10, 10));
    // The first class mixes the room types: 101 (type 2) and 102 (type 1) are filed by room id,
    // the match by its item id 7, and 103 has a type that is not kept. The second class shares the
    // host of room 101, which shows that one answer serves both.
    const GameListResult result = ReadList(GameList(
        "2.5.1",
        {Class(1,
               {Room(0, 101, 2,
                     ", roomname = \"新手房\", gameid = 9, gamekey = \"testgame\", gamename = "
                     "\"测试\", matchtype = 4, tally = 5, ratio = \"1:1\", needgold = \"1000\", "
                     "tablenum = 10, playernum = 3, total = 300.9, expterm = \"满6人\", "
                     "expreward = \"奖\", matchdetailedlink = \"http://m/\", roomsvrip = "
                     "\"game.example\", roomsvrport = 7001, welcome = \"欢迎\""),
                Room(7, 3, 0), Room(0, 102, 1), Room(0, 103, 5)},
               ", type = 1, classname = \"扑克\", pic = \"poker.png\", rulelink = \"http://r/\""),
         Class(2, {Room(0, 201, 2, ", roomsvrip = \"game.example\"")})}));
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.version, "2.5.1");

    // Every field of a room, read in its type; texts from GBK.
    const RoomInfo room = store.GetRoomInfo(101);
    EXPECT_EQ(room.roomid, 101);
    EXPECT_EQ(room.roomname, "新手房");
    EXPECT_EQ(room.gameid, 9);
    EXPECT_EQ(room.gamekey, "testgame");
    EXPECT_EQ(room.gamename, "测试");
    EXPECT_EQ(room.roomtype, 2);
    EXPECT_EQ(room.matchtype, 4);
    EXPECT_EQ(room.tally, 5);
    EXPECT_EQ(room.ratio, "1:1");
    EXPECT_EQ(room.needgold, "1000");
    EXPECT_EQ(room.tablenum, 10);
    EXPECT_EQ(room.playernum, 3);
    EXPECT_EQ(room.total, 300);  // a number inside a table is cut towards zero
    EXPECT_EQ(room.expterm, "满6人");
    EXPECT_EQ(room.expreward, "奖");
    EXPECT_EQ(room.matchdetailedlink, "http://m/");
    EXPECT_EQ(room.roomsvrip, "10.0.0.7");
    EXPECT_EQ(store.GetRoomInfo(201).roomsvrip, "10.0.0.7");  // the same host's answer
    EXPECT_EQ(room.roomsvrport, 7001);
    EXPECT_EQ(room.welcome, "欢迎");
    // The match state is never read from the file.
    EXPECT_EQ(room.signups, 0);
    EXPECT_EQ(room.online, 0);
    EXPECT_EQ(room.status, 0);
    EXPECT_FALSE(room.bsignup);

    // A match (type 0) is filed under its item id; type 5 nowhere.
    EXPECT_EQ(store.GetRoomInfo(7).roomid, 3);
    // Room id 3 belongs to the match filed under 7, so looking it up by room id gives the default
    // record.
    EXPECT_EQ(store.GetRoomInfo(3).roomid, 0);
    EXPECT_EQ(store.GetRoomInfo(102).roomtype, 1);
    EXPECT_EQ(store.GetRoomInfo(103).roomid, 0);
    // The kept keys are 101, 7, 102 and 201.
    EXPECT_EQ(store.RoomCount(), 4u);
    // File order, not key order: 7 stands between 101 and 102. The unkept 103 is missing from the
    // list as well.
    EXPECT_EQ(store.GetRoomList(1), (std::vector<int32_t>{101, 7, 102}));
    EXPECT_EQ(store.GetRoomList(2), (std::vector<int32_t>{201}));
    EXPECT_TRUE(store.GetRoomList(3).empty());

    // The classes, with their pictures from the skin.
    const GameClassInfo poker = store.GetGameClassInfo(1);
    EXPECT_EQ(poker.type, 1);
    EXPECT_EQ(poker.classname, "扑克");
    EXPECT_EQ(poker.rulelink, "http://r/");
    ASSERT_NE(poker.image, nullptr);
    EXPECT_EQ(poker.image->pixel(3, 3), qRgb(200, 10, 10));
    EXPECT_EQ(store.GetGameClassInfo(2).image, nullptr);  // no pic
    EXPECT_EQ(store.GetGameClassInfo(9).id, 0);           // unknown: a default record

    // Each distinct host of a kept room once, all in one look-up; "" (the rooms without an
    // address) counts as one.
    EXPECT_EQ(lookupCalls, 1);
    // Counting by host shows a repeated question, which the plain list of look-ups would hide.
    std::map<std::string, int> asked;
    for (const std::string& host : lookups) ++asked[host];
    for (const auto& entry : asked) EXPECT_EQ(entry.second, 1) << entry.first;
    EXPECT_EQ(asked.count("game.example"), 1u);
}

// The record and the list follow different rules: AddRoomInfo refuses the second room 55, yet its
// key still enters the list of class 2. A look-up through class 2 therefore gives the record of
// class 1.
TEST_F(CataloguesTest, ADuplicateKeyKeepsTheFirstRecordAndStaysInBothLists) {
    LogCapture log(home.Path());
    ReadList(GameList("1", {Class(1, {Room(0, 55, 2, ", roomname = \"first\"")}),
                            Class(2, {Room(0, 55, 1, ", roomname = \"second\"")})}));
    EXPECT_EQ(store.GetRoomInfo(55).roomname, "first");
    EXPECT_EQ(store.GetRoomList(1), std::vector<int32_t>{55});
    EXPECT_EQ(store.GetRoomList(2), std::vector<int32_t>{55});
    EXPECT_EQ(log.Count("CLobbyDlg::AddRoomInfo 房间/比赛已经存在 id = 55, roominfo.roomif = 55"),
              1);
}

TEST_F(CataloguesTest, GameListEdgeCases) {
    // In the case with too many counted, roominfo01 is filed under 8. The two missing rooms both
    // read as matches under 0, so the second is a duplicate and 2 records remain; the missing
    // class02 becomes a class with id 0, giving 2 classes. The scripts that loop or call the
    // system have to come back as failures with nothing stored. The last case shows that types are
    // not converted: a numeric version reads as "" and a classnum given as text as 0.
    const struct {
        const char* what;
        std::string text;
        bool ran;
        std::string version;
        size_t classes, rooms;
    } cases[] = {
        {"no class still has a version", GameList("3.0", {}), true, "3.0", 0, 0},
        {"an empty version", GameList("", {Class(4, {Room(0, 1, 1)})}), true, "", 1, 1},
        // More entries counted than written: the missing ones read as defaults, and a default
        // room is a match under item id 0.
        {"counts beyond the entries",
         "classnum = 2\nclass01 = { id = 3, roomnum = 3, roominfo01 = { roomid = 8, roomtype = 1 "
         "} }\n",
         true, "", 2, 2},
        {"a syntax error", "classnum = = 1\n", false, "", 0, 0},
        {"a file that loops", "classnum = 1\nwhile true do end\n", false, "", 0, 0},
        {"a file that calls the system", "classnum = 1\nos.execute('true')\n", false, "", 0, 0},
        {"a precompiled chunk", "\x1bLuaQ\x00\x01\x04", false, "", 0, 0},
        {"numbers where texts belong", "version = 5\nclassnum = \"2\"\n", true, "", 0, 0},
    };
    for (const auto& c : cases) {
        // A store for each case, so that the counts are not raised by the cases before it.
        CRoomStore fresh;
        const GameListResult result =
            ReadGameList(Write("gamelist.lua", c.text), home.File("skin/"), fresh, {});
        EXPECT_EQ(result.ran, c.ran) << c.what;
        EXPECT_EQ(result.version, c.version) << c.what;
        EXPECT_EQ(fresh.ClassCount(), c.classes) << c.what;
        EXPECT_EQ(fresh.RoomCount(), c.rooms) << c.what;
    }
    CRoomStore none;
    // Holds back whatever the failed read prints, so that it does not land in the test output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadGameList(home.File("missing.lua"), home.File("skin/"), none, {}).ran);
    testing::internal::GetCapturedStdout();
}

// The game key names the game's folder below games\ (its skin for the game window, its module):
// a room whose key is no single name is refused where the list is read, and its class keeps
// the other rooms.
TEST_F(CataloguesTest, ARoomWhoseGameKeyLeavesTheGamesFolderIsRefused) {
    // Separators of both kinds, a parent folder, an absolute path and a drive prefix are refused.
    // An empty key is accepted: that room is stored like any other.
    const struct {
        const char* key;
        bool stored;
    } cases[] = {
        {"../evil", false}, {"..", false},     {"a/b", false}, {"a\\b", false},
        {"/etc", false},    {"C:evil", false}, {"ddz", true},  {"", true},
    };
    LogCapture log(home.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CRoomStore fresh;
        // Lua's long brackets take the key literally, so the backslash of "a\b" arrives as a
        // backslash instead of starting an escape.
        const std::string text =
            GameList("1.0", {Class(1, {Room(0, 11, 2, std::string(", gamekey = [[") + c.key + "]]"),
                                       Room(0, 12, 2, ", gamekey = \"chess\"")})});
        const GameListResult result =
            ReadGameList(Write("gamelist.lua", text), home.File("skin/"), fresh, {});
        ASSERT_TRUE(result.ran);
        // Unlike a duplicate key, a refused room is also left out of the list of its class; room
        // 12 has to survive in either case.
        const std::vector<int32_t> listed =
            c.stored ? std::vector<int32_t>{11, 12} : std::vector<int32_t>{12};
        EXPECT_EQ(fresh.GetRoomList(1), listed);
        EXPECT_EQ(fresh.GetRoomInfo(12).gamekey, "chess");
        if (c.stored) {
            EXPECT_EQ(fresh.GetRoomInfo(11).gamekey, c.key);
        }
        EXPECT_EQ(fresh.RoomCount(), c.stored ? 2u : 1u);
        // One log serves all cases, but the text holds the whole key between fixed words, so ".."
        // does not also match the line for "../evil".
        EXPECT_EQ(log.Count(std::string("CLobbyDlg::InitGameList refused the gamekey ") + c.key +
                            " of room 11"),
                  c.stored ? 0 : 1);
    }
}

TEST_F(CataloguesTest, AFailedGameListLogsItsPathAndStoresNothing) {
    LogCapture log(home.Path());
    testing::internal::CaptureStdout();
    // class01 is already set when error() ends the script, so an empty store shows that entries
    // read before a failure are not kept.
    const std::string path = Write("gamelist.lua", "classnum = 1\nclass01 = { id = 1 }\nerror()\n");
    EXPECT_FALSE(ReadGameList(path, home.File("skin/"), store, {}).ran);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(store.ClassCount(), 0u);
    EXPECT_EQ(log.Count("CLobbyDlg::InitGameList 加载文件失败config = " + path), 1);
}

TEST_F(CataloguesTest, AJunkCountEndsAtTheEntryBudget) {
    LogCapture log(home.Path());
    // None of the counted rooms exists. Each reads as a default match under item id 0, and since
    // duplicates stay in the list, its length tells how many entries were read before the reader
    // gave up.
    ReadList("classnum = 1\nclass01 = { id = 1, roomnum = 2000000000 }\n");
    const size_t listed = store.GetRoomList(1).size();
    // The bounds are loose on purpose of the check: the list has to be cut far below the count,
    // without fixing the exact limit here.
    EXPECT_GT(listed, 1000u);
    EXPECT_LT(listed, 10000u);
    EXPECT_EQ(log.Count("class01.roomnum = 2000000000, only"), 1);
}

TEST_F(CataloguesTest, ClassNumbersWidenPastNinetyNine) {
    std::string text = "classnum = 100\n";
    for (int n = 1; n <= 100; ++n) {
        char name[32];
        // "%02d" sets a least width, not a greatest: 7 gives class07 and 100 gives class100, the
        // name the reader has to ask for.
        std::snprintf(name, sizeof name, "class%02d", n);
        text += std::string(name) + " = { id = " + std::to_string(1000 + n) + " }\n";
    }
    ReadList(text);
    EXPECT_EQ(store.ClassCount(), 100u);
    // The id is 1000 + 100, so it can only come from the hundredth entry.
    EXPECT_EQ(store.GetGameClassInfo(1100).id, 1100);  // from class100
}

TEST_F(CataloguesTest, ClassPicturesFollowTheSkin) {
    WritePicture(home.File("skin/gamepics/a.png"), qRgb(10, 200, 10));
    WritePicture(home.File("skin2/gamepics/a.png"), qRgb(10, 10, 200));
    // This file really exists one level above gamepics, so a null picture for classes 3 and 4
    // means the name was refused and not that the file was missing.
    WritePicture(home.File("skin/secret.png"), qRgb(1, 2, 3));
    // Two layers of escaping apply to class 3: the four backslashes here are two in the Lua file
    // and one in the string Lua yields.
    ReadList(GameList("1", {Class(1, {}, ", pic = \"a.png\""), Class(2, {}, ", pic = \"b.png\""),
                            Class(3, {}, ", pic = \"..\\\\secret.png\""),
                            Class(4, {}, ", pic = \"../secret.png\"")}));
    // Taken before the switch and used again after it: the copy shares ownership of the old
    // picture, so the reload cannot free it.
    const GameClassInfo before = store.GetGameClassInfo(1);
    ASSERT_NE(before.image, nullptr);
    EXPECT_EQ(store.GetGameClassInfo(2).image, nullptr);  // no such file
    // A pic from the file names one file of gamepics, never a path out of it.
    EXPECT_EQ(store.GetGameClassInfo(3).image, nullptr);
    EXPECT_EQ(store.GetGameClassInfo(4).image, nullptr);

    store.ReloadClassPictures(home.File("skin2/"));
    const GameClassInfo after = store.GetGameClassInfo(1);
    ASSERT_NE(after.image, nullptr);
    EXPECT_EQ(after.image->pixel(1, 1), qRgb(10, 10, 200));
    // A copy taken before the switch still draws its picture.
    EXPECT_EQ(before.image->pixel(1, 1), qRgb(10, 200, 10));
    // A skin without the picture leaves the class without one.
    store.ReloadClassPictures(home.File("skin3/"));
    // The reload drops the old picture even if no new one is found, but it leaves the other fields
    // of the class alone.
    EXPECT_EQ(store.GetGameClassInfo(1).image, nullptr);
    EXPECT_EQ(store.GetGameClassInfo(1).classname, before.classname);

    store.ClearGameClasses();
    EXPECT_EQ(store.ClassCount(), 0u);
}

// Pieces are split at ' and fields at a comma, and a piece counts only with exactly two fields, so
// "x" and "200,1,3" give nothing. A repeated id keeps its later count. Numbers are read leniently:
// leading blanks are skipped, and "abc" or an empty field gives 0.
TEST(Rewards, PiecesOfTwoFieldsCount) {
    const struct {
        const char* text;
        std::map<int32_t, int32_t> rewards;
    } cases[] = {
        {"200,1'201,5'x", {{200, 1}, {201, 5}}},
        {"200,1,3", {}},
        {"200,1'200,4", {{200, 4}}},
        {"", {}},
        {"'", {}},
        {"22,", {{22, 0}}},  // an empty field still counts as one
        {",5", {{0, 5}}},
        {" 7, 2'abc,3", {{7, 2}, {0, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRewards(c.text), c.rewards) << c.text;
}

TEST_F(CataloguesTest, ItemsGoodsAndTasks) {
    std::map<int32_t, PropInfo> items;
    ASSERT_TRUE(ReadPropList(Write("prop/config.lua",
                                   "propnum = 3\n"
                                   "propinfo01 = { id = 21, type = 2, name = \"大喇叭\", use = "
                                   "\"双击使用\", dsp = \"全服\" }\n"
                                   "propinfo02 = { id = 22, name = \"小喇叭\" }\n"
                                   "propinfo03 = { id = 21, name = \"again\" }\n"),
                             items));
    // Asserted before the look-ups below, because operator[] would add a default entry for a
    // missing id and hide the error.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[21].name, "again");  // a later entry of the same id wins
    // The later entry replaces the whole record: type 2 of the first entry is gone and not merged
    // in.
    EXPECT_EQ(items[21].type, 0);
    EXPECT_EQ(items[22].name, "小喇叭");
    EXPECT_EQ(items[22].use, "");

    std::vector<GoodsInfo> list;
    std::map<int32_t, GoodsInfo> goods;
    // One pass fills two containers: the list keeps both entries with id 1, while the map holds
    // one record per id, the later one.
    ASSERT_TRUE(ReadShopList(Write("shop.lua",
                                   "goodsnum = 3\n"
                                   "goodsinfo001 = { id = 1, name = \"小喇叭\", type = 3, "
                                   "pricetype = 2, price = 5, discount = 90, propid = 22, cover "
                                   "= \"22.png\" }\n"
                                   "goodsinfo002 = { id = 2, name = \"no price type\" }\n"
                                   "goodsinfo003 = { id = 1, name = \"again\", pricetype = 1 }\n"),
                             list, goods));
    ASSERT_EQ(list.size(), 3u);  // the list keeps every entry in file order
    EXPECT_EQ(list[0].name, "小喇叭");
    EXPECT_EQ(list[0].type, 3);
    EXPECT_EQ(list[0].pricetype, 2);
    EXPECT_EQ(list[0].price, 5);
    EXPECT_EQ(list[0].discount, 90);
    EXPECT_EQ(list[0].propid, 22);
    EXPECT_EQ(list[0].cover, "22.png");
    EXPECT_EQ(list[1].pricetype, 0);      // missing in the file reads 0
    // A missing price type is thus read as 0 and does not keep the default of the record.
    EXPECT_EQ(GoodsInfo{}.pricetype, 1);  // a fresh record holds 1
    EXPECT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[1].name, "again");

    std::map<int32_t, TaskInfo> tasks;
    ASSERT_TRUE(ReadTaskList(Write("task.lua",
                                   "tasknum = 2\n"
                                   "taskinfo001 = { id = 301, name = \"首胜\", type = 1, "
                                   "showlefttime = true, total = 3, dsp = \"赢\", rewards = "
                                   "\"200,1'22,2\" }\n"
                                   "taskinfo002 = { id = 302, showlefttime = 1 }\n"),
                             tasks));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[301].name, "首胜");
    EXPECT_TRUE(tasks[301].showlefttime);
    EXPECT_EQ(tasks[301].total, 3);
    // The map orders by id, so 22 comes before 200 although the file names it second.
    EXPECT_EQ(tasks[301].rewards, (std::map<int32_t, int32_t>{{22, 2}, {200, 1}}));
    EXPECT_FALSE(tasks[302].showlefttime);  // a number is not a boolean
}

TEST_F(CataloguesTest, MissingOrFailingCataloguesGiveNothing) {
    // Null stands for a file that does not exist. The other text sets a valid entry and then calls
    // os.exit(), which has to fail inside the reader; if it took effect, the whole test program
    // would end here.
    for (const char* text : {static_cast<const char*>(nullptr),
                             "goodsnum = 1\ngoodsinfo001 = "
                             "{ id = 1 }\nos.exit()\n"}) {
        const std::string path = text ? Write("bad.lua", text) : home.File("none.lua");
        std::map<int32_t, PropInfo> items;
        std::vector<GoodsInfo> list;
        std::map<int32_t, GoodsInfo> goods;
        std::map<int32_t, TaskInfo> tasks;
        // Made anew for each path, so the three lines counted below are one from each reader for
        // this file.
        LogCapture log(home.Path());
        EXPECT_FALSE(ReadPropList(path, items));
        EXPECT_FALSE(ReadShopList(path, list, goods));
        EXPECT_FALSE(ReadTaskList(path, tasks));
        // Each reader's failure is in the log.
        EXPECT_EQ(log.Count("CLuaWrapper::DoFile return Err:"), 3);
        EXPECT_TRUE(items.empty() && list.empty() && goods.empty() && tasks.empty());
    }
}

}  // namespace
