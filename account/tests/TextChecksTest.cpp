#include <gtest/gtest.h>

#include <string>

#include "account/TextChecks.h"
#include "util/CodePage.h"

namespace {

struct TextCase {
    std::string text;
    bool nonAscii, accountCharset, allDigits, outsideGbk;
};

// Each text is UTF-8, as the edits give it.
const TextCase kCases[] = {
    {"", false, true, true, false},
    {"a", false, true, false, false},
    {"7", false, true, true, false},
    {"0123456789", false, true, true, false},
    {"abc.DEF@12", false, true, false, false},
    {"ab_cdef", false, false, false, false},
    {"a b", false, false, false, false},
    {"-1", false, false, false, false},
    {"中", true, true, false, false},
    {"中文", true, true, false, false},
    {"abcde中", true, true, false, false},
    {"中 文", true, false, false, false},
    // A character GBK cannot hold would reach the wire as '?': it is still a character beyond
    // ASCII here.
    {"abcdef😀", true, true, false, true},
    {"😀", true, true, false, true},
};

TEST(TextChecks, AnswerForEachText) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HasNonAsciiChar(c.text), c.nonAscii);
        EXPECT_EQ(IsAccountCharset(c.text), c.accountCharset);
        EXPECT_EQ(IsAllDigits(c.text), c.allDigits);
        EXPECT_EQ(HasCharOutsideGbk(c.text), c.outsideGbk);
        if (c.outsideGbk) continue;
        // The GBK bytes of the same text get the same answers, except that a GBK trail byte
        // may be ASCII punctuation: only texts without one are compared for the charset.
        const std::string gbk = Utf8ToAnsi(c.text);
        EXPECT_EQ(HasNonAsciiChar(gbk), c.nonAscii);
        EXPECT_EQ(IsAllDigits(gbk), c.allDigits);
    }
}

TEST(TextChecks, SingleHighByteIsNotACharacter) {
    // One byte cannot hold a double-byte character: a lone lead byte passes.
    EXPECT_FALSE(HasNonAsciiChar(std::string(1, '\xB0')));
    EXPECT_TRUE(HasNonAsciiChar(std::string("a\xB0")));
    EXPECT_TRUE(IsAccountCharset(std::string(1, '\xB0')));
}

TEST(TextChecks, ChineseWhoseGbkTrailByteIsPunctuationStillPassesTheCharset) {
    // "癨" is 0xB0 0x5C in GBK, a '\' as its trail byte. Its UTF-8 form has no ASCII byte, so a
    // Chinese nickname is not refused for a trail byte.
    const std::string text = "癨";
    const std::string gbk = Utf8ToAnsi(text);
    ASSERT_EQ(gbk.size(), 2u);
    ASSERT_EQ(gbk[1], '\\');
    EXPECT_TRUE(IsAccountCharset(text));
    EXPECT_FALSE(HasCharOutsideGbk(text));
}

}  // namespace
