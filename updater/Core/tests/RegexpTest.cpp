/*
 * Runs Regexp against a table of hand-written cases and then against generated patterns, with
 * std::regex as a second opinion where both engines give a pattern the same meaning. Results of
 * either engine become the same list of spans, start and end offsets by group, so one comparison
 * serves both. An empty list stands for no match, and because an aborted search can give one too,
 * the comparing tests also ask for IsAborted(). The later tests cover the raw result, contexts
 * that carry a search from one match to the next, and the step, stack and nesting bounds.
 */
#include <gtest/gtest.h>

#include "updater/Core/Regexp.h"

// GCC 12 warns falsely inside <regex> at -O1.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;  // group 0, 1, ...; {-1, -1} took no part

// One row of the table. The pattern is a borrowed pointer, so the string behind it must outlive
// the row, while the text is owned. Spans are half-open offsets: "abc" found in "xxabcxx" is {2,
// 5}.
struct Case {
    const char* pattern;
    int flags;
    std::string text;
    Spans expected;  // empty: no match
    bool sameInStd;  // std::regex (ECMAScript) gives the same meaning
};

const std::string kIpv4 =
    "((25[0-5])|(2[0-4]\\d)|(1\\d\\d)|([1-9]\\d)|\\d)(\\.((25[0-5])|(2[0-4]\\d)|(1\\d\\d)|([1-9]"
    "\\d)|\\d)){3}";

