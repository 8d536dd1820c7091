// Arbitrary bytes as each of the lobby's catalogues (gamelist.lua, prop\config.lua, shop.lua,
// task.lua come from the configuration host): the readers fill their stores without a fault,
// within the entry budget, and every room a class lists is stored under the key its type gives.
// The same bytes are also a task's rewards text.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/Catalogues.h"
#include "fuzz/FuzzFolder.h"
#include "util/LuaWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ParseRewards(bytes);

    static const std::string path = Fuzz::Folder("fuzz_lobby_catalogues") + "/catalogue.lua";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A file that does not run within small limits would only spend the readers' own limits on
    // the same failure.
    {
        CLuaWrapper probe(2'000'000, 16u << 20);
        if (!probe.DoFile(path)) return 0;
    }

    CRoomStore store;
    ReadGameList(path, Fuzz::Folder("fuzz_lobby_catalogues") + "/", store,
                 [](const std::vector<std::string>& hosts) { return hosts; });
    size_t listed = 0;
    for (const GameClassInfo& info : store.GetGameClasses()) {
        for (int32_t key : store.GetRoomList(info.id)) {
            ++listed;
            const RoomInfo room = store.GetRoomInfo(key);
            if (room.roomtype < 0 || room.roomtype > 2) __builtin_trap();
            if ((room.roomtype == 0 ? room.itemid : room.roomid) != key) __builtin_trap();
        }
    }
    if (listed > 10000 || store.ClassCount() > 10000) __builtin_trap();

    std::map<int32_t, PropInfo> items;
    ReadPropList(path, items);
    std::vector<GoodsInfo> list;
    std::map<int32_t, GoodsInfo> goods;
    ReadShopList(path, list, goods);
    if (goods.size() > list.size() || list.size() > 10000) __builtin_trap();
    std::map<int32_t, TaskInfo> tasks;
    ReadTaskList(path, tasks);
    return 0;
}
