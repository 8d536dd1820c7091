#include "util/LuaWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "util/CodePage.h"

struct CLuaWrapper::Limits {
    long instructionLimit;
    long instructions = 0;
    bool tripped = false;
    std::size_t memoryLimit;
    std::size_t used = 0;
};

namespace {

constexpr int kHookEvery = 1000;

void* LimitedAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* limits = static_cast<CLuaWrapper::Limits*>(ud);
    if (newSize == 0) {
        std::free(ptr);
        limits->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && limits->used + (newSize - oldSize) > limits->memoryLimit) {
        return nullptr;
    }
    void* block = std::realloc(ptr, newSize);
    if (block != nullptr) limits->used = limits->used - oldSize + newSize;
    return block;
}

// Counts instructions; once over the limit it raises an error at every instruction, so a pcall
// inside the file cannot swallow it for long.
void CountHook(lua_State* L, lua_Debug*) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    auto* limits = static_cast<CLuaWrapper::Limits*>(ud);
    if (!limits->tripped) {
        limits->instructions += kHookEvery;
        if (limits->instructions < limits->instructionLimit) return;
        limits->tripped = true;
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "instruction limit reached");
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

std::string NumberText(lua_Number n) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(n));
    return text;
}

std::string LuaText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text == nullptr ? std::string() : AnsiToUtf8(std::string_view(text, length));
}

}  // namespace

CLuaWrapper::CLuaWrapper(long instructionLimit, std::size_t memoryLimit)
    : m_limits(new Limits{instructionLimit, 0, false, memoryLimit, 0}) {
    m_state = lua_newstate(LimitedAlloc, m_limits);
    if (m_state == nullptr) return;
    OpenLibrary(m_state, luaopen_base, "");
    OpenLibrary(m_state, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(m_state, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(m_state, luaopen_math, LUA_MATHLIBNAME);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module"}) {
        lua_pushnil(m_state);
        lua_setglobal(m_state, name);
    }
    lua_settop(m_state, 0);
}

CLuaWrapper::~CLuaWrapper() {
    if (m_state != nullptr) lua_close(m_state);
    delete m_limits;
}

bool CLuaWrapper::DoFile(const std::string& path) {
    if (m_state == nullptr) return false;
    const int top = lua_gettop(m_state);
    std::string error;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
    } else {
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A first line starting with '#' is skipped (its line end kept for the line numbers), as
        // the stand-alone loader does; the rest must be text, never a precompiled chunk.
        std::size_t start = 0;
        if (!chunk.empty() && chunk[0] == '#') {
            start = chunk.find('\n');
            start = start == std::string::npos ? chunk.size() : start;
        }
        const std::size_t first = start < chunk.size() && chunk[start] == '\n' ? start + 1 : start;
        if (first < chunk.size() && chunk[first] == LUA_SIGNATURE[0]) {
            error = path + ": precompiled chunks are refused";
        } else {
            m_limits->instructions = 0;
            m_limits->tripped = false;
            lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookEvery);
            const std::string name = "@" + path;
            int status =
                luaL_loadbuffer(m_state, chunk.data() + start, chunk.size() - start, name.c_str());
            if (status == 0) status = lua_pcall(m_state, 0, LUA_MULTRET, 0);
            lua_sethook(m_state, nullptr, 0, 0);
            if (status != 0) {
                const char* message = lua_tostring(m_state, -1);
                error = message != nullptr ? message : "error object is not a string";
            }
        }
    }
    // Neither the chunk's results nor an error message stay on the stack.
    lua_settop(m_state, top);
    if (error.empty()) return true;
    // What a stopped file left behind is garbage now; free it so the state stays usable.
    lua_gc(m_state, LUA_GCCOLLECT, 0);
    std::printf("CLuaWrapper::DoFile return Err:%s\n", error.c_str());
    std::fflush(stdout);
    return false;
}

