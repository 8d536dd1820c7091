// Reading a game list of C classes of R rooms, 20 fields a room: the catalogue reader, whose
// dotted paths walk the Lua tables in place, against the same reads through a copy of the
// whole class table for every field (the tree of GetList and FindChild) where that ends, and
// against the floor: the file run in the same sandbox and every field read straight through the
// Lua API. One class of many rooms is where a walk of the class for every field would show.
#include <benchmark/benchmark.h>
#include <unistd.h>

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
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

std::string GameListFile(int classes, int rooms) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_gamelist_" + std::to_string(getpid()) + "_" +
                               std::to_string(classes) + "x" + std::to_string(rooms) + ".lua"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    out << "version = \"1.0\"\nclassnum = " << classes << "\n";
    char name[32];
    for (int c = 1; c <= classes; ++c) {
        std::snprintf(name, sizeof name, "class%02d", c);
        out << name << " = { id = " << c << ", classname = \"c\", roomnum = " << rooms << ",\n";
        for (int r = 1; r <= rooms; ++r) {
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

// The layouts: N classes of N rooms, and one class of many rooms, and the 9,900 rooms of ten
// classes of 990.
void Layouts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"classes", "rooms"});
    for (const auto& [classes, rooms] :
         {std::pair{5, 5}, {20, 20}, {1, 10}, {1, 100}, {1, 1000}, {10, 990}}) {
        b->Args({classes, rooms});
    }
    b->Unit(benchmark::kMicrosecond);
}

void PerRoom(benchmark::State& state) {
    state.counters["rooms"] = static_cast<double>(state.range(0) * state.range(1));
    state.counters["per_room"] = benchmark::Counter(
        static_cast<double>(state.range(0) * state.range(1)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadGameList(benchmark::State& state) {
    const std::string path =
        GameListFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        CRoomStore store;
        benchmark::DoNotOptimize(ReadGameList(path, "", store, {}));
        benchmark::DoNotOptimize(store.RoomCount());
    }
    PerRoom(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGameList)->Name("gamelist_read_in_place")->Apply(Layouts);

// The floor: the same file run in the same sandbox, then every field of every room read
// straight with lua_getfield and copied out, with nothing stored.
int64_t RawFields(lua_State* L, const char* prefix, int n) {
    char name[32];
    std::snprintf(name, sizeof name, prefix, n);
    lua_getfield(L, -1, name);
    int64_t sum = 0;
    if (lua_istable(L, -1)) {
        for (const char* field : kIntFields) {
            lua_getfield(L, -1, field);
            sum += static_cast<int64_t>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        for (const char* field : kTextFields) {
            lua_getfield(L, -1, field);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            sum += static_cast<int64_t>(std::string(text != nullptr ? text : "", length).size());
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return sum;
}

void BM_ReadGameListRawLua(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    const int rooms = static_cast<int>(state.range(1));
    const std::string path = GameListFile(classes, rooms);
    for (auto _ : state) {
        CLuaWrapper lua;
        lua.DoFile(path);
        lua_State* L = lua.State();
        int64_t sum = 0;
        char name[32];
        for (int c = 1; c <= classes; ++c) {
            std::snprintf(name, sizeof name, "class%02d", c);
            lua_getglobal(L, name);
            for (int r = 1; r <= rooms; ++r) sum += RawFields(L, "roominfo%02d", r);
            lua_pop(L, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    PerRoom(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGameListRawLua)->Name("gamelist_read_raw_lua_floor")->Apply(Layouts);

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
    const std::string path = GameListFile(size, size);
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
// N classes of N rooms only: at a thousand rooms a class the copies take minutes.
BENCHMARK(BM_ReadGameListByCopies)
    ->Name("gamelist_read_by_table_copies")
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
