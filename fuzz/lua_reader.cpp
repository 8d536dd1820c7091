// Arbitrary source text as a Lua catalogue (gamelist.lua, shop.lua, task.lua, prop\config.lua and
// the wheel's config.lua arrive over HTTP): run it under small limits, then read the names the
// catalogues read. Nothing may crash, every run must end within the reader's bounds, and no
// function the sandbox leaves out may be reachable from the state afterwards.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "fuzz/FuzzFolder.h"
#include "util/LuaWrapper.h"

namespace fs = std::filesystem;

namespace {
// The C functions of a full Lua state that the sandbox must not hand out: the loaders, the
// operating system, files, the debug library, finalizer objects, the pattern matchers and
// xpcall, whose handler runs with the limits off.
const std::set<lua_CFunction>& Forbidden() {
    static const std::set<lua_CFunction>* forbidden = [] {
        auto* out = new std::set<lua_CFunction>;
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        const struct {
            const char* table;  // null: a global
            const char* name;
        } names[] = {
            {nullptr, "dofile"},     {nullptr, "loadfile"}, {nullptr, "load"},
            {nullptr, "loadstring"}, {nullptr, "require"},  {nullptr, "module"},
            {nullptr, "newproxy"},   {"os", "execute"},     {"os", "remove"},
            {"os", "rename"},        {"os", "exit"},        {"os", "getenv"},
            {"io", "open"},          {"io", "popen"},       {"io", "lines"},
            {"debug", "getinfo"},    {"debug", "sethook"},  {"debug", "getregistry"},
            {"package", "loadlib"},  {"string", "find"},    {"string", "match"},
            {"string", "gmatch"},    {"string", "gsub"},    {nullptr, "xpcall"},
        };
        for (const auto& n : names) {
            if (n.table != nullptr) {
                lua_getglobal(L, n.table);
                lua_getfield(L, -1, n.name);
            } else {
                lua_getglobal(L, n.name);
            }
            if (lua_tocfunction(L, -1) != nullptr) out->insert(lua_tocfunction(L, -1));
            lua_settop(L, 0);
        }
        lua_close(L);
        return out;
    }();
    return *forbidden;
}

// Walks a table two levels deep, raw, and aborts on a forbidden function.
void Check(lua_State* L, int depth) {
    if (!lua_istable(L, -1)) return;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        for (int at : {-1, -2}) {
            if (lua_CFunction f = lua_tocfunction(L, at); f != nullptr && Forbidden().count(f)) {
                std::fprintf(stderr, "a function the sandbox leaves out is reachable\n");
                std::abort();
            }
        }
        if (depth > 0) Check(L, depth - 1);
        lua_pop(L, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Fuzz::Folder("fuzz-lua") + "/catalogue.lua";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)Forbidden();
    // The reader's own message on a failure goes to standard output; keep the runs quiet.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    const auto start = std::chrono::steady_clock::now();
    {
        CLuaWrapper lua(200'000, 8u << 20, std::chrono::milliseconds(200));
        (void)lua.DoFile(file);
        int number = 0;
        bool flag = false;
        std::string text;
        for (const char* path : {"version",
                                 "classnum",
                                 "class01.id",
                                 "class01.classname",
                                 "class01.roomnum",
                                 "class01.roominfo01.roomid",
                                 "class01.roominfo01.roomname",
                                 "class01.roominfo01.roomsvrport",
                                 "propnum",
                                 "propinfo01.name",
                                 "goodsnum",
                                 "goodsinfo001.price",
                                 "goodsinfo001.cover",
                                 "tasknum",
                                 "taskinfo001.showlefttime",
                                 "taskinfo001.rewards",
                                 "awardnum",
                                 "awardinfo01.angle",
                                 "awardinfo01.dsp",
                                 "t.a.b.c.d.e.f.g.h.i.j",
                                 "..",
                                 "",
                                 "x"}) {
            (void)lua.GetInt(path, number);
            (void)lua.GetBool(path, flag);
            (void)lua.GetString(path, text);
        }
        // An entry's fields read at once are what their paths read alone give.
        for (const char* entry : {"class01", "class01.roominfo01", "goodsinfo001", "t.a", ""}) {
            for (const char* key : {"id", "roomid", "name", "showlefttime", "1", "a.b", ""}) {
                const std::string path = std::string(entry) + "." + key;
                int alone = -7, together = -7;
                bool flagAlone = false, flagTogether = false;
                std::string textAlone, textTogether;
                (void)lua.GetInt(path, alone);
                (void)lua.GetBool(path, flagAlone);
                (void)lua.GetString(path, textAlone);
                const CLuaWrapper::Field fields[] = {{key, &together},
                                                     {key, nullptr, &flagTogether},
                                                     {key, nullptr, nullptr, &textTogether}};
                lua.GetFields(entry, fields);
                if (alone != together || flagAlone != flagTogether || textAlone != textTogether) {
                    std::fprintf(stderr, "%s read at once differs from alone\n", path.c_str());
                    std::abort();
                }
            }
        }
        lua_State* L = lua.State();
        if (L != nullptr) {
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            Check(L, 1);
            lua_pop(L, 1);
            // The strings' methods, as ("x"):find would reach them.
            lua_pushliteral(L, "");
            if (lua_getmetatable(L, -1)) {
                lua_pushliteral(L, "__index");
                lua_rawget(L, -2);
                Check(L, 0);
                lua_pop(L, 2);
            }
            lua_pop(L, 1);
        }
    }
    // Each call has 200 ms; the clean-up and the checks are quick. A run far past that escaped
    // the bounds.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
        std::fprintf(stderr, "the run took longer than the reader's bounds allow\n");
        std::abort();
    }
    return 0;
}
