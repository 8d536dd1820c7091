/*
 * Loads worlds from JSON text and checks what comes out. The built-in default text must load,
 * agree with itself, so that a lookup by id leads to the entry its lists hold, and keep passwords,
 * prices and folders within limits. Faulty texts must be refused with a message that starts with
 * the path of the bad value, leaving the caller's world as it was. An empty object gives the
 * defaults. The tests share no state: each makes its own world.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/peer/World.h"
#include "util/Md5.h"

namespace {

TEST(World, TheDefaultWorldHoldsWhatTheRoadNeeds) {
    Peer::World w;
    std::string error;
    ASSERT_TRUE(Peer::LoadWorld(Peer::DefaultWorldJson(), w, error)) << error;
    // Accounts 0 and 1 are indexed further down, so the test has to stop here if there are fewer.
    ASSERT_GE(w.accounts.size(), 2u);
    // Every digest is the salted one of the password a tester types.
    for (const Peer::Account& a : w.accounts) {
        SCOPED_TRACE(a.account);
        EXPECT_EQ(a.digest, SaltedPasswordDigest(a.password));
    }
    // safeDigest goes through the same salted function as digest, but over a password of its own.
    EXPECT_EQ(w.accounts[0].safeDigest, SaltedPasswordDigest("888888"));
    // Three classes: the games, the matches, and one still in development.
    ASSERT_EQ(w.classes.size(), 3u);
    EXPECT_EQ(w.classes[2].type, 1);
    // A table room of testgame with bots and a locked table, a room of type 1, a match item.
    const Peer::Room* table = w.FindRoom(1001);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->roomType, 2);
    EXPECT_EQ(table->gameKey, "testgame");
    EXPECT_FALSE(table->bots.empty());
    EXPECT_FALSE(table->locked.empty());
    ASSERT_TRUE(w.FindRoom(1002));
    EXPECT_EQ(w.FindRoom(1002)->roomType, 1);
    const Peer::Room* match = w.FindMatchItem(7);
    ASSERT_TRUE(match);
    // A match names its room by id. The first one must lead back to the very room that lists it,
    // compared by address; at(0) throws on an empty list, which fails the test instead of reading
    // past the end.
    EXPECT_EQ(w.FindRoom(match->matches.at(0).roomId), match);
    EXPECT_FALSE(w.accounts[0].items.empty());
    EXPECT_EQ(w.accounts[0].mails.size(), 12u);
    EXPECT_EQ(w.accounts[0].tasks.size(), 4u);
    EXPECT_FALSE(w.greeting.text.empty());
    EXPECT_FALSE(w.startCommands.empty());
    ASSERT_EQ(w.modules.size(), 2u);
    EXPECT_EQ(w.modules[0].key, "Lobby");
    EXPECT_EQ(w.modules[1].key, "testgame");
    EXPECT_EQ(w.version, w.modules[0].version);
    // The lookups must return the element inside the world's own list, not an equal copy, so
    // addresses are compared. An unknown number gives null.
    EXPECT_EQ(w.FindAccount("tester"), &w.accounts[0]);
    EXPECT_EQ(w.FindUser(10002), &w.accounts[1]);
    EXPECT_EQ(w.FindUser(90001), nullptr);
}

// What the lobby makes of the default world's values: each can be used as a player meets it.
TEST(World, TheDefaultWorldsValuesAreOnesTheLobbyCanUse) {
    const Peer::World w = Peer::DefaultWorld();
    for (const Peer::GameClass& c : w.classes) {
        for (const Peer::Room& r : c.rooms) {
            SCOPED_TRACE(r.name);
            // The table prompt sends 6 to 16 characters without a double-byte one.
            for (const Peer::LockedTable& lock : r.locked) {
                EXPECT_GE(lock.password.size(), 6u) << lock.password;
                EXPECT_LE(lock.password.size(), 16u) << lock.password;
                // The bytes are read as unsigned: where char is signed, a byte such as 0xB0 would
                // be negative and pass for less than 0x80.
                for (unsigned char ch : lock.password) EXPECT_LT(ch, 0x80) << lock.password;
            }
            // The main window's matches button shows the rooms of class 2000.
            EXPECT_EQ(r.roomType == 0, c.id == 2000) << c.name;
        }
    }
    // A discount is a lower price.
    for (const Peer::Goods& g : w.goods) {
        SCOPED_TRACE(g.name);
        EXPECT_LE(g.discount, g.price);
        // Zero does not stand for "no discount": goods sold at full price need a discount equal to
        // the price.
        EXPECT_GT(g.discount, 0);
    }
    // A game's module installs into localpath + key + '\\', which must be where the loader opens
    // it: games\<key>\<key>.so.
    for (const Peer::Module& m : w.modules) {
        if (m.type != "game") continue;
        SCOPED_TRACE(m.key);
        // Key and backslash stand on both sides, so this holds exactly when localPath is "games\";
        // testgame then lands in games\testgame\.
        EXPECT_EQ(m.localPath + m.key + "\\", "games\\" + m.key + "\\");
    }
}

TEST(World, RefusesAFaultyWorldAndNamesTheFault) {
    // Fields without their braces, so that a case can add one more before it closes the object.
    const std::string account =
        R"("account": "a", "digest": "300B1CE707EFCC2C8F6BAD8FAF60357E", "userNumber": 1)";
    // A world with one room of two tables and two seats. The extra text is spliced in after the
    // last field, so it must start with a comma. Tables count from 0, which makes 2 the first one
    // out of range.
    auto room = [](const std::string& extra) {
        return R"({"accounts": [], "classes": [{"id": 1, "rooms": [{"roomId": 5, "tables": 2,
            "players": 2)" +
               extra + "}]}]}";
    };
    const struct {
        const char* name;
        std::string json;
        const char* error;
    } cases[] = {
        {"not JSON", "{", "world: "},
        {"not an object", "[1]", "world: not an object"},
        {"a misspelt key", R"({"areaid": 1})", "world.areaid: unknown key"},
        {"a text for a number", R"({"areaId": "1"})", "world.areaId: an integer"},
        {"a fraction", R"({"areaId": 1.5})", "world.areaId: an integer"},
        {"a lower-case digest",
         R"({"accounts": [{"account": "a", "digest": "300b1ce707efcc2c8f6bad8faf60357e",
            "userNumber": 1}]})",
         "world.accounts[0].digest: 32 upper-case"},
        {"a short digest", R"({"accounts": [{"account": "a", "digest": "ABC", "userNumber": 1}]})",
         "world.accounts[0].digest: 32 upper-case"},
        {"no account name", R"({"accounts": [{"digest": "300B1CE707EFCC2C8F6BAD8FAF60357E"}]})",
         "world.accounts[0].account: an account name"},
        {"a gender of 2", "{\"accounts\": [{" + account + R"(, "gender": "2"}]})",
         "world.accounts[0].gender: \"0\" or \"1\""},
        {"a nickname longer than its field",
         "{\"accounts\": [{" + account + R"(, "nickname": "一二三四五六七八九十一"}]})",
         "world.accounts[0].nickname: longer than 20 GBK bytes"},
        {"51 mails",
         "{\"accounts\": [{" + account + R"(, "mails": [)" +
             [] {
                 // One entry and fifty more make 51, the smallest count over the limit.
                 std::string mails = "{}";
                 for (int i = 0; i < 50; ++i) mails += ", {}";
                 return mails;
             }() +
             "]}]}",
         "world.accounts[0].mails: at most 50 entries"},
        {"an item count beyond 16 bits",
         "{\"accounts\": [{" + account + R"(, "items": [{"id": 1, "count": 40000}]}]})",
         "world.accounts[0].items[0].count: an integer from -32768 to 32767"},
        {"the same account twice", "{\"accounts\": [{" + account + "}, {" + account + "}]}",
         "world: account a twice"},
        {"a bot off the table", room(R"(, "bots": [{"userNumber": 9, "table": 2, "seat": 0}])"),
         "world.classes[0].rooms[0].bots[0].table: an integer from -1 to 1"},
        {"two bots on one seat",
         room(R"(, "bots": [{"userNumber": 9, "nickname": "x", "table": 1, "seat": 1},
                            {"userNumber": 10, "table": 1, "seat": 1}])"),
         "world.classes[0].rooms[0].bots[1].seat: taken by x"},
        {"a bot with a table and no seat", room(R"(, "bots": [{"userNumber": 9, "table": 1}])"),
         "world.classes[0].rooms[0].bots[0].seat: a table and a seat, or neither"},
        {"a bot with an account's number",
         R"({"accounts": [{"account": "a", "digest": "300B1CE707EFCC2C8F6BAD8FAF60357E",
            "userNumber": 9}], "classes": [{"rooms": [{"roomId": 5, "tables": 1, "players": 1,
            "bots": [{"userNumber": 9}]}]}]})",
         "world: user number 9 twice"},
        {"a locked table out of range", room(R"(, "locked": [{"table": 2}])"),
         "world.classes[0].rooms[0].locked[0].table: an integer from 0 to 1"},
        {"matches in a table room", room(R"(, "matches": [{"roomId": 9}])"),
         "world.classes[0].rooms[0].matches: only a match item"},
        {"a match item without an item id",
         R"({"classes": [{"rooms": [{"roomType": 0, "roomId": 3}]}]})",
         "world.classes[0].rooms[0].itemId: a match item needs one"},
        {"a room id twice",
         R"({"classes": [{"rooms": [{"roomId": 5}]}, {"rooms": [{"roomId": 5}]}]})",
         "world: room id 5 twice"},
        {"a start command beyond a game message",
         "{\"startCommands\": [\"" + std::string(8001, 'x') + "\"]}",
         "world.startCommands[0]: a text of at most 8000 GBK bytes"},
        {"a module without a key", R"({"modules": [{"name": "x"}]})",
         "world.modules[0].key: a module key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer::World w;
        // Differs from the default of 1, so that a failing load which resets the world is caught
        // as well as one that fills it in part.
        w.areaId = 77;
        std::string error;
        EXPECT_FALSE(Peer::LoadWorld(c.json, w, error));
        // rfind from position 0 can match at the start and nowhere else: the message must begin
        // with the expected text, and what follows is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(w.areaId, 77);  // untouched
    }
}

// Every top-level key may be left out: the account list stays empty, and areaId and connectCnt
// take the defaults 1 and 6.
TEST(World, AnEmptyObjectIsAnEmptyWorld) {
    Peer::World w;
    std::string error;
    ASSERT_TRUE(Peer::LoadWorld("{}", w, error)) << error;
    EXPECT_TRUE(w.accounts.empty());
    EXPECT_EQ(w.areaId, 1);
    EXPECT_EQ(w.config.connectCnt, 6);
}

}  // namespace
