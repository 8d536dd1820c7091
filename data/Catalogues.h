// The Lua catalogues the lobby reads once at start-up: the game list (classes, rooms and
// matches, and the lobby version), the item catalogue, the shop's goods and the task
// definitions. Each reader runs its file in a fresh restricted Lua state (the files come from
// the configuration host: they are data, see CLuaWrapper) and closes it before it returns. A
// count or field the file lacks reads as 0 or empty. Free of shared state; the user-interface
// thread calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/RoomStore.h"

// One item of the item catalogue.
struct PropInfo {
    int32_t id = 0;
    int32_t type = 0;
    std::string name;
    std::string use;  // how to use it
    std::string dsp;  // description
};

// One goods of the shop.
struct GoodsInfo {
    int32_t id = 0;
    std::string name;
    int32_t type = 0;       // the shop categories it is shown under: bits 0 to 5
    int32_t pricetype = 1;  // 1 gold, 2 ingots; read from the file as 0 when it lacks the key
    int32_t price = 0;
    int32_t discount = 0;
    int32_t propid = 0;  // the item it gives
    std::string cover;   // the goods' contents, pieces separated by commas
};

// One task definition.
struct TaskInfo {
    int32_t id = 0;
    std::string name;
    int32_t type = 0;
    bool showlefttime = false;
    int32_t total = 0;  // the count to reach
    std::string dsp;
    std::map<int32_t, int32_t> rewards;  // item id to count
};

// The dotted IPv4 text of each host, in the hosts' order; "" for one that does not resolve.
using HostLookup = std::function<std::vector<std::string>(const std::vector<std::string>& hosts)>;

struct GameListResult {
    bool ran = false;     // false: the file is missing or failed; nothing was stored
    std::string version;  // the lobby version the file names
};

// Reads gamelist.lua into the store: every class with its picture from skinFolder, its rooms
// (types 1 and 2 under their room id, matches of type 0 under their item id; other types are
// dropped) and its room list. A key already in the store keeps its first record (an error
// line) but stays in the class's list. The distinct room server hosts of the kept rooms go to
// lookup once, together, before anything is stored; without a lookup they stay as written.
GameListResult ReadGameList(const std::string& path, const std::string& skinFolder,
                            CRoomStore& store, const HostLookup& lookup);

// prop\config.lua: items by id (a later entry of the same id wins). False when it did not run.
bool ReadPropList(const std::string& path, std::map<int32_t, PropInfo>& items);

// shop.lua: the goods in file order, and by id (a later entry of the same id wins). False when
// it did not run.
bool ReadShopList(const std::string& path, std::vector<GoodsInfo>& list,
                  std::map<int32_t, GoodsInfo>& byId);

// task.lua: the task definitions by id (a later entry of the same id wins). False when it did
// not run.
bool ReadTaskList(const std::string& path, std::map<int32_t, TaskInfo>& tasks);

// A task's rewards text: pieces split at '\'', each "item,count"; a piece with any other number
// of fields is skipped, and a later piece of the same item wins. "200,1'201,5" gives
// {200: 1, 201: 5}.
std::map<int32_t, int32_t> ParseRewards(const std::string& text);
