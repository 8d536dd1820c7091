// CLuaWrapper: runs a Lua 5.1 catalogue file and reads its values back by dotted paths such as
// "game.count" or "shop.item3.price". Catalogues come over plain HTTP, so they are data: the state
// has only the base library (without dofile, loadfile, load, loadstring), string, table and math;
// precompiled chunks are refused, and a run-away file is stopped by an instruction limit and a
// memory limit. Texts are GBK in the file and UTF-8 in what the reader returns. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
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
    static constexpr long kDefaultInstructionLimit = 50'000'000;
    static constexpr std::size_t kDefaultMemoryLimit = 64u << 20;
    // Tables nested deeper than this read as empty.
    static constexpr int kMaxTableDepth = 9;

    explicit CLuaWrapper(long instructionLimit = kDefaultInstructionLimit,
                         std::size_t memoryLimit = kDefaultMemoryLimit);
    ~CLuaWrapper();
    CLuaWrapper(const CLuaWrapper&) = delete;
    CLuaWrapper& operator=(const CLuaWrapper&) = delete;

    // Loads and runs a file; on failure writes "CLuaWrapper::DoFile return Err:" and the message
    // to standard output and returns false (what the file set before the error stays set).
    bool DoFile(const std::string& path);

    bool GetInt(const std::string& path, int& out);
    bool GetBool(const std::string& path, bool& out);
    // out is emptied first.
    bool GetString(const std::string& path, std::string& out);

    // Fills node's children from the table on top of the stack (at most nine tables deep).
    void GetList(LuaNode& node);
    static std::vector<std::string> SplitPath(const std::string& path);
    // The child table of that name, or null.
    static const LuaNode* FindChild(const LuaNode& node, const std::string& name);

    lua_State* State() const { return m_state; }

    // The instruction and memory budget of the state (used by its allocator and hook).
    struct Limits;

  private:
    bool ReadPath(const std::string& path, int luaType, std::string& text, int& intValue);

    lua_State* m_state = nullptr;
    Limits* m_limits = nullptr;
};