// A row marked for std::regex may carry no flag but REGEX_IGNORECASE, since Std() translates no
// other. Right to left, the last piece of a pattern is met first: on "xaay", "\\1(a)" captures {2,
// 3}, then the reference takes the "a" before it, for {1, 3} in all. With "(a)\\1" the reference
// comes before any capture and fails.
const Case kCases[] = {
    // literals, "." and the class escapes
    {"abc", 0, "xxabcxx", {{2, 5}}, true},
    {"abc", 0, "ab", {}, true},
    {"a.c", 0, "a\nc abc", {{4, 7}}, true},
    {"a.c", REGEX_SINGLELINE, "a\nc", {{0, 3}}, false},
    {"\\d+", 0, "ab123c", {{2, 5}}, true},
    {"\\D+", 0, "12ab3", {{2, 4}}, true},
    {"\\w+", 0, "  foo_1 ", {{2, 7}}, true},
    {"\\W+", 0, "ab, cd", {{2, 4}}, true},
    {"\\s+", 0, "a \t\r\nb", {{1, 5}}, true},
    {"\\S+", 0, "  xy ", {{2, 4}}, true},
    {"\\x41\\x{42}\\u0043\\t", 0, "ABC\t", {{0, 4}}, false},
    {"\\e\\a", 0, "x\x1b\x07", {{1, 3}}, false},
    {"\\Qa.b\\E+", 0, "axbb a.bb", {{5, 9}}, false},
    {"\\Uab\\E\\LCD\\E", 0, "abcdABcd", {{4, 8}}, false},
    {"(?#note)ab", 0, "ab", {{0, 2}}, false},
    {"a b # comment\n c", REGEX_EXTENDED, "abc", {{0, 3}}, false},
    {"*a)", 0, "x*a)", {{1, 4}}, false},  // nothing to repeat, nothing to close: plain
    // bracket expressions
    {"[a-c]+", 0, "xxbcay", {{2, 5}}, true},
    {"[^a-c]+", 0, "abxyzc", {{2, 5}}, true},
    {"[a-]+", 0, "x-a-", {{1, 4}}, true},
    {"[\\d_]+", 0, "ab1_2c", {{2, 5}}, true},
    {"[[:alpha:]]+", 0, "12abC3", {{2, 5}}, true},
    {"[[:xdigit:]]+", 0, "xyz0fAg", {{3, 6}}, true},
    {"[[:blank:]]", 0, "a\tb", {{1, 2}}, true},
    {"[[:^alpha:]]+", 0, "ab12c", {{2, 4}}, false},
    {"[[:^digit:][:digit:]]", 0, "\x01", {{0, 1}}, false},
    {"[x.]", 0, "\nab", {{1, 2}}, false},  // "." inside brackets is the class
    {"[\\b]", 0, "a\bb", {{1, 2}}, true},
    {"[abc", 0, "x[abc", {{1, 5}}, false},  // never closed: plain
    {"ABC", REGEX_IGNORECASE, "xabcx", {{1, 4}}, true},
    {"[a-c]+", REGEX_IGNORECASE, "xAbCx", {{1, 4}}, true},
    {"[^a]", REGEX_IGNORECASE, "Ab", {{1, 2}}, true},
    // quantifiers
    {"a*", 0, "aaab", {{0, 3}}, true},
    {"a*?b", 0, "aaab", {{0, 4}}, true},
    {"a+?", 0, "aaa", {{0, 1}}, true},
    {"a??b", 0, "ab", {{0, 2}}, true},
    {"a{2}", 0, "aaaa", {{0, 2}}, true},
    {"a{2,}", 0, "aaaa", {{0, 4}}, true},
    {"a{2,3}", 0, "aaaa", {{0, 3}}, true},
    {"a{2,3}?", 0, "aaaa", {{0, 2}}, true},
    {"a{0}b", 0, "ab", {{1, 2}}, true},
    {"abc*", 0, "abccc ab", {{0, 5}}, true},
    {"(ab){2}c", 0, "abababc", {{2, 7}, {4, 6}}, true},
    {"a{ 2 , 3 }", 0, "aaaa", {{0, 3}}, false},
    {"a{3,1}", 0, "aa aaaa", {{3, 6}}, false},   // maximum raised to the minimum
    {"xa{,3}y", 0, "xaay xy", {{5, 7}}, false},  // no first number: atom and quantifier vanish
    {"a++a", 0, "aaa", {}, false},
    {"(?>a+)a", 0, "aaa", {}, false},
    {"(?>a|ab)c", 0, "abc", {}, false},
    // An empty iteration after the minimum fails (libstdc++ differs: it reports (2, 2)).
    {"(a*)*b", 0, "aab", {{0, 3}, {0, 2}}, false},
    {"(a|b)*c", 0, "abac", {{0, 4}, {2, 3}}, true},
    {"(a|ab)(c|bcd)(d*)", 0, "abcd", {{0, 4}, {0, 1}, {1, 4}, {4, 4}}, true},
    // groups, alternation and back-references
    {"(a)|b", 0, "b", {{0, 1}, {-1, -1}}, true},
    {"(\\w+)\\s(\\w+)", 0, "hello world", {{0, 11}, {0, 5}, {6, 11}}, true},
    {"(?:ab)+", 0, "ababa", {{0, 4}}, true},
    {"(a)\\1", 0, "xaa", {{1, 3}, {1, 2}}, true},
    {"(a)\\1", REGEX_IGNORECASE, "aA", {{0, 2}, {0, 1}}, true},
    {"\\1(a)", 0, "aa", {}, false},  // a group that captured nothing fails
    {"(?<y>\\d{4})-(?<m>\\d\\d)", 0, "on 2024-05", {{3, 10}, {3, 7}, {8, 10}}, false},
    {"(?<n>a)(b)", 0, "ab", {{0, 2}, {1, 2}, {0, 1}}, false},  // names after numbers
    {"(?'q'x)\\k'q'(?P<r>y)\\k<r>\\g<1>", 0, "xxyyx", {{0, 5}, {0, 1}, {2, 3}}, false},
    {"(?<n>a)|(?<n>b)", 0, "b", {{0, 1}, {0, 1}}, false},
    {"(?i)ab", 0, "xAB", {{1, 3}}, false},
    {"a(?i:b)c", 0, "aBC aBc", {{4, 7}}, false},
    {"(?i)a(?-i:b)", 0, "AB Ab", {{3, 5}}, false},
    // look-around, conditionals, recursion
    {"foo(?=bar)", 0, "foobaz foobar", {{7, 10}}, true},
    {"foo(?!bar)", 0, "foobar foobaz", {{7, 10}}, true},
    {"(?=(\\w+))\\w", 0, "ab", {{0, 1}, {0, 2}}, true},
    {"(?<=\\$)\\d+", 0, "cost 7 $42", {{8, 10}}, false},
    {"(?<!\\$)\\b\\d+", 0, "$42 17", {{4, 6}}, false},
    {"(a)?(?(1)b|c)", 0, "ab", {{0, 2}, {0, 1}}, false},
    {"(a)?(?(1)b|c)", 0, "c", {{0, 1}, {-1, -1}}, false},
    {"(?(?=\\d)\\d\\d|x)", 0, "12", {{0, 2}}, false},
    {"(?(?=\\d)\\d\\d|x)", 0, "x", {{0, 1}}, false},
    {"\\((?:[^()]|(?R))*\\)", 0, "x(a(b)c)y", {{1, 8}}, false},
    {"(a|b)(?1)", 0, "ab", {{0, 2}, {0, 1}}, false},
    // anchors
    {"^abc", 0, "abc", {{0, 3}}, true},
    {"^b", 0, "a\nb", {}, true},
    {"^b", REGEX_MULTILINE, "a\r\nb", {{3, 4}}, false},
    {"^\\n", REGEX_MULTILINE, "a\r\nb", {}, false},  // not between \r and \n
    {"^b", REGEX_MULTILINE, "a\rb", {{2, 3}}, false},
    {"a$", 0, "a\na", {{2, 3}}, true},
    {"a$", REGEX_MULTILINE, "a\nb", {{0, 1}}, false},
    {"a$", REGEX_MULTILINE, "ba\r\n", {{1, 2}}, false},
    {"\\Aab", 0, "abab", {{0, 2}}, false},
    {"ab\\z", 0, "abab", {{2, 4}}, false},
    {"ab\\Z", 0, "xab\n", {{1, 3}}, false},
    {"ab\\z", 0, "xab\n", {}, false},
    {"\\bfoo\\b", 0, "afoo foo", {{5, 8}}, true},
    {"\\Boo", 0, "oo foo", {{4, 6}}, true},
    {"\\Gab", 0, "xab", {{1, 3}}, false},  // "\G" without REGEX_GLOBAL is empty
    {"\\Gab", REGEX_GLOBAL, "xab", {}, false},
    // right to left
    {"\\d+", REGEX_RIGHTTOLEFT, "ab12cd345", {{6, 9}}, false},
    {"ab", REGEX_RIGHTTOLEFT, "abxab", {{3, 5}}, false},
    {"(\\w)(\\w)", REGEX_RIGHTTOLEFT, "abc", {{1, 3}, {1, 2}, {2, 3}}, false},
    {"^a", REGEX_RIGHTTOLEFT, "ab a", {{0, 1}}, false},
    {"a+?", REGEX_RIGHTTOLEFT, "baa", {{2, 3}}, false},
    {"(a)\\1", REGEX_RIGHTTOLEFT, "xaay", {}, false},  // the reference is met first
    {"\\1(a)", REGEX_RIGHTTOLEFT, "xaay", {{1, 3}, {2, 3}}, false},
    {"x(?=y)", REGEX_RIGHTTOLEFT, "xyxz", {{0, 1}}, false},
    {"\\s", REGEX_RIGHTTOLEFT, "a\fb", {{1, 2}}, false},
    {"\\s", 0, "a\fb", {}, false},
    // the download servers' IPv4 pattern
    {kIpv4.c_str(), 0, "1.2.3.4", {{0, 7}}, true},
    {kIpv4.c_str(), 0, "ftp://host/10.0.0.1/x", {{11, 19}}, true},
    {kIpv4.c_str(), 0, "1.2.3", {}, true},
    {kIpv4.c_str(), 0, "256.1.2.3", {{1, 9}}, true},
    {kIpv4.c_str(), 0, "http://update.example.com/files", {}, true},
};

