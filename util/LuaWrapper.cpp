#include "util/LuaWrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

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

// atoi of the number's "%f" text, as its node carries it: the fraction cut towards zero. Within
// an int's range that is the cast, without printing the number; beyond it, the text's own value.
int NodeInt(lua_Number n) {
    if (n > -2147483649.0 && n < 2147483648.0) return static_cast<int>(n);
    return std::atoi(NumberText(n).c_str());
}

std::string LuaText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text == nullptr ? std::string() : AnsiToUtf8(std::string_view(text, length));
}

// Pushes the global of that name (UTF-8), raw: no metamethod of the globals table runs.
void PushGlobalRaw(lua_State* L, std::string_view name) {
    const std::string gbkName = Utf8ToAnsi(name);
    lua_pushlstring(L, gbkName.data(), gbkName.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The key of the entry below the value on top of the stack, as a node would carry it.
bool KeyIs(lua_State* L, std::string_view name) {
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

// True when the string key of exactly these bytes is the one key that can read as name: name is
// ASCII without '?' (a key with a byte above 0x7F reads as text with such a byte, or with '?' for
// what does not convert) and is no "%d" text of an int (which number keys read as).
bool OnlyItsOwnKeyReadsAs(std::string_view name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '?') return false;
    }
    int value = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data(), end, value);
    return error != std::errc() || at != end || std::to_string(value) != name;
}

bool IsOneName(std::string_view key) {
    return !key.empty() && key.find('.') == std::string_view::npos;
}

// Replaces the table on top of the stack by the value of its first entry, in traversal order,
// whose key reads as name and whose value has the type wanted; false (the table left in place)
// when there is none. lua_rawget and lua_next are raw: no metamethod runs.
bool TakeEntry(lua_State* L, std::string_view name, int wanted) {
    if (OnlyItsOwnKeyReadsAs(name)) {
        // One lookup instead of a walk: walking a class for every field of its rooms made
        // reading a game list quadratic in the rooms of a class.
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, -2);
        if (lua_type(L, -1) == wanted) {
            lua_remove(L, -2);  // the table
            return true;
        }
        lua_pop(L, 1);
        return false;
    }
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

// The names of a dotted path, as SplitPath gives them, without copies; false when there are
// more than a read can reach (the first, and one below each of the nine tables).
constexpr std::size_t kMaxNames = CLuaWrapper::kMaxTableDepth + 1;
struct PathNames {
    std::string_view names[kMaxNames];
    std::size_t count = 0;
};
bool SplitNames(std::string_view path, PathNames& out) {
    out.count = 0;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t dot = path.find('.', at);
        const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
        if (end > at) {
            if (out.count == kMaxNames) return false;
            out.names[out.count++] = path.substr(at, end - at);
        }
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return true;
}

// Pushes the table that the names lead to: the global of the first, then for each further name
// its entry of type table, by the rules of a copied tree (GetList). False, with nothing pushed,
// when one is missing.
bool PushTable(lua_State* L, const std::string_view* names, std::size_t count) {
    PushGlobalRaw(L, names[0]);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (!TakeEntry(L, names[i], LUA_TTABLE)) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

// Reads the entry name of the table on top of the stack, of the type wanted, as its node would
// carry it: a string's text, a boolean as 0 or 1, a number's "%f" text through atoi (the fraction
// cut towards zero). False when there is none. The table stays.
bool ReadEntry(lua_State* L, std::string_view name, int wanted, std::string* text, int* value) {
    lua_pushvalue(L, -1);
    if (!TakeEntry(L, name, wanted)) {
        lua_pop(L, 1);
        return false;
    }
    if (wanted == LUA_TSTRING) *text = LuaText(L, -1);
    if (wanted == LUA_TNUMBER) *value = NodeInt(lua_tonumber(L, -1));
    if (wanted == LUA_TBOOLEAN) *value = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return true;
}

// The fields of the entry at path that one look-up each can read, inside a protected call.
void ReadFields(lua_State* L, const std::string& path, std::span<const CLuaWrapper::Field> fields) {
    PathNames names;
    // A field's path is one name longer than its entry's.
    if (!SplitNames(path, names) || names.count == 0 || names.count == kMaxNames) return;
    if (!PushTable(L, names.names, names.count)) return;
    for (const CLuaWrapper::Field& field : fields) {
        if (!IsOneName(field.key)) continue;
        int value = 0;
        if (field.number != nullptr) {
            if (ReadEntry(L, field.key, LUA_TNUMBER, nullptr, &value)) *field.number = value;
        } else if (field.flag != nullptr) {
            if (ReadEntry(L, field.key, LUA_TBOOLEAN, nullptr, &value)) *field.flag = value != 0;
        } else if (field.text != nullptr) {
            ReadEntry(L, field.key, LUA_TSTRING, field.text, &value);
        }
    }
    lua_pop(L, 1);
}

}  // namespace

