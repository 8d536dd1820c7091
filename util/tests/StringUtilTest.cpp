/*
 * Pins down the string helpers with tables of inputs and expected results; only the formatting
 * test calls its helper step by step. A loop runs each table and tags a failure with the row's
 * text, so covering a new case means adding a row. Output parameters start with old content, which
 * shows that the helpers replace it rather than append. The tests share nothing except the process
 * locale, which the case-folding test changes and puts back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "util/CodePage.h"
#include "util/StringUtil.h"

namespace {

TEST(StringUtil, FormatString) {
    std::string out = "old";
    FormatString(out, "%d-%s", 42, "x");
    EXPECT_EQ(out, "42-x");
    const std::string longText(2000, 'y');
    FormatString(out, "<%s>", longText.c_str());
    EXPECT_EQ(out, "<" + longText + ">");
    // An empty result must also clear the 2002 characters left by the call before.
    FormatString(out, "%s", "");
    EXPECT_EQ(out, "");
}

TEST(StringUtil, SplitStringKeepsEveryField) {
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> fields;
    };
    // Fields number one more than separators, so "a,,b" gives three and "," gives two empty ones.
    // Empty text is the exception and gives none.
    const Case cases[] = {
        {"", ',', {}},
        {"a", ',', {"a"}},
        {"1,2", ',', {"1", "2"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a", ""}},
        {",", ',', {"", ""}},
        {",a", ',', {"", "a"}},
        {"宋体,12,0", ',', {"宋体", "12", "0"}},
        {"x:80", ':', {"x", "80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(SplitString(c.text, c.separator, out), static_cast<int>(c.fields.size()));
        EXPECT_EQ(out, c.fields);
    }
}

TEST(StringUtil, TruncateGbkCountsGbkBytesWithoutSplitting) {
    // "丂" is 81 40 and "稟" B7 41 in GBK: their trail bytes lie in the ASCII range.
    struct Case {
        const char* text;
        int maxBytes;
        const char* result;
    };
    // The limit counts GBK bytes although the text is UTF-8: "百夫长" takes 6, so a limit of 5 keeps
    // two characters, 4 bytes.
    const Case cases[] = {
        {"", 5, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"百夫长", 6, "百夫长"},
        {"百夫长", 5, "百夫"},
        {"百夫长", 1, ""},
        {"a百", 2, "a"},
        // Counting the high bytes among the first n would keep 81 40 81 and B7 41 B7 here,
        // splitting the second character.
        {"丂丂", 3, "丂"},
        {"稟稟", 3, "稟"},
        {"丂a", 2, "丂"},
        {"a丂", 2, "a"},
        {"丂丂x", 4, "丂丂"},
        {"x\xF0\x9F\x98\x80y", 10, "x\xF0\x9F\x98\x80y"},  // fits: unchanged
        {"x\xF0\x9F\x98\x80y", 2, "x?"},                   // cut: the emoji has no GBK form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.maxBytes));
        const std::string cut = TruncateGbk(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.result);
        // Cast to size_t, -1 would become a huge limit that any length meets.
        if (c.maxBytes > 0) {
            EXPECT_LE(GbkLength(cut), static_cast<size_t>(c.maxBytes));
        }
    }
    // Confirms the trail bytes 40 and 41 on which the rows above depend.
    EXPECT_EQ(Utf8ToAnsi("丂稟"), "\x81\x40\xB7\x41");
}

TEST(StringUtil, GetUrlHost) {
    struct Case {
        const char* url;
        const char* host;
    };
    // The scheme must be lowercase http, a port stays with the host, and leading blanks are
    // skipped.
    const Case cases[] = {
        {"http://example.com/a/b.ini", "example.com"},
        {"  http://10.0.0.1:8080/path/x.png", "10.0.0.1:8080"},
        {"http://host", "host"},
        {"http://host/ trailing words", "host"},
        {"\thttp://host:1/x y", "host:1"},
        {"http://", ""},
        {"http:///x", ""},
        {"https://example.com/", ""},
        {"ftp://example.com/", ""},
        {"HTTP://example.com/", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetUrlHost(c.url), c.host) << c.url;
}

TEST(StringUtil, AtoiText) {
    struct Case {
        const char* text;
        int value;
    };
    // Values out of range stop at the int limits instead of wrapping, and a sign counts only
    // directly before a digit.
    const Case cases[] = {
        {"12", 12},
        {" 12", 12},
        {"\t-7x", -7},
        {"+3", 3},
        {"", 0},
        {"x1", 0},
        {"- 1", 0},
        {"12 34", 12},
        {"0012", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(AtoiText(c.text), c.value) << c.text;
}

TEST(StringUtil, AsciiCaseFolding) {
    // Only A-Z fold, under any locale; the bytes of Chinese text stay as they are.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The characters @ [ ` { sit just outside the two letter ranges, so an off-by-one bound would
    // change them.
    EXPECT_EQ(AsciiLower("Config.INI 大厅 \xC4\xC9 [A-Z]@`{"), "config.ini 大厅 \xC4\xC9 [a-z]@`{");
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"VERSION", "version", true},
        {"Update", "UPDATE", true},
        {"大厅", "大厅", true},
        {"a", "A ", false},
        {"\xC4", "\xE4", false},
        {"", "", true},
        {"[", "{", false},  // 0x5B and 0x7B differ by 0x20 but are not letters
    };
    for (const Case& c : cases) EXPECT_EQ(EqualNoCaseAscii(c.a, c.b), c.equal) << c.a;
    // The locale is process-wide, so later tests would otherwise inherit it.
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
