/*
 * Runs short Lua files through CLuaWrapper and checks what its readers give back, what a failed
 * run reports and which limits stop a file. A test writes its script into a scratch directory,
 * hands the path to DoFile and then reads the globals by dotted path, or checks LastError when the
 * run should fail. The Lua state lives as long as its wrapper, so globals set by one DoFile are
 * still there for the next one and for the readers. Tests that need a clean state or tight limits
 * build a wrapper of their own, with the instruction count, memory and time limits as constructor
 * arguments.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "testing/LogCapture.h"
#include "util/LuaWrapper.h"

extern "C" {
#include <lua.h>
}

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory, made before the test body and removed after it. The body's
// wrappers are gone by the time of the removal, since they are locals of the test.
class LuaWrapperTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, which works because they run one after another and each removes the
        // directory.
        m_dir = fs::temp_directory_path() / ("luatest-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns the full path, ready for DoFile. The stream is a temporary that closes at the end of
    // its statement, so the text is on disk before the path is returned. Writing a name again
    // replaces the old text, and zero bytes in the text are written too, which the precompiled
    // chunk needs.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(LuaWrapperTest, ReadsByDottedPath) {
    CLuaWrapper lua;
    // The compiler resolves the \x escapes in title, so the file holds six raw GBK bytes, two for
    // each of the three characters.
    ASSERT_TRUE(lua.DoFile(
        Write("data.lua",
              "count = 7\n"
              "ratio = 2.9\n"
              "name = 'top'\n"
              "on = true\n"
              "t = { a = { b = 2.9, n = -2.9, s = 'deep' }, [1] = 'x', flag = true,\n"
              "      off = false, big = 123456, title = '\xB0\xD9\xB7\xF2\xB3\xA4' }\n")));
    // Numbers are cut towards zero: 2.9 reads as 2 and -2.9 as -2. Empty parts of a path are
    // skipped, so "t..big" is "t.big", while a path with no parts at all finds nothing. Strings
    // and tables do not count as numbers.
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
        // The value -99 appears nowhere in the file, so finding it afterwards proves that a failed
        // GetInt left its output alone.
        int out = -99;
        EXPECT_EQ(lua.GetInt(c.path, out), c.found) << c.path;
        EXPECT_EQ(out, c.found ? c.value : -99) << c.path;
    }
    std::string text = "old";
    // The key is the number 1, yet the path part "1" reaches it, because a number key is compared
    // by its text.
    EXPECT_TRUE(lua.GetString("t.1", text));
    EXPECT_EQ(text, "x");
    EXPECT_TRUE(lua.GetString("t.a.s", text));
    EXPECT_EQ(text, "deep");
    EXPECT_TRUE(lua.GetString("name", text));
    EXPECT_EQ(text, "top");
    EXPECT_TRUE(lua.GetString("t.title", text));
    EXPECT_EQ(text, "百夫长");  // GBK in the file, UTF-8 here
    // A number is not turned into text: t.a.b is 2.9, which GetInt accepts and GetString refuses.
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
    // The number 7 is no boolean, although Lua itself would treat it as true in a condition.
    EXPECT_FALSE(lua.GetBool("count", flag));
}

TEST_F(LuaWrapperTest, NodesCarryTypesKeysAndValueTexts) {
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(Write("nodes.lua", "t = { n = 1.5, [3] = true, s = 'v', sub = {} }\n")));
    lua_State* L = lua.State();
    LuaNode node;
    // Read the global through the public list reader.
    lua_getglobal(L, "t");
    // GetList reads the table that lua_getglobal has just pushed; the pop afterwards balances that
    // push.
    lua.GetList(node);
    lua_pop(L, 1);
    ASSERT_EQ(node.children.size(), 4u);
    // Lua gives no fixed order when a table is walked, so the children are looked up by key
    // instead of by position.
    std::map<std::string, std::pair<int, std::string>> seen;
    for (const LuaNode& child : node.children) seen[child.key] = {child.type, child.value};
    // The first number of each pair is Lua's own type code: 1 boolean, 3 number, 4 string, 5
    // table. Numbers carry six decimals as text, true carries "1", and a table has no text because
    // its content is in its children.
    EXPECT_EQ(seen["n"], std::make_pair(3, std::string("1.500000")));
    EXPECT_EQ(seen["3"], std::make_pair(1, std::string("1")));
    EXPECT_EQ(seen["s"], std::make_pair(4, std::string("v")));
    EXPECT_EQ(seen["sub"], std::make_pair(5, std::string()));
    EXPECT_NE(CLuaWrapper::FindChild(node, "sub"), nullptr);
    EXPECT_EQ(CLuaWrapper::FindChild(node, "s"), nullptr);  // not a table
    EXPECT_EQ(CLuaWrapper::SplitPath("a..b."), (std::vector<std::string>{"a", "b"}));
}

// A name is matched against every key as its node would carry it: a number key by its "%d"
// text, a GBK key by its UTF-8 text (a byte that does not convert reading as '?'), a string key
// by its bytes; the entry taken is one of the type wanted.
TEST_F(LuaWrapperTest, EveryKeyThatReadsAsTheNameIsFound) {
    CLuaWrapper lua;
    // The number 1 and the string '1' are two different keys in Lua, but both read as the name
    // "1". One holds a string and the other a table, so the type asked for decides between them.
    ASSERT_TRUE(lua.DoFile(
        Write("keys.lua",
              "t = { [1] = 'number one', ['1'] = { x = 5 },\n"
              "      ['01'] = 'zero one', [2.5] = 'two and a half',\n"
              "      [-3] = 'minus three', ['a\xFF'] = 'bad byte',\n"
              "      ['\xB0\xD9'] = { v = 3 }, room = 'text', [7] = 1, [0] = 'zero' }\n")));
    // Key 2.5 is found as "2", since its "%d" text drops the fraction. Comparison is by text and
    // not by value: key 0 reads as "0", so "-0" misses it, and "+1" misses key 1. The key with the
    // bad byte reads as "a?", so neither the raw byte nor a bare "a" finds it.
    const struct {
        const char* path;
        bool found;
        const char* text;
    } texts[] = {
        {"t.1", true, "number one"},   {"t.01", true, "zero one"}, {"t.2", true, "two and a half"},
        {"t.-3", true, "minus three"}, {"t.a?", true, "bad byte"}, {"t.room", true, "text"},
        {"t.1.x", false, ""},          {"t.3", false, ""},         {"t.7", false, ""},
        {"t.0", true, "zero"},         {"t.-0", false, ""},        {"t.+1", false, ""},
        {"t.a\xFF", false, ""},        {"t.a", false, ""},
    };
    for (const auto& c : texts) {
        std::string text = "old";
        EXPECT_EQ(lua.GetString(c.path, text), c.found) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
    // To go on to x, the part "1" must lead to a table, so here the string key '1' is taken, where
    // GetString on "t.1" took the number key. "t.01.x" fails because '01' holds a string.
    const struct {
        const char* path;
        bool found;
        int value;
    } ints[] = {
        {"t.1.x", true, 5},   {"t.百.v", true, 3},  {"t.7", true, 1},
        {"t.room", false, 0}, {"t.01.x", false, 0},
    };
    for (const auto& c : ints) {
        int value = 0;
        EXPECT_EQ(lua.GetInt(c.path, value), c.found) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
}

// The fields of an entry read at once are what each path read alone gives, whatever the key:
// one name, several, none, a number's text; and for an entry that is missing or no table.
TEST_F(LuaWrapperTest, FieldsOfAnEntryReadAsTheirPathsDo) {
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(Write("entry.lua",
                                 "count = 4.7\n"
                                 "e = { id = 9.9, name = 'nine', on = true, [2] = 'two',\n"
                                 "      sub = { x = -3.5 }, [1.5] = 7 }\n"
                                 "s = 'not a table'\n")));
    // "1" reaches the key 1.5 through its text and gives 7; "sub.x" is a path inside a key; "sub"
    // is a table and fits none of the three targets; the empty key names the entry itself.
    const char* const keys[] = {"id", "name", "on", "2", "1", "sub.x", "sub", "", "missing"};
    for (const std::string entry : {"e", "s", "nothing", "", "e.sub", "count"}) {
        for (const char* key : keys) {
            // An empty entry gives a path such as ".id", and an empty key one such as "e."; the
            // empty part is skipped, so these name the global id and the entry e.
            const std::string path = entry + "." + key;
            // Both sides start from the same values, so a target left untouched by one reader and
            // changed by the other shows up as a difference.
            int number = -1;
            int wantNumber = -1;
            bool flag = false;
            bool wantFlag = false;
            std::string text = "old";
            std::string wantText = "old";
            // The same key is asked for three times, with one target each, in the order int, bool,
            // string. A single call thus has to treat a mismatch of type in one field without
            // disturbing the others.
            const CLuaWrapper::Field fields[] = {
                {key, &number}, {key, nullptr, &flag}, {key, nullptr, nullptr, &text}};
            lua.GetFields(entry, fields);
            lua.GetInt(path, wantNumber);
            lua.GetBool(path, wantFlag);
            lua.GetString(path, wantText);
            EXPECT_EQ(number, wantNumber) << path;
            EXPECT_EQ(flag, wantFlag) << path;
            EXPECT_EQ(text, wantText) << path;
        }
    }
    // What the paths give, for a few of them.
    int id = 0;
    std::string name;
    bool on = false;
    const CLuaWrapper::Field fields[] = {
        {"id", &id}, {"name", nullptr, nullptr, &name}, {"on", nullptr, &on}};
    lua.GetFields("e", fields);
    // The loop above would also pass if both ways of reading failed alike, so these checks pin
    // real values: 9.9 is cut to 9.
    EXPECT_EQ(id, 9);
    EXPECT_EQ(name, "nine");
    EXPECT_TRUE(on);
    int count = 0;
    const CLuaWrapper::Field global[] = {{"count", &count}};
    lua.GetFields("", global);
    EXPECT_EQ(count, 4);  // a global, read as a top-level number
}

// Each room of a large class is found by its own name.
TEST_F(LuaWrapperTest, EveryEntryOfALargeTableIsFound) {
    std::string text = "class01 = { roomnum = 1500,\n";
    for (int r = 1; r <= 1500; ++r) {
        // The id is three times the room number, so room 2 has id 6, and a lookup that lands on a
        // neighbouring room gives a wrong value.
        text += "  roominfo" + std::to_string(r) + " = { roomid = " + std::to_string(r * 3) +
                ", roomname = 'r" + std::to_string(r) + "' },\n";
    }
    CLuaWrapper lua;
    ASSERT_TRUE(lua.DoFile(Write("large.lua", text + "}\n")));
    for (int r = 1; r <= 1500; ++r) {
        const std::string prefix = "class01.roominfo" + std::to_string(r);
        int id = 0;
        std::string name;
        // Stops at the first room not found, instead of reporting up to 1500 failures with one
        // cause.
        ASSERT_TRUE(lua.GetInt(prefix + ".roomid", id)) << r;
        EXPECT_EQ(id, r * 3);
        ASSERT_TRUE(lua.GetString(prefix + ".roomname", name)) << r;
        EXPECT_EQ(name, "r" + std::to_string(r));
    }
    int id = 0;
    // One past the last room: a near match such as roominfo150 must not be taken for it.
    EXPECT_FALSE(lua.GetInt("class01.roominfo1501.roomid", id));
}

// The bound counts tables from the global down: t is the first, l9 the ninth and l10 the tenth.
// The twenty runs in between would pile up sixty values on the Lua stack if returned values were
// kept.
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
    // The value exists in Lua, but the tenth table is beyond the bound, so its v is reported as
    // not found.
    EXPECT_FALSE(lua.GetInt("t.l2.l3.l4.l5.l6.l7.l8.l9.l10.v", v));
}

TEST_F(LuaWrapperTest, FailuresLogTheLuaMessageAndKeepWhatWasSet) {
    // Created before the wrapper, so that it is in place when the first failure is logged.
    LobbyTest::LogCapture log(m_dir.string());
    CLuaWrapper lua;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lua.DoFile(Write("bad.lua", "a = 1\nb = = 2\n")));
    EXPECT_NE(lua.LastError().find("bad.lua:2:"), std::string::npos);
    // This one compiles and fails while running, after c has been set. The assignment is not
    // rolled back, which the read of c below relies on.
    EXPECT_FALSE(lua.DoFile(Write("run.lua", "c = 3\nerror('stop here')\n")));
    EXPECT_NE(lua.LastError().find("stop here"), std::string::npos);
    EXPECT_FALSE(lua.DoFile((m_dir / "missing.lua").string()));
    EXPECT_NE(lua.LastError().find("cannot open"), std::string::npos);
    // The messages go to the log, not to the terminal.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log.Count("CLuaWrapper::DoFile return Err:"), 3);
    EXPECT_EQ(log.Count("stop here"), 1);
    int c = 0;
    EXPECT_TRUE(lua.GetInt("c", c));
    EXPECT_EQ(c, 3);
    // An empty stack shows that neither the three failures nor the read left a value behind;
    // leftovers would add up over many calls.
    EXPECT_EQ(lua_gettop(lua.State()), 0);
}

TEST_F(LuaWrapperTest, FilesHaveNoPowerOverTheSystem) {
    const fs::path marker = m_dir / "marker";
    // The first two would create the marker file if they worked. The loadstring, require and load
    // lines would succeed in a Lua that offers these functions, so their failure shows that a file
    // cannot use them.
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
        // A fresh state for each case, so that no case depends on what an earlier one left.
        CLuaWrapper lua;
        EXPECT_FALSE(lua.DoFile(Write(c.name, c.text))) << c.name;
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

TEST_F(LuaWrapperTest, PrecompiledChunksAreRefusedAlsoBehindAHashLine) {
    // A precompiled chunk made by this state's own string.dump.
    CLuaWrapper maker;
    ASSERT_TRUE(maker.DoFile(Write("dump.lua", "bytes = string.dump(function() x = 42 end)\n")));
    lua_getglobal(maker.State(), "bytes");
    size_t length = 0;
    // The length is needed because a dumped chunk contains zero bytes. The pointer belongs to the
    // Lua string, so the bytes are copied before the pop lets go of it.
    const char* raw = lua_tolstring(maker.State(), -1, &length);
    ASSERT_NE(raw, nullptr);
    const std::string bytes(raw, length);
    lua_pop(maker.State(), 1);
    ASSERT_FALSE(bytes.empty());
    // Lua marks precompiled chunks with an escape character in front; without it the loop below
    // would test ordinary text.
    ASSERT_EQ(bytes[0], '\x1b');
    // Lua's own file loader skips a first line that starts with '#', so the marker has to be
    // looked for behind such a line too.
    for (const std::string& text : {bytes, "#!/usr/bin/lua\n" + bytes}) {
        CLuaWrapper lua;
        EXPECT_FALSE(lua.DoFile(Write("chunk.luac", text)));
        EXPECT_NE(lua.LastError().find("precompiled"), std::string::npos);
        int x = 0;
        // The chunk sets x to 42 when run, so a missing x shows that it was not run before being
        // refused.
        EXPECT_FALSE(lua.GetInt("x", x));
    }
    CLuaWrapper lua;
    // The hash line alone is no reason to refuse: plain source behind it still runs.
    EXPECT_TRUE(lua.DoFile(Write("hash.lua", "#!/usr/bin/lua\ny = 5\n")));
}

TEST_F(LuaWrapperTest, RunAwayFilesAreStopped) {
    // The second case catches the stop with pcall and loops on, so the limit has to hold after it
    // was first reported. The next two run out of memory instead: doubling a one-character string
    // reaches 16 MiB after 24 rounds, far below the instruction limit.
    const char* cases[] = {
        "while true do end\n",
        "while true do pcall(function() while true do end end) end\n",
        "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end\n",
        "local s = 'x' while true do s = s .. s end\n",
        // A limit trips inside the count hook, where Lua runs an error handler with hooks off.
        "xpcall(function() while true do end end, function() while true do end end)\n",
        "while true do xpcall(function() while true do end end, function(e) return e end) end\n",
    };
    for (const char* text : cases) {
        // Two million instructions and 16 MiB, low enough for each case to end quickly.
        CLuaWrapper lua(2'000'000, 16u << 20);
        EXPECT_FALSE(lua.DoFile(Write("loop.lua", text))) << text;
        // The state stays usable after the stop.
        EXPECT_TRUE(lua.DoFile(Write("after.lua", "after = 1\n")));
    }
}

// A clock that moves one second at every look, so that a deadline passes after a few looks.
CLuaWrapper::Clock::time_point FastClock() {
    // The time is kept between calls and never reset, so only differences between two looks mean
    // anything.
    static CLuaWrapper::Clock::time_point now{};
    now += std::chrono::seconds(1);
    return now;
}

TEST_F(LuaWrapperTest, TheDeadlineStopsWhatTheInstructionCountLetsThrough) {
    // Few instructions, each a library call: only the clock can stop it.
    CLuaWrapper lua(1'000'000'000'000, 16u << 20, std::chrono::seconds(5));
    lua.SetClock(FastClock);
    EXPECT_FALSE(lua.DoFile(Write("calls.lua",
                                  "for i = 1, 1e7 do local s = string.rep('x', 100) end\n"
                                  "done = true\n")));
    EXPECT_NE(lua.LastError().find("time limit reached"), std::string::npos);
    // The assignment stands after the loop, so a missing done shows that the file was cut off
    // inside it.
    bool done = false;
    EXPECT_FALSE(lua.GetBool("done", done));
    // Each call has a budget of its own.
    EXPECT_TRUE(lua.DoFile(Write("small.lua", "small = 1\n")));
}

TEST_F(LuaWrapperTest, LibraryCallsThatCouldRunLongAreBoundedOrAbsent) {
    struct Case {
        const char* text;
        const char* message;  // in the error, or null when the file runs
    };
    // The pattern functions are refused by name, also when called as a method of a string.
    // string.rep stays: an empty result or a negative count is answered without work, and a result
    // of 1e9 bytes is refused for its size, with a message of its own.
    const Case cases[] = {
        // Backtracking searches over a large text run inside one call, out of the hook's reach.
        {"string.find(string.rep('a', 1e6), string.rep('a*', 30) .. 'b')\n", "'find'"},
        {"string.match(string.rep('a', 1e6), '(.-)(.-)(.-)b')\n", "'match'"},
        {"string.gsub(string.rep('a', 1e6), 'a*a*a*a*b', '')\n", "'gsub'"},
        {"for w in string.gmatch('a b', '%a+') do end\n", "'gmatch'"},
        {"for w in string.gfind('a b', '%a+') do end\n", "'gfind'"},  // gmatch's old name
        {"local s = ('x'):find('x')\n", "'find'"},
        // An empty text repeated two thousand million times is answered at once.
        {"e = string.rep('', 2147483647) n = string.rep('ab', -5) r = ('ab'):rep(3)\n", nullptr},
        {"string.rep('x', 1e9)\n", "result too large"},
    };
    for (const Case& c : cases) {
        CLuaWrapper lua(2'000'000, 16u << 20);
        const bool ran = lua.DoFile(Write("calls.lua", c.text));
        const std::string out = lua.LastError();
        EXPECT_EQ(ran, c.message == nullptr) << c.text << out;
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CLuaWrapper lua;
    // Run again in a wrapper that outlives the loop, to check the values and not just that the
    // file ran.
    ASSERT_TRUE(lua.DoFile(Write("rep.lua", "e = string.rep('', 2147483647) r = ('ab'):rep(3)\n")));
    std::string text = "x";
    // An empty string counts as found: the return value tells it apart from a missing entry, which
    // also leaves the text empty.
    EXPECT_TRUE(lua.GetString("e", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(lua.GetString("r", text));
    EXPECT_EQ(text, "ababab");
}

TEST_F(LuaWrapperTest, TheReadersRunNoMetamethodOfTheFile) {
    CLuaWrapper lua;
    // The trap answers 7 for a missing key and leaves a mark in the global touched. It uses rawset
    // so that the mark is set directly. The globals get their metatable last, after the file's own
    // lookups are done.
    ASSERT_TRUE(lua.DoFile(Write("meta.lua",
                                 "local function trap(t, k) rawset(_G, 'touched', 1) return 7 end\n"
                                 "t = setmetatable({ a = 1 }, { __index = trap })\n"
                                 "setmetatable(_G, { __index = trap })\n")));
    int value = -1;
    EXPECT_FALSE(lua.GetInt("nothing", value));
    EXPECT_FALSE(lua.GetInt("t.nothing", value));
    EXPECT_TRUE(lua.GetInt("t.a", value));
    EXPECT_EQ(value, 1);
    std::string text;
    EXPECT_FALSE(lua.GetString("t.b.c", text));
    // Had one of the failed reads above called the trap, touched would now be 1.
    EXPECT_FALSE(lua.GetInt("touched", value));
}

TEST_F(LuaWrapperTest, NothingOfTheFileRunsInTheCleanUp) {
    // A finalizer that never ends, run by the collection after a failed run or by the close:
    // the sandbox cannot make one.
    CLuaWrapper lua;
    EXPECT_FALSE(lua.DoFile(Write("gc.lua",
                                  "local u = newproxy(true)\n"
                                  "getmetatable(u).__gc = function() while true do end end\n"
                                  "u = nil\n"
                                  "error('failed')\n")));
    // The error must name newproxy and not 'failed': the file stops at its first line, before a
    // finalizer could be attached.
    EXPECT_NE(lua.LastError().find("'newproxy'"), std::string::npos);
    EXPECT_TRUE(lua.DoFile(Write("after.lua", "after = 1\n")));
}

TEST_F(LuaWrapperTest, AFullStateStillAnswersItsReaders) {
    CLuaWrapper lua(50'000'000, 4u << 20);
    // Each round wraps the former table in a new one, so all of them stay reachable and a
    // collection frees none. The high instruction limit lets memory run out first.
    EXPECT_FALSE(lua.DoFile(Write("fill.lua",
                                  "kept = { 'item1' }\n"
                                  "while true do kept = { kept } end\n")));
    EXPECT_NE(lua.LastError().find("not enough memory"), std::string::npos);
    // Every name read allocates in the state, whose memory is still held by the table.
    int value = 0;
    // Each name is new to the state, so Lua has to create a string for it while memory is at its
    // limit. The reader must report "not found" rather than fail on the allocation.
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(lua.GetInt("name_never_seen_" + std::to_string(i), value));
        EXPECT_FALSE(lua.GetInt("kept.name_never_seen_" + std::to_string(i), value));
    }
    std::string text;
    EXPECT_FALSE(lua.GetString("kept.2", text));
}

TEST_F(LuaWrapperTest, AFileLargerThanTheMemoryLimitIsNotRead) {
    CLuaWrapper lua(50'000'000, 1u << 20);
    // Two MiB of dashes form one comment, so the text is valid Lua and its size is the only reason
    // to refuse it.
    const std::string big = Write("big.lua", "x = 1 --" + std::string(2u << 20, '-') + "\n");
    // The size of /dev/zero cannot be asked for in advance, so the limit must hold while the bytes
    // are being read.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {big, "larger than"},
        {"/dev/zero", "larger than"},  // never ends
        {(m_dir / "missing.lua").string(), "cannot open"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(lua.DoFile(c.path)) << c.path;
        EXPECT_NE(lua.LastError().find(c.message), std::string::npos) << lua.LastError();
    }
    int x = 0;
    // The big file begins with x = 1, so a missing x shows that not even its start was run.
    EXPECT_FALSE(lua.GetInt("x", x));
    EXPECT_TRUE(lua.DoFile(Write("small.lua", "x = 1 --" + std::string(1000, '-') + "\n")));
}

}  // namespace