// What one protected call does, and what it found.
struct CLuaWrapper::Read {
    enum Kind { kRun, kPath, kFields } kind = kRun;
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
    // kFields: below path
    std::span<const Field> fields;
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
        if (read->kind == Read::kFields) {
            limits.reserve = true;
            ReadFields(L, *read->path, read->fields);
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
    if (lua_cpcall(m_state, OpenSandbox, nullptr) != 0 ||
        lua_cpcall(m_state, KeepReader, &m_reader) != 0) {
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
            if (!Call(read) && read.error.empty()) read.error = "not enough memory";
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
    PathNames names;
    if (!SplitNames(path, names) || names.count == 0) return false;
    if (names.count == 1) {
        PushGlobalRaw(m_state, names.names[0]);
        const bool found = lua_type(m_state, -1) == luaType;
        if (found) {
            if (luaType == LUA_TNUMBER) intValue = static_cast<int>(lua_tointeger(m_state, -1));
            if (luaType == LUA_TBOOLEAN) intValue = lua_toboolean(m_state, -1) ? 1 : 0;
            if (luaType == LUA_TSTRING) text = LuaText(m_state, -1);
        }
        lua_pop(m_state, 1);
        return found;
    }
    // Walks the tables in place, by the rules of a copied tree (GetList): the first entry in
    // traversal order whose key text is the name, and nothing below the ninth table. Copying the
    // whole table for every field made reading a catalogue quadratic in its size.
    if (!PushTable(m_state, names.names, names.count - 1)) return false;
    const bool found = ReadEntry(m_state, names.names[names.count - 1], luaType, &text, &intValue);
    lua_pop(m_state, 1);
    return found;
}

bool CLuaWrapper::Call(Read& read) {
    const int top = lua_gettop(m_state);
    Enter();
    // The reader kept in the registry: lua_cpcall would make a new closure for every call.
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_reader);
    lua_pushlightuserdata(m_state, &read);
    const bool ran = lua_pcall(m_state, 1, 0, 0) == 0;
    lua_settop(m_state, top);
    return ran;
}

int CLuaWrapper::KeepReader(lua_State* L) {
    auto* reader = static_cast<int*>(lua_touserdata(L, 1));
    lua_pushcfunction(L, ReadProtected);
    *reader = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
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
    return Call(read) && read.found;
}

void CLuaWrapper::GetFields(const std::string& path, std::span<const Field> fields) {
    for (const Field& field : fields) {
        if (field.text != nullptr) field.text->clear();
    }
    if (m_state == nullptr) return;
    Read read;
    read.kind = Read::kFields;
    read.self = this;
    read.path = &path;
    read.fields = fields;
    Call(read);
    // What one look-up below the entry cannot read: a key of several names or none, or an entry
    // of no name, whose fields are globals.
    PathNames names;
    const bool entry = SplitNames(path, names) && names.count > 0;
    for (const Field& field : fields) {
        if (entry && IsOneName(field.key)) continue;
        const std::string whole = path + "." + field.key;
        if (field.number != nullptr) GetInt(whole, *field.number);
        if (field.flag != nullptr) GetBool(whole, *field.flag);
        if (field.text != nullptr) GetString(whole, *field.text);
    }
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