// Groups 0..n of our result as spans.
Spans Ours(const RegexMatchResult& r) {
    // Stays empty without a match. A match gives at least group 0, so the two outcomes cannot be
    // confused.
    Spans out;
    if (!r.IsMatched()) return out;
    // The highest group number is itself a group, hence "<=": with two groups the list gets three
    // spans, the whole match first.
    for (int g = 0; g <= r.MaxGroupNumber(); ++g)
        out.emplace_back(r.GetGroupStart(g), r.GetGroupEnd(g));
    return out;
}

// The std::regex counterpart of Ours(). The pattern must be valid ECMAScript, as the constructor
// throws std::regex_error on a syntax it does not accept.
Spans Std(const Case& c) {
    auto flags = std::regex::ECMAScript;
    if (c.flags & REGEX_IGNORECASE) flags |= std::regex::icase;
    const std::regex re(c.pattern, flags);
    // Holds iterators into c.text rather than copies, so the text must stay alive and unchanged
    // while the spans are read.
    std::smatch m;
    Spans out;
    if (!std::regex_search(c.text, m, re)) return out;
    for (size_t g = 0; g < m.size(); ++g) {
        // For a group that took no part, position() gives the end of the text, not -1. Without
        // this branch "(a)|b" on "b" would report {1, 1} for group 1, where Ours() has {-1, -1}.
        if (!m[g].matched) {
            out.emplace_back(-1, -1);
        } else {
            out.emplace_back(static_cast<int>(m.position(g)),
                             static_cast<int>(m.position(g) + m.length(g)));
        }
    }
    return out;
}

