// Peer::World: the scripted state of the local platform, read from a small JSON file: the area,
// the accounts with their data, the game classes with their rooms, bots, tables and matches, the
// shop goods, the task definitions, the module catalogue and the configuration values. Texts are
// UTF-8 here; the platform writes them as GBK. Password digests are given as literal hex, so a
// fault in the lobby's digest fails the login instead of hiding behind a shared helper.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Peer {

struct ItemEntry {
    int id = 0;
    int count = 0;
    int expiry = 0;  // seconds since 1970, 0 none
};

struct MailEntry {
    int id = 0;
    std::string sender;
    std::string title;
    std::string content;
    std::string attachment;  // "kind:item:count" pieces separated by ','
    int read = 0;
    int time = 0;
};

struct TaskEntry {
    int id = 0;
    int status = 0;
    int endTime = 0;  // seconds since 1970
    int progress = 0;
    int endsIn = 0;  // when above 0: the end time is this many seconds after the platform's start
};

struct Account {
    std::string account;
    std::string password;      // what a tester types; the platform only compares digests
    std::string digest;        // 32 upper-case hex digits of the salted login password
    std::string safeDigest;    // the same for the bank password; empty: none
    std::string safePassword;  // what a tester types for the bank; the platform never reads it
    int userNumber = 0;
    std::string nickname;
    char gender = '1';  // '1' male, '0' female
    int head = 0;
    int vip = 0;
    int vipEnd = 0;
    int onlineTime = 0;  // seconds
    int flags = 0;
    int ingot = 0;
    int gold = 0;
    int bank = 0;
    int score = 0;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int dayFirstLogin = 0;
    std::vector<ItemEntry> items;
    std::vector<MailEntry> mails;
    std::vector<TaskEntry> tasks;
};

// A player the game server keeps in a room from the start.
struct Bot {
    int userNumber = 0;
    std::string nickname;
    char gender = '1';
    int head = 0;
    int vip = 0;
    int gold = 0;
    int score = 0;
    int table = -1;
    int seat = -1;
    int status = 0;  // 1 seated, 3 ready, 5 watching
};

struct LockedTable {
    int table = 0;
    std::string password;
};

// One running match of a match item (a room of type 0).
struct MatchEntry {
    int roomId = 0;
    int status = 1;  // 0 not open, 1 sign-up open, 2 started, 3 ended
    int signups = 0;
    int online = 0;
    int leftTime = 0;
    int startTime = 0;
    int show = 7;  // show bits
    bool signedUp = false;
};

struct Room {
    int itemId = 0;
    int roomId = 0;
    std::string name;
    int gameId = 0;
    std::string gameKey;
    std::string gameName;
    int roomType = 2;  // 0 match item, 1 without tables to choose, 2 table room
    int matchType = 0;
    int tally = 0;
    std::string ratio;
    std::string needGold;
    int tables = 0;
    int players = 0;  // per table
    int total = 0;
    int online = 0;
    int baseStake = 1;
    std::string expTerm;
    std::string expReward;
    std::string matchLink;
    std::string welcome;
    std::vector<LockedTable> locked;
    std::vector<Bot> bots;
    std::vector<MatchEntry> matches;
};

struct GameClass {
    int id = 0;
    int type = 0;  // 1: still in development
    std::string name;
    std::string pic;
    std::string ruleLink;
    std::vector<Room> rooms;
};

struct Goods {
    int id = 0;
    std::string name;
    int type = 0;
    int priceType = 1;  // -1: the key is left out of shop.lua
    int price = 0;
    int discount = 0;
    int propId = 0;
    std::string cover;
    int places = 0x02;  // where a purchase goes: 0x01 bank, 0x02 bag, 0x04 mail
};

struct TaskDef {
    int id = 0;
    std::string name;
    int type = 0;
    bool showLeftTime = false;
    int total = 0;
    std::string dsp;
    std::string rewards;  // "item,count'item,count"
};

// One module of the catalogue versioncombine.xml.
struct Module {
    std::string key;
    std::string name;
    std::string type;
    std::string desc;
    std::string localPath;
    std::string netPath;
    std::string tempPath;
    std::string version;
    std::string checksum;
};

// One item of the catalogue prop\config.lua.
struct PropDef {
    int id = 0;
    int type = 0;
    std::string name;
    std::string use;
    std::string dsp;
};

// A prepaid card the lobby server takes once: the digest of its password, and the answer's text.
struct Card {
    std::string password;  // what a tester types
    std::string digest;    // 32 upper-case hex digits of the password's GBK bytes
    std::string text;      // "GIT": a gift card, told to look in the mail
};

struct ChatLine {
    int kind = 0;
    std::string sender;
    std::string text;
};

struct Config {
    int logLevel = 0;
    int clientCnt = 6;
    int connectCnt = 6;
    int chatSpace = 3;
    int refreshSpace = 10;
    std::string windowText;
    int openBigWheel = 0;
};

struct World {
    int areaId = 1;
    std::string version;  // gamelist.lua's, and the installed "Lobby" of --home
    Config config;
    std::vector<Account> accounts;
    std::vector<GameClass> classes;
    std::vector<Goods> goods;
    std::vector<TaskDef> taskDefs;
    std::vector<Module> modules;
    ChatLine greeting;  // sent by the game server after the table list; empty text: none
    // Game messages sent to the players' modules when a table starts, one per command.
    std::vector<std::string> startCommands;
    int bankTransfer[6] = {};
    int allowance[2] = {};
    int totalOnline = 0;
    bool signUpAsksNetType = false;  // answer the first sign-up login with MSGREQNETTYPE
    // The lobby server's services: the item catalogue, the cards, the allowance granted per
    // claim, the gift bag's gold (each once a day), the lucky wheel's prizes in turn (each spin
    // takes ticket item 200), and the mail a claimed task reward comes in.
    std::vector<PropDef> props;
    std::vector<Card> cards;
    int allowanceGrant = 0;
    int giftBag = 0;
    std::vector<int> wheelPrizes;
    MailEntry rewardMail;

    const Account* FindAccount(std::string_view account) const;
    const Account* FindUser(int userNumber) const;
    // A room of type 1 or 2 by room id, a match item by item id, or a match by its room id.
    const Room* FindRoom(int roomId) const;
    const Room* FindMatchItem(int itemId) const;
};

// Reads a world; on failure error names the first fault ("accounts[1].digest: ...") and out is
// left as it was.
bool LoadWorld(std::string_view json, World& out, std::string& error);
// The world of testing/peer/world.json, built into the library.
std::string_view DefaultWorldJson();
World DefaultWorld();

}  // namespace Peer
