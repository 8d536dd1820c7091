// CLuaWrapper: runs a Lua 5.1 catalogue file and reads its values back by dotted paths such as
// "game.count" or "shop.item3.price". Catalogues come over plain HTTP, so they are data: the state
// has only the base library (without dofile, loadfile, load, loadstring, require, xpcall, whose
// handler would run without the limits, and newproxy, the one maker of objects with finalizers),
// string (without the pattern matchers, whose search can run unbounded inside one call, and with
// a bounded rep), table and math; precompiled chunks are refused. Every call into the state (the
// run, the readers, the clean-up after a failed run) is protected and bounded by an instruction
// count, a wall-clock deadline and a memory limit; the readers take values raw, so no metamethod of
// the file runs in them. Texts are GBK in the file and UTF-8 in what the reader returns. UI thread
// only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct lua_State;

// One value copied out of a Lua table, with its entries in traversal order.
struct LuaNode {
    static constexpr uint8_t kNone = 255;
    uint8_t type = kNone;  // the Lua type number (1 boolean, 3 number, 4 string, 5 table)
    std::string key;       // a string key, or a number key as "%d"
    std::string value;     // a boolean "0"/"1", a number "%f", a string; empty for tables
    std::vector<LuaNode> children;
};

class CLuaWrapper {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr long kDefaultInstructionLimit = 50'000'000;
    static constexpr std::size_t kDefaultMemoryLimit = 64u << 20;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{5000};
    // Tables nested deeper than this read as empty.
    static constexpr int kMaxTableDepth = 9;

    // The limits hold for each call into the state. A file larger than the memory limit is
    // refused before it is read.
    explicit CLuaWrapper(long instructionLimit = kDefaultInstructionLimit,
                         std::size_t memoryLimit = kDefaultMemoryLimit,
                         std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~CLuaWrapper();
    CLuaWrapper(const CLuaWrapper&) = delete;
    CLuaWrapper& operator=(const CLuaWrapper&) = delete;

    // Loads and runs a file; on failure logs "CLuaWrapper::DoFile return Err:" and the message
    // (LOG_ERROR) and returns false (what the file set before the error stays set).
    bool DoFile(const std::string& path);
    // The message of the last DoFile that failed; empty after one that ran.
    const std::string& LastError() const { return m_lastError; }

    bool GetInt(const std::string& path, int& out);
    bool GetBool(const std::string& path, bool& out);
    // out is emptied first.
    bool GetString(const std::string& path, std::string& out);

    // One value of an entry for GetFields: "<entry>.<key>", read into the one target given as
    // GetInt, GetBool or GetString would read it (a text is emptied first; a value not found
    // leaves a number or a flag as it was).
    struct Field {
        const char* key;
        int* number = nullptr;
        bool* flag = nullptr;
        std::string* text = nullptr;
    };
    // The fields of the entry at path, read as many Get calls would read them, in one bounded
    // call that walks to the entry once.
    void GetFields(const std::string& path, std::span<const Field> fields);

    // Fills node's children from the table on top of the stack (at most nine tables deep). The
    // readers call it inside their protected call; a caller of its own must be in one too.
    void GetList(LuaNode& node);
    static std::vector<std::string> SplitPath(const std::string& path);
    // The child table of that name, or null.
    static const LuaNode* FindChild(const LuaNode& node, const std::string& name);

    lua_State* State() const { return m_state; }
    // The clock of the deadline (tests give one that runs fast). nullptr: the steady clock.
    void SetClock(Clock::time_point (*now)());

    // The budget of the state (used by its allocator and hook).
    struct Limits;

  private:
    struct Read;
    static int ReadProtected(lua_State* L);
    // Puts ReadProtected into the registry (m_reader).
    static int KeepReader(lua_State* L);
    // One protected, bounded call of ReadProtected; false when it raised an error.
    bool Call(Read& read);
    // A path read inside one protected, bounded call.
    bool Lookup(const std::string& path, int luaType, std::string& text, int& intValue);
    bool ReadPath(const std::string& path, int luaType, std::string& text, int& intValue);
    // Starts a new budget for one call into the state.
    void Enter();

    int m_reader = -2;  // ReadProtected's reference in the registry (LUA_NOREF until made)
    lua_State* m_state = nullptr;
    Limits* m_limits = nullptr;
    std::string m_lastError;
};