// Compares as many groups as the expectation lists; the rest must not exist or took no part.
void ExpectSpans(const Spans& got, const Spans& expected) {
    if (expected.empty()) {
        EXPECT_TRUE(got.empty());
        return;
    }
    // Protects the indexing below. A failure leaves this helper but not the calling test, so the
    // table goes on with its next row.
    ASSERT_GE(got.size(), expected.size());
    for (size_t g = 0; g < expected.size(); ++g) EXPECT_EQ(got[g], expected[g]) << "group " << g;
}

TEST(RegexpTest, Table) {
    for (const Case& c : kCases) {
        // All rows share one test, so this trace is what tells which row a failure belongs to.
        SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.text + "\"");
        Regexp re(c.pattern, c.flags);
        const RegexMatchResult r = re.Match(c.text.c_str(), static_cast<int>(c.text.size()));
        // Without this check, a search that gave up would pass for a correct answer in the rows
        // that expect no match.
        EXPECT_FALSE(r.IsAborted());
        ExpectSpans(Ours(r), c.expected);
        if (c.sameInStd) {
            // Nested inside the row's trace, it shows whether the expectation failed for
            // std::regex or for our engine.
            SCOPED_TRACE("std::regex");
            ExpectSpans(Std(c), c.expected);
        }
    }
}

// Patterns drawn from a grammar on which the two engines agree: literals, classes, ".",
// alternation and capturing groups, with quantifiers on single characters only (libstdc++ treats
// empty iterations of a repeated group its own way).
class PatternSource {
  public:
    // The standard fixes the output of std::mt19937 for a given seed, so a seed stands for one
    // repeatable series of patterns and texts. Adding, removing or reordering a draw changes
    // everything drawn after it.
    explicit PatternSource(uint32_t seed) : m_rng(seed) {}
    // Joins one to three atoms, then with a chance of one in four adds an alternative made the
    // same way. Atom() and Pattern() call each other, with depth limiting the groups. The
    // alternatives have no such limit; they end because a further one becomes ever less likely.
    std::string Pattern(int depth = 0) {
        std::string s;
        const int pieces = 1 + Draw(3);
        for (int i = 0; i < pieces; ++i) {
            const std::string atom = Atom(depth);
            s += atom;
            // Three of the eleven entries are empty, so some atoms stay plain. The number given to
            // Draw() below must follow the length of this list.
            static const char* const kQuantifiers[] = {"",      "",   "",   "*",  "+",  "?",
                                                       "{1,2}", "*?", "+?", "??", "{2}"};
            // Looking at the first character is enough to spot a group, since no other atom starts
            // with a parenthesis.
            if (atom[0] != '(') s += kQuantifiers[Draw(11)];
        }
        if (Draw(4) == 0) s += "|" + Pattern(depth + 1);
        return s;
    }
    std::string Text() {
        std::string t;
        // Gives zero to eight characters, so the empty text is tried too. "c" is in the alphabet
        // though no pattern names it: it can be taken by "." and "[^a ]" alone.
        for (int n = Draw(9); n > 0; --n) t += "abc1 "[Draw(5)];
        return t;
    }

