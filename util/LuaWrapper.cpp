#include "util/LuaWrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/LogThread.h"
#include "util/CodePage.h"

struct CLuaWrapper::Limits {
    long instructionLimit;
    std::size_t memoryLimit;
    std::chrono::milliseconds timeLimit;
    Clock::time_point (*now)() = nullptr;
    long instructions = 0;
    Clock::time_point deadline{};
    const char* tripped = nullptr;  // the limit that stopped the call, null while none has
    std::size_t used = 0;
    // The readers and the clean-up may go a little past the limit, so that their few small
    // allocations never fail (a failure would unwind through their C++ frames).
    bool reserve = false;

    Clock::time_point Now() const { return now != nullptr ? now() : Clock::now(); }
};

namespace {

constexpr int kHookEvery = 1000;
constexpr std::size_t kReserve = 256 * 1024;

void* LimitedAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* limits = static_cast<CLuaWrapper::Limits*>(ud);
    if (newSize == 0) {
        std::free(ptr);
        limits->used -= oldSize;
        return nullptr;
    }
    const std::size_t limit = limits->memoryLimit + (limits->reserve ? kReserve : 0);
    if (newSize > oldSize && limits->used + (newSize - oldSize) > limit) return nullptr;
    void* block = std::realloc(ptr, newSize);
    if (block != nullptr) limits->used = limits->used - oldSize + newSize;
    return block;
}

CLuaWrapper::Limits& LimitsOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<CLuaWrapper::Limits*>(ud);
}

// Counts instructions and watches the clock. Once a limit is reached it raises an error at
// every instruction, so that a pcall inside the file cannot swallow it for long. It stays set
// for the life of the state, and every coroutine inherits it.
void CountHook(lua_State* L, lua_Debug*) {
    CLuaWrapper::Limits& limits = LimitsOf(L);
    if (limits.tripped == nullptr) {
        limits.instructions += lua_gethookcount(L);
        if (limits.instructions >= limits.instructionLimit) {
            limits.tripped = "instruction limit reached";
        } else if (limits.Now() >= limits.deadline) {
            limits.tripped = "time limit reached";
        } else {
            return;
        }
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "%s", limits.tripped);
}

