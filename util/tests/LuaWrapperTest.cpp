#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "util/LuaWrapper.h"

extern "C" {
#include <lua.h>
}

namespace {

namespace fs = std::filesystem;

class LuaWrapperTest : public testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("luatest-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(LuaWrapperTest, ReadsByDottedPath) {
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(
        Write("data.lua",
              "count = 7\n"
              "ratio = 2.9\n"
              "name = 'top'\n"
              "on = true\n"
              "t = { a = { b = 2.9, n = -2.9, s = 'deep' }, [1] = 'x', flag = true,\n"
              "      off = false, big = 123456, title = '\xB0\xD9\xB7\xF2\xB3\xA4' }\n")));
    struct IntCase {
        const char* path;
        bool found;
        int value;
    } ints[] = {
        {"count", true, 7},    {"ratio", true, 2},      {"t.a.b", true, 2},
        {"t.a.n", true, -2},   {"t.big", true, 123456}, {"t..big", true, 123456},
        {"name", false, 0},    {"t.a.s", false, 0},     {"t.nothere.b", false, 0},
        {"nothing", false, 0}, {"", false, 0},          {"t.a", false, 0},
    };
    for (const IntCase& c : ints) {
        int out = -99;
        EXPECT_EQ(lua.GetInt(c.path, out), c.found) << c.path;
        EXPECT_EQ(out, c.found ? c.value : -99) << c.path;
    }
    std::string text = "old";
    EXPECT_TRUE(lua.GetString("t.1", text));
    EXPECT_EQ(text, "x");
    EXPECT_TRUE(lua.GetString("t.a.s", text));
    EXPECT_EQ(text, "deep");
    EXPECT_TRUE(lua.GetString("name", text));
    EXPECT_EQ(text, "top");
    EXPECT_TRUE(lua.GetString("t.title", text));
    EXPECT_EQ(text, "百夫长");  // GBK in the file, UTF-8 here
    EXPECT_FALSE(lua.GetString("t.a.b", text));
    EXPECT_EQ(text, "");  // emptied even when it fails
    bool flag = false;
    EXPECT_TRUE(lua.GetBool("t.flag", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(lua.GetBool("t.off", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(lua.GetBool("on", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(lua.GetBool("t.nothere.flag", flag));
    EXPECT_FALSE(lua.GetBool("count", flag));
}

TEST_F(LuaWrapperTest, NodesCarryTypesKeysAndValueTexts) {
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(Write("nodes.lua", "t = { n = 1.5, [3] = true, s = 'v', sub = {} }\n")));
    lua_State* L = lua.State();
    LuaNode node;
    // Read the global through the public list reader.
    lua_getglobal(L, "t");
    lua.GetList(node);
    lua_pop(L, 1);
    ASSERT_EQ(node.children.size(), 4u);
    std::map<std::string, std::pair<int, std::string>> seen;
    for (const LuaNode& child : node.children) seen[child.key] = {child.type, child.value};
    EXPECT_EQ(seen["n"], std::make_pair(3, std::string("1.500000")));
    EXPECT_EQ(seen["3"], std::make_pair(1, std::string("1")));
    EXPECT_EQ(seen["s"], std::make_pair(4, std::string("v")));
    EXPECT_EQ(seen["sub"], std::make_pair(5, std::string()));
    EXPECT_NE(CLuaWrapper::FindChild(node, "sub"), nullptr);
    EXPECT_EQ(CLuaWrapper::FindChild(node, "s"), nullptr);  // not a table
    EXPECT_EQ(CLuaWrapper::SplitPath("a..b."), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LuaWrapperTest, NestingIsReadNineTablesDeep) {
    CLuaWrapper lua;
    // t.l2.l3 ... l10: the tenth table reads as an empty table.
    std::string text =
        "t = { v = 1, l2 = { v = 2, l3 = { v = 3, l4 = { v = 4, l5 = { v = 5, "
        "l6 = { v = 6, l7 = { v = 7, l8 = { v = 8, l9 = { v = 9, l10 = { v = 10 "
        "} } } } } } } } } }\n";
    ASSERT_TRUE(lua.DoFile(Write("deep.lua", text)));
    // Files that return values leave nothing behind that would shrink the depth bound.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(lua.DoFile(Write("ret.lua", "return 1, 2, 3\n")));
    int v = 0;
    EXPECT_TRUE(lua.GetInt("t.l2.l3.l4.l5.l6.l7.l8.l9.v", v));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(lua.GetInt("t.l2.l3.l4.l5.l6.l7.l8.l9.l10.v", v));
}

TEST_F(LuaWrapperTest, FailuresPrintTheLuaMessageAndKeepWhatWasSet) {
    CLuaWrapper lua;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lua.DoFile(Write("bad.lua", "a = 1\nb = = 2\n")));
    EXPECT_FALSE(lua.DoFile(Write("run.lua", "c = 3\nerror('stop here')\n")));
    EXPECT_FALSE(lua.DoFile((m_dir / "missing.lua").string()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CLuaWrapper::DoFile return Err:"), std::string::npos);
    EXPECT_NE(out.find("bad.lua:2:"), std::string::npos);
    EXPECT_NE(out.find("stop here"), std::string::npos);
    int c = 0;
    EXPECT_TRUE(lua.GetInt("c", c));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(lua_gettop(lua.State()), 0);
}

TEST_F(LuaWrapperTest, FilesHaveNoPowerOverTheSystem) {
    const fs::path marker = m_dir / "marker";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"exec.lua", "os.execute('touch " + marker.string() + "')\n"},
        {"open.lua", "io.open('" + marker.string() + "', 'w')\n"},
        {"dofile.lua", "dofile('" + marker.string() + "')\n"},
        {"loadstring.lua", "loadstring('x = 1')()\n"},
        {"require.lua", "require('os')\n"},
        {"load.lua", "load(function() return nil end)\n"},
    };
    for (const auto& c : cases) {
        CLuaWrapper lua;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lua.DoFile(Write(c.name, c.text))) << c.name;
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

TEST_F(LuaWrapperTest, PrecompiledChunksAreRefusedAlsoBehindAHashLine) {
    // A precompiled chunk made by this state's own string.dump.
    CLuaWrapper maker;
    ASSERT_TRUE(maker.DoFile(Write("dump.lua", "bytes = string.dump(function() x = 42 end)\n")));
    lua_getglobal(maker.State(), "bytes");
    size_t length = 0;
    const char* raw = lua_tolstring(maker.State(), -1, &length);
    ASSERT_NE(raw, nullptr);
    const std::string bytes(raw, length);
    lua_pop(maker.State(), 1);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes[0], '\x1b');
    for (const std::string& text : {bytes, "#!/usr/bin/lua\n" + bytes}) {
        CLuaWrapper lua;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lua.DoFile(Write("chunk.luac", text)));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("precompiled"), std::string::npos);
        int x = 0;
        EXPECT_FALSE(lua.GetInt("x", x));
    }
    CLuaWrapper lua;
    EXPECT_TRUE(lua.DoFile(Write("hash.lua", "#!/usr/bin/lua\ny = 5\n")));
}

TEST_F(LuaWrapperTest, RunAwayFilesAreStopped) {
    const char* cases[] = {
        "while true do end\n",
        "while true do pcall(function() while true do end end) end\n",
        "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end\n",
        "local s = 'x' while true do s = s .. s end\n",
    };
    for (const char* text : cases) {
        CLuaWrapper lua(2'000'000, 16u << 20);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lua.DoFile(Write("loop.lua", text))) << text;
        testing::internal::GetCapturedStdout();
        // The state stays usable after the stop.
        EXPECT_TRUE(lua.DoFile(Write("after.lua", "after = 1\n")));
    }
}

// Reading runs no code of the file: metatables on the globals and on the tables are not
// consulted (an erroring one would otherwise abort the process outside the protected call, and
// a looping one would hang it), and a path only ever reaches what the tables themselves hold.
TEST_F(LuaWrapperTest, ReadingRunsNoCodeOfTheFile) {
    CLuaWrapper lua;
    ASSERT_TRUE(
        lua.DoFile(Write("meta.lua",
                         "t = setmetatable({ a = 1 }, { __index = function() error('no') end })\n"
                         "setmetatable(_G, { __index = function() while true do end end })\n")));
    int value = -1;
    EXPECT_FALSE(lua.GetInt("missing", value));
    EXPECT_FALSE(lua.GetInt("missing.a", value));
    EXPECT_FALSE(lua.GetInt("t.b", value));
    EXPECT_TRUE(lua.GetInt("t.a", value));
    EXPECT_EQ(value, 1);
    std::string text;
    EXPECT_FALSE(lua.GetString("t.b.c", text));
    EXPECT_EQ(lua_gettop(lua.State()), 0);
}

}  // namespace