  private:
    // Gives 0 to n - 1; n must be positive.
    int Draw(int n) { return static_cast<int>(m_rng() % n); }
    std::string Atom(int depth) {
        // Cases 6 and 7 both fall to the group, a chance of one in four. Beyond depth 1 they are
        // not drawn, so groups nest at most two deep.
        switch (Draw(depth > 1 ? 6 : 8)) {
            case 0:
                return "a";
            case 1:
                return "b";
            case 2:
                return "[ab]";
            case 3:
                return ".";
            case 4:
                return "\\d";
            case 5:
                return "[^a ]";
            default:
                return "(" + Pattern(depth + 1) + ")";
        }
    }
    std::mt19937 m_rng;
};

TEST(RegexpTest, AgreesWithStdRegexOnGeneratedPatterns) {
    PatternSource source(20261215);
    // Keeps the comparison meaningful: if nearly all patterns failed, or nearly all matched,
    // agreement would say little. The limits at the end are a tenth and nine tenths of the 3000
    // rounds.
    int matched = 0;
    for (int n = 0; n < 3000; ++n) {
        Case c{nullptr, 0, source.Text(), {}, true};
        const std::string pattern = source.Pattern();
        // Borrows from the local string above, which therefore has to live as long as c is used in
        // this round.
        c.pattern = pattern.c_str();
        SCOPED_TRACE("/" + pattern + "/ on \"" + c.text + "\"");
        const Spans expected = Std(c);
        Regexp re(pattern);
        const RegexMatchResult r = re.Match(c.text.c_str(), static_cast<int>(c.text.size()));
        ASSERT_FALSE(r.IsAborted());
        const Spans got = Ours(r);
        // Compares whole lists, so the number of groups has to agree as well. Being an ASSERT, it
        // stops at the first difference, with the pattern and text in the trace.
        ASSERT_EQ(got, expected);
        matched += r.IsMatched();
    }
    // The grammar gives both outcomes plenty of times.
    EXPECT_GT(matched, 300);
    EXPECT_LT(matched, 2700);
}

TEST(RegexpTest, ResultLayout) {
    Regexp re("(a)|(b)");
    const RegexMatchResult r = re.Match("xb");
    // The last six numbers read as start and end pairs: group 0 at {1, 2}, group 1 without a part,
    // group 2 at {1, 2}.
    EXPECT_EQ(r.Data(), (std::vector<int>{1, 2, 1, 2, -1, -1, 1, 2}));
    EXPECT_EQ(re.Match("xyz").Data(), std::vector<int>{});
    EXPECT_EQ(re.Match(nullptr).IsMatched(), 0);
    // A start position, and a length shorter than the text.
    Regexp digits("\\d");
    // A length of -1 takes the text up to its terminator. The search starts at offset 1, passes
    // "a" and finds "2"; the result is 2 and not 1 because offsets count from the start of the
    // text.
    EXPECT_EQ(digits.Match("1a2b3", -1, 1).GetGroupStart(0), 2);
    // The length hides the "3" at offset 2, so no digit is left to find.
    EXPECT_FALSE(digits.Match("ab3", 2).IsMatched());
}