// string.rep without its unbounded loop: an empty text or a result over the memory limit is
// answered at once.
int BoundedRep(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    if (length == 0 || count <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (static_cast<std::size_t>(count) > LimitsOf(L).memoryLimit / length) {
        return luaL_error(L, "string.rep: result too large");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// The sandbox, built inside a protected call.
int OpenSandbox(lua_State* L) {
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    // xpcall too: a limit trips inside the count hook, and Lua runs the error handler with hooks
    // off, so a handler of the file's would run unbounded.
    for (const char* name :
         {"dofile", "loadfile", "load", "loadstring", "require", "module", "newproxy", "xpcall"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    for (const char* name : {"find", "match", "gmatch", "gfind", "gsub"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, BoundedRep, 1);
    lua_setfield(L, -2, "rep");
    lua_settop(L, 0);
    return 0;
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

// Pushes the global of that name, raw: no metamethod of the globals table runs.
void PushGlobalRaw(lua_State* L, const std::string& gbkName) {
    lua_pushlstring(L, gbkName.data(), gbkName.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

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

// Replaces the table on top of the stack by the value of its first entry, in traversal order,
// whose key reads as name and whose value has the type wanted; false (the table left in place)
// when there is none. lua_next is raw: no metamethod runs.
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
    return false;
}

}  // namespace

// What one protected call does, and what it found.
struct CLuaWrapper::Read {
    enum Kind { kRun, kPath } kind = kRun;
    CLuaWrapper* self = nullptr;
    // kRun: the chunk, its name and the error it ended with ("" when it ran).
    const char* chunk = nullptr;
    std::size_t chunkSize = 0;
    const char* chunkName = nullptr;
    std::string error;
    // kPath
    const std::string* path = nullptr;
    int luaType = 0;
    std::string* text = nullptr;
    int* intValue = nullptr;
    bool found = false;
};

int CLuaWrapper::ReadProtected(lua_State* L) {
    auto* read = static_cast<Read*>(lua_touserdata(L, 1));
    // Counted from an empty stack, as the nesting bound of GetList expects.
    lua_settop(L, 0);
    Limits& limits = LimitsOf(L);
    try {
        if (read->kind == Read::kPath) {
            limits.reserve = true;
            read->found =
                read->self->ReadPath(*read->path, read->luaType, *read->text, *read->intValue);
            limits.reserve = false;
            return 0;
        }
        int status = luaL_loadbuffer(L, read->chunk, read->chunkSize, read->chunkName);
        if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
        limits.reserve = true;
        if (status != 0) {
            size_t length = 0;
            const char* message =
                lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
            read->error = message != nullptr ? std::string(message, length)
                                             : std::string("error object is not a string");
            if (read->error.empty()) read->error = "error";
            // What a stopped file left behind is garbage now; free it so the state stays
            // usable. Nothing runs in the collection: the sandbox makes no finalizers.
            lua_settop(L, 0);
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
        limits.reserve = false;
    } catch (const std::bad_alloc&) {
        limits.reserve = false;
        if (read->kind == Read::kRun && read->error.empty()) read->error = "not enough memory";
        read->found = false;
    }
    lua_settop(L, 0);
    return 0;
}

CLuaWrapper::CLuaWrapper(long instructionLimit, std::size_t memoryLimit,
                         std::chrono::milliseconds timeLimit)
    : m_limits(new Limits{instructionLimit, memoryLimit, timeLimit}) {
    m_state = lua_newstate(LimitedAlloc, m_limits);
    if (m_state == nullptr) return;
    Enter();
    if (lua_cpcall(m_state, OpenSandbox, nullptr) != 0) {
        lua_close(m_state);
        m_state = nullptr;
    }
}

CLuaWrapper::~CLuaWrapper() {
    if (m_state != nullptr) lua_close(m_state);
    delete m_limits;
}

void CLuaWrapper::SetClock(Clock::time_point (*now)()) { m_limits->now = now; }

void CLuaWrapper::Enter() {
    m_limits->instructions = 0;
    m_limits->tripped = nullptr;
    m_limits->reserve = false;
    m_limits->deadline = m_limits->Now() + m_limits->timeLimit;
    lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookEvery);
}

namespace {

// The whole file, or an error: a file larger than limit is refused before it is read (also one
// that grows, or a device that never ends).
bool ReadSource(const std::string& path, std::size_t limit, std::string& bytes,
                std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) > limit) {
        ::close(fd);
        error = path + ": the file is larger than the reader's memory limit";
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            ::close(fd);
            error = "cannot read " + path;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            ::close(fd);
            error = path + ": the file is larger than the reader's memory limit";
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

bool CLuaWrapper::DoFile(const std::string& path) {
    if (m_state == nullptr) return false;
    std::string error;
    std::string chunk;
    if (ReadSource(path, m_limits->memoryLimit, chunk, error)) {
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
            const std::string name = "@" + path;
            Read read;
            read.kind = Read::kRun;
            read.self = this;
            read.chunk = chunk.data() + start;
            read.chunkSize = chunk.size() - start;
            read.chunkName = name.c_str();
            const int top = lua_gettop(m_state);
            Enter();
            if (lua_cpcall(m_state, ReadProtected, &read) != 0 && read.error.empty()) {
                read.error = "not enough memory";
            }
            lua_settop(m_state, top);
            error = read.error;
        }
    }
    m_lastError = error;
    if (error.empty()) return true;
    // A catalogue that did not download is told to the user once, by the download.
    LogFormat(LOG_ERROR, "CLuaWrapper::DoFile return Err:%s", error.c_str());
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
    if (m_state == nullptr || lua_gettop(m_state) >= 2 * kMaxTableDepth) return;
    if (!lua_istable(m_state, -1)) return;
    // lua_next is raw: no metamethod runs while a table is copied.
    lua_pushnil(m_state);
    while (lua_next(m_state, -2) != 0) {
        const int valueType = lua_type(m_state, -1);
        const int keyType = lua_type(m_state, -2);
        if (valueType > 8) {
            Log("Lua GetList Err", LOG_ERROR);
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

// Inside the protected call of Lookup.
bool CLuaWrapper::ReadPath(const std::string& path, int luaType, std::string& text, int& intValue) {
    const std::vector<std::string> names = SplitPath(path);
    if (names.empty()) return false;
    if (names.size() == 1) {
        PushGlobalRaw(m_state, Utf8ToAnsi(names[0]));
        const bool found = lua_type(m_state, -1) == luaType;
        if (found) {
            if (luaType == LUA_TNUMBER) intValue = static_cast<int>(lua_tointeger(m_state, -1));
            if (luaType == LUA_TBOOLEAN) intValue = lua_toboolean(m_state, -1) ? 1 : 0;
            if (luaType == LUA_TSTRING) text = LuaText(m_state, -1);
        }
        lua_pop(m_state, 1);
        return found;
    }
    // Walks the tables in place, by the rules of a copied tree (GetList): entries in traversal
    // order, keys as their node text, and nothing below the ninth table. Copying the whole
    // table for every field made reading a catalogue quadratic in its size.
    if (names.size() > static_cast<std::size_t>(kMaxTableDepth) + 1) return false;
    PushGlobalRaw(m_state, Utf8ToAnsi(names[0]));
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
    lua_pop(m_state, 1);
    return found;
}

bool CLuaWrapper::Lookup(const std::string& path, int luaType, std::string& text, int& intValue) {
    if (m_state == nullptr) return false;
    Read read;
    read.kind = Read::kPath;
    read.self = this;
    read.path = &path;
    read.luaType = luaType;
    read.text = &text;
    read.intValue = &intValue;
    const int top = lua_gettop(m_state);
    Enter();
    const bool ran = lua_cpcall(m_state, ReadProtected, &read) == 0;
    lua_settop(m_state, top);
    return ran && read.found;
}

bool CLuaWrapper::GetInt(const std::string& path, int& out) {
    std::string text;
    int value = 0;
    if (!Lookup(path, LUA_TNUMBER, text, value)) return false;
    out = value;
    return true;
}

bool CLuaWrapper::GetBool(const std::string& path, bool& out) {
    std::string text;
    int value = 0;
    if (!Lookup(path, LUA_TBOOLEAN, text, value)) return false;
    out = value != 0;
    return true;
}

bool CLuaWrapper::GetString(const std::string& path, std::string& out) {
    out.clear();
    int value = 0;
    return Lookup(path, LUA_TSTRING, out, value);
}
