// Reading a game list of N classes of N rooms, 20 fields a room: the catalogue reader, whose
// dotted paths walk the Lua tables in place, against the same reads through a copy of the
// whole class table for every field (the tree of GetList and FindChild).
#include <benchmark/benchmark.h>
#include <unistd.h>

extern "C" {
#include <lua.h>
}

#include <filesystem>
#include <fstream>
#include <string>

#include "data/Catalogues.h"
#include "util/LuaWrapper.h"

namespace {

const char* const kIntFields[] = {"itemid", "roomid",   "gameid",    "roomtype", "matchtype",
                                  "tally",  "tablenum", "playernum", "total",    "roomsvrport"};
const char* const kTextFields[] = {"roomname",  "gamekey", "gamename",  "ratio",
                                   "needgold",  "expterm", "expreward", "matchdetailedlink",
                                   "roomsvrip", "welcome"};

std::string GameListFile(int size) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("bench_gamelist_" + std::to_string(getpid()) + "_" + std::to_string(size) + ".lua"))
            .string();
    std::ofstream out(path, std::ios::binary);
    out << "version = \"1.0\"\nclassnum = " << size << "\n";
    char name[32];
    for (int c = 1; c <= size; ++c) {
        std::snprintf(name, sizeof name, "class%02d", c);
        out << name << " = { id = " << c << ", classname = \"c\", roomnum = " << size << ",\n";
        for (int r = 1; r <= size; ++r) {
            std::snprintf(name, sizeof name, "roominfo%02d", r);
            out << "  " << name << " = { roomtype = 2, roomid = " << c * 1000 + r;
            for (const char* field : kIntFields) {
                if (std::string(field) != "roomtype" && std::string(field) != "roomid") {
                    out << ", " << field << " = " << r;
                }
            }
            for (const char* field : kTextFields) out << ", " << field << " = \"text " << r << "\"";
            out << " },\n";
        }
        out << "}\n";
    }
    return path;
}

void BM_ReadGameList(benchmark::State& state) {
    const std::string path = GameListFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CRoomStore store;
        benchmark::DoNotOptimize(ReadGameList(path, "", store, {}));
        benchmark::DoNotOptimize(store.RoomCount());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGameList)->Name("gamelist_read_in_place")->Arg(5)->Arg(20);

// One field through a copy of its whole global table.
const LuaNode* CopiedField(CLuaWrapper& lua, const std::string& path, LuaNode& root) {
    const std::vector<std::string> names = CLuaWrapper::SplitPath(path);
    lua_getglobal(lua.State(), names[0].c_str());
    root = LuaNode();
    lua.GetList(root);
    lua_pop(lua.State(), 1);
    const LuaNode* node = &root;
    for (size_t i = 1; node != nullptr && i + 1 < names.size(); ++i) {
        node = CLuaWrapper::FindChild(*node, names[i]);
    }
    if (node == nullptr) return nullptr;
    for (const LuaNode& child : node->children) {
        if (child.key == names.back()) return &child;
    }
    return nullptr;
}

void BM_ReadGameListByCopies(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::string path = GameListFile(size);
    char prefix[48];
    for (auto _ : state) {
        CLuaWrapper lua;
        lua.DoFile(path);
        LuaNode root;
        int64_t sum = 0;
        for (int c = 1; c <= size; ++c) {
            for (int r = 1; r <= size; ++r) {
                std::snprintf(prefix, sizeof prefix, "class%02d.roominfo%02d.", c, r);
                for (const char* field : kIntFields) {
                    const LuaNode* node = CopiedField(lua, prefix + std::string(field), root);
                    if (node != nullptr) sum += std::atoi(node->value.c_str());
                }
                for (const char* field : kTextFields) {
                    const LuaNode* node = CopiedField(lua, prefix + std::string(field), root);
                    if (node != nullptr) sum += static_cast<int64_t>(node->value.size());
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGameListByCopies)->Name("gamelist_read_by_table_copies")->Arg(5)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