TEST(RegexpTest, ContextGoesOnAfterEachMatch) {
    const struct {
        const char* pattern;
        int flags;
        const char* text;
        std::vector<int> starts;  // of each match, then no match
    } cases[] = {
        {"\\d+", 0, "a1b22c333", {1, 3, 6}},
        {"x*", 0, "ab", {0, 1, 2}},  // empty matches move one on
        {"\\Ga", REGEX_GLOBAL, "aaba", {0, 1}},
        {"\\d+", REGEX_RIGHTTOLEFT, "1a22b", {2, 0}},
    };
    // With "x*" on "ab", the empty match at 0 would come back without end if the context did not
    // step on; it gives 0, 1 and 2, the end of the text, and then nothing. "\\Ga" stops after
    // offset 1, because "b" at 2 breaks the chain to the "a" at 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Regexp re(c.pattern, c.flags);
        // A fresh context for each case, since it carries the position reached in the previous
        // text.
        RegexContext ctx;
        for (int start : c.starts) {
            const RegexMatchResult r = re.Match(c.text, -1, -1, &ctx);
            ASSERT_TRUE(r.IsMatched());
            EXPECT_EQ(r.GetGroupStart(0), start);
        }
        EXPECT_FALSE(re.Match(c.text, -1, -1, &ctx).IsMatched());
    }
}

// Forty letters can be split among the rounds of "(a+)+" in 2^39 ways, and without a "b" a plain
// backtracking search would try them all. Such a search has to end as aborted, which is kept apart
// from an honest "no match".
TEST(RegexpTest, RunawaySearchesEndWithinTheirBound) {
    const std::string as(40, 'a');
    const struct {
        const char* pattern;
        std::string text;
    } cases[] = {
        {"(a+)+b", as},
        {"(a|aa)*c", as},
        {"(x+x+)+y", std::string(40, 'x')},
        {"(?:a*)*b", as},
        {"(?R)", "a"},                             // recursion without end
        {"a(?R)?b", std::string(300, 'a') + "c"},  // deep but finite: the recursion bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Regexp re(c.pattern);
        // Lowers the step limit to keep the test quick and leaves the stack limit at its default.
        re.SetLimits(200000, Regexp::kDefaultStackLimit);
        const RegexMatchResult r = re.Match(c.text.c_str());
        EXPECT_FALSE(r.IsMatched());
        EXPECT_TRUE(r.IsAborted());
    }
    // The default bound holds too.
    Regexp re("(a+)+b");
    const RegexMatchResult r = re.Match(as.c_str());
    EXPECT_TRUE(r.IsAborted());
    EXPECT_FALSE(r.IsMatched());
}

TEST(RegexpTest, LongTextsAndDeepPatterns) {
    // A long text does not grow the machine stack, only the context's.
    const std::string text = std::string(200000, 'x') + "y";
    Regexp re("(?:x|z)*y");
    const RegexMatchResult r = re.Match(text.c_str());
    ASSERT_TRUE(r.IsMatched());
    EXPECT_EQ(r.GetGroupEnd(0), 200001);

    // The context's stack has its own cap.
    re.SetLimits(Regexp::kDefaultStepLimit, 1000);
    // The same text matched above, so the abort comes from the smaller stack limit. New limits
    // apply to a Regexp already built.
    EXPECT_TRUE(re.Match(text.c_str()).IsAborted());

    // Nesting deeper than a search may walk fails every search.
    const std::string deep = std::string(500, '(') + "a" + std::string(500, ')');
    // Building the pattern reports nothing; the excess depth shows at Match(), even for a text as
    // short as "a".
    Regexp nested(deep);
    EXPECT_TRUE(nested.Match("a").IsAborted());
    const std::string fine = std::string(20, '(') + "a" + std::string(20, ')');
    EXPECT_TRUE(Regexp(fine).Match("a").IsMatched());
}

}  // namespace