std::vector<std::string> CLuaWrapper::SplitPath(const std::string& path) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t dot = path.find('.', at);
        const std::size_t end = dot == std::string::npos ? path.size() : dot;
        if (end > at) names.push_back(path.substr(at, end - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return names;
}

const LuaNode* CLuaWrapper::FindChild(const LuaNode& node, const std::string& name) {
    for (const LuaNode& child : node.children) {
        if (child.type == LUA_TTABLE && child.key == name) return &child;
    }
    return nullptr;
}

void CLuaWrapper::GetList(LuaNode& node) {
    if (m_state == nullptr || lua_gettop(m_state) >= 2 * kMaxTableDepth ||
        !lua_istable(m_state, -1))
        return;
    lua_pushnil(m_state);
    while (lua_next(m_state, -2) != 0) {
        const int valueType = lua_type(m_state, -1);
        const int keyType = lua_type(m_state, -2);
        if (valueType > 8) {
            std::printf("Lua GetList Err\n");
        } else if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            LuaNode child;
            child.type = static_cast<uint8_t>(valueType);
            if (keyType == LUA_TNUMBER) {
                // Read as an integer so that the key itself is not turned into a string.
                child.key = std::to_string(static_cast<int>(lua_tointeger(m_state, -2)));
            } else {
                child.key = LuaText(m_state, -2);
            }
            switch (valueType) {
                case LUA_TBOOLEAN:
                    child.value = lua_toboolean(m_state, -1) ? "1" : "0";
                    break;
                case LUA_TNUMBER:
                    child.value = NumberText(lua_tonumber(m_state, -1));
                    break;
                case LUA_TSTRING:
                    child.value = LuaText(m_state, -1);
                    break;
                case LUA_TTABLE:
                    GetList(child);
                    break;
                default:
                    break;
            }
            node.children.push_back(std::move(child));
        }
        lua_pop(m_state, 1);
    }
}

namespace {

// The key of the entry below the value on top of the stack, as a node would carry it.
bool KeyIs(lua_State* L, const std::string& name) {
    switch (lua_type(L, -2)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* key = lua_tolstring(L, -2, &length);
            const std::string_view bytes(key, length);
            bool ascii = true;
            for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            return ascii ? bytes == name : AnsiToUtf8(bytes) == name;
        }
        case LUA_TNUMBER:
            return std::to_string(static_cast<int>(lua_tointeger(L, -2))) == name;
        default:
            return false;
    }
}

// A raw read: a metatable the file set on the globals runs no code, and raises no error outside
// the protected call.
void PushGlobal(lua_State* L, const std::string& name) {
    const std::string key = Utf8ToAnsi(name);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Replaces the table on top of the stack by the value of its first entry, in traversal order,
// whose key reads as name and whose value has the type wanted; false (the table popped) when
// there is none.
bool TakeEntry(lua_State* L, const std::string& name, int wanted) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -1) == wanted && KeyIs(L, name)) {
            lua_remove(L, -2);  // the key
            lua_remove(L, -2);  // the table
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

}  // namespace

bool CLuaWrapper::ReadPath(const std::string& path, int luaType, std::string& text, int& intValue) {
    if (m_state == nullptr) return false;
    const std::vector<std::string> names = SplitPath(path);
    if (names.empty()) return false;
    if (names.size() == 1) {
        PushGlobal(m_state, names[0]);
        const bool found = lua_type(m_state, -1) == luaType;
        if (found) {
            if (luaType == LUA_TNUMBER) intValue = static_cast<int>(lua_tointeger(m_state, -1));
            if (luaType == LUA_TBOOLEAN) intValue = lua_toboolean(m_state, -1) ? 1 : 0;
            if (luaType == LUA_TSTRING) text = LuaText(m_state, -1);
        }
        lua_pop(m_state, 1);
        return found;
    }
    // Walks the tables in place, with the rules of a copied tree (GetList): entries in traversal
    // order, keys as their node text, and nothing below the ninth table.
    if (names.size() > static_cast<std::size_t>(kMaxTableDepth) + 1) return false;
    const int top = lua_gettop(m_state);
    PushGlobal(m_state, names[0]);
    bool found = lua_istable(m_state, -1) != 0;
    for (std::size_t i = 1; found && i + 1 < names.size(); ++i) {
        found = TakeEntry(m_state, names[i], LUA_TTABLE);
    }
    found = found && TakeEntry(m_state, names.back(), luaType);
    if (found) {
        // A number goes through its node text ("%f"), so the fraction is cut towards zero.
        if (luaType == LUA_TSTRING) text = LuaText(m_state, -1);
        if (luaType == LUA_TNUMBER) {
            intValue = std::atoi(NumberText(lua_tonumber(m_state, -1)).c_str());
        }
        if (luaType == LUA_TBOOLEAN) intValue = lua_toboolean(m_state, -1) ? 1 : 0;
    }
    lua_settop(m_state, top);
    return found;
}

bool CLuaWrapper::GetInt(const std::string& path, int& out) {
    std::string text;
    int value = 0;
    if (!ReadPath(path, LUA_TNUMBER, text, value)) return false;
    out = value;
    return true;
}

bool CLuaWrapper::GetBool(const std::string& path, bool& out) {
    std::string text;
    int value = 0;
    if (!ReadPath(path, LUA_TBOOLEAN, text, value)) return false;
    out = value != 0;
    return true;
}

bool CLuaWrapper::GetString(const std::string& path, std::string& out) {
    out.clear();
    int value = 0;
    return ReadPath(path, LUA_TSTRING, out, value);
}
