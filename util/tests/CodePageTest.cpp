#include <gtest/gtest.h>

#include "util/CodePage.h"

namespace {

struct Case {
    const char* gbk;
    const char* utf8;
};

// GBK bytes from the code page's table, against their UTF-8 forms.
const Case kRoundTrips[] = {
    {"", ""},
    {"abc 123", "abc 123"},
    {"\xCB\xCE", "\xE5\xAE\x8B"},                                          // 宋
    {"\xA1\xA4", "\xC2\xB7"},                                              // middle dot U+00B7
    {"\xB0\xD9\xB7\xF2\xB3\xA4", "\xE7\x99\xBE\xE5\xA4\xAB\xE9\x95\xBF"},  // 百夫长
    {"a\xD6\xD0"
     "b",
     "a\xE4\xB8\xAD"
     "b"},  // a中b
};

TEST(CodePage, RoundTrips) {
    for (const Case& c : kRoundTrips) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(AnsiToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.gbk);
        std::string out = "old";
        AnsiToUtf8(out, c.gbk, static_cast<int>(std::char_traits<char>::length(c.gbk)));
        EXPECT_EQ(out, *c.gbk ? c.utf8 : "old");
    }
}

TEST(CodePage, BadBytesBecomeQuestionMarks) {
    const Case cases[] = {
        {"a\xD6", "a?"},  // lead byte without its trail at the end
        {"\xFF"
         "b",
         "?b"},                             // not a GBK byte
        {"\xD6\xD0\xD6", "\xE4\xB8\xAD?"},  // a good character then a dangling lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiToUtf8(c.gbk), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToAnsi("x\xF0\x9F\x98\x80y"), "x?y");  // an emoji has no GBK form
    EXPECT_EQ(Utf8ToAnsi("x\xE4\xB8"
                         "y"),
              "x??y");  // truncated UTF-8: each byte replaced
    EXPECT_EQ(Utf8ToAnsi(static_cast<const char*>(nullptr)), "");
}

TEST(CodePage, NullOrEmptyInputLeavesOutUntouched) {
    std::string out = "keep";
    AnsiToUtf8(out, nullptr, 4);
    AnsiToUtf8(out, "abc", 0);
    AnsiToUtf8(out, "abc", -1);
    EXPECT_EQ(out, "keep");
    AnsiToUtf8(out, "abcdef", 2);
    EXPECT_EQ(out, "ab");
}

TEST(CodePage, AnsiToWide) {
    EXPECT_EQ(AnsiToWide("\xCB\xCE"
                         "a"),
              std::u16string(u"\u5B8Ba"));
    EXPECT_EQ(AnsiToWide(""), std::u16string());
}

}  // namespace

namespace {

TEST(CodePage, CutGbkBytesNeverSplitsACharacter) {
    // 百夫长 is six bytes; 0x81 0x40 is a character whose second byte is below 0x80.
    const std::string text = "\xB0\xD9\xB7\xF2\xB3\xA4";
    const struct {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {text, 6, text},
        {text, 5, "\xB0\xD9\xB7\xF2"},
        {text, 1, ""},
        {text, 0, ""},
        {"a\x81\x40"
         "b",
         2, "a"},
        {"a\x81\x40"
         "b",
         3, "a\x81\x40"},
        {"\x81\x40\x81\x40", 3, "\x81\x40"},
        {"ab", 10, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutGbkBytes(c.in, c.max), c.out) << c.max;
    EXPECT_EQ(GbkLength("\xE7\x99\xBE"
                        "a"),
              3u);
}

TEST(CodePage, ValidUtf8KeepsCharactersAndReplacesMalformedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"大厅 \xF0\x9F\x98\x80", "大厅 \xF0\x9F\x98\x80"},  // any character, GBK or not
        {"a\xFF"
         "b",
         "a?b"},
        {"\xE5\xA4", "??"},       // a character cut short
        {"\xC0\xAF", "??"},       // an overlong '/'
        {"\xED\xA0\x80", "???"},  // a lone surrogate
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ValidUtf8(in), out) << in;
}

TEST(CodePage, FindGbkCharSkipsTrailBytes) {
    const std::string text = "[\x81\x5D]x]";  // [乚]x]
    EXPECT_EQ(FindGbkChar(text, ']'), 3u);
    EXPECT_EQ(FindGbkChar(text, ']', 4), 5u);
    EXPECT_EQ(FindGbkChar(text, 'q'), std::string::npos);
    EXPECT_EQ(FindGbkChar("\x81", ']'), std::string::npos);
}

}  // namespace
