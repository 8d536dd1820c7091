// Regexp: a small backtracking regular-expression engine for single-byte text. A pattern is
// compiled into a tree of nodes; a search walks it depth first, keeping every choice point on an
// explicit stack of its context. The work of one search is bounded (steps and stack entries):
// a pattern that would backtrack without end fails with IsAborted() set.
// A compiled Regexp is read-only while matching: several threads may search it at once, each
// with a context of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum {
    REGEX_SINGLELINE = 1,    // "." also matches a line feed
    REGEX_MULTILINE = 2,     // "^" and "$" match at line starts and ends
    REGEX_GLOBAL = 4,        // "\G" is recognised
    REGEX_IGNORECASE = 8,    // letters match without regard to case
    REGEX_RIGHTTOLEFT = 16,  // the text is scanned from right to left
    REGEX_EXTENDED = 32,     // white space in the pattern is ignored, "#" starts a comment
};

// The state of one search; pass the same context again to continue after its last match.
class RegexContext {
  public:
    struct Capture {
        int group;
        int start;
        int end;
        int previous;  // the group's capture before this one, or -1
    };

    const unsigned char* text = nullptr;
    int length = 0;
    int pos = 0;
    int attemptStart = 0;
    int searchStart = 0;  // "\G"
    std::vector<int> stack;
    std::vector<Capture> captures;
    std::vector<int> latest;  // group number -> index into captures, or -1
    long steps = 0;
    long stepLimit = 0;
    size_t stackLimit = 0;
    int depth = 0;
    bool aborted = false;

    // Counts one step of work; false once the bound is passed.
    bool Step() {
        if (++steps > stepLimit) aborted = true;
        return !aborted;
    }
    void Push(int value) {
        if (stack.size() >= stackLimit) aborted = true;
        stack.push_back(value);
    }
    int Pop() {
        const int value = stack.back();
        stack.pop_back();
        return value;
    }
    void AddCapture(int group, int a, int b, bool visible = true);
    // Undoes the captures recorded after the first `count`.
    void UndoCapturesTo(size_t count);
    // The latest capture of the group that has ended, or null.
    const Capture* Captured(int group) const;

    // Where a repeated search goes on.
    const unsigned char* lastText = nullptr;
    bool continuing = false;
    int nextStart = 0;
    int prevEnd = 0;
};

class RegexNode {
  public:
    // 1 when the node matched at ctx.pos, which it moves past what it took.
    virtual int Match(RegexContext& ctx) const = 0;
    // 1 when the node found another way to match after a later failure; 0 when none is left
    // (the position is then where the node started).
    virtual int MatchNext(RegexContext& ctx) const = 0;
    virtual ~RegexNode() = default;
};

class RegexMatchResult {
  public:
    RegexMatchResult() = default;
    explicit RegexMatchResult(std::vector<int> data, bool aborted = false)
        : m_data(std::move(data)), m_aborted(aborted) {}

    int IsMatched() const { return m_data.empty() ? 0 : m_data[0]; }
    // The search passed its bound of work; nothing is known about a match.
    bool IsAborted() const { return m_aborted; }
    int MaxGroupNumber() const { return m_data.size() < 2 ? -1 : m_data[1]; }
    // Offsets of a group, -1 for a group that took no part.
    int GetGroupStart(int group) const { return Element(2 + 2 * group); }
    int GetGroupEnd(int group) const { return Element(3 + 2 * group); }
    const std::vector<int>& Data() const { return m_data; }

  private:
    int Element(int i) const {
        return i >= 2 && i < static_cast<int>(m_data.size()) ? m_data[i] : -1;
    }
    std::vector<int> m_data;
    bool m_aborted = false;
};

class Regexp {
  public:
    static constexpr long kDefaultStepLimit = 10'000'000;
    static constexpr size_t kDefaultStackLimit = 1u << 22;

    Regexp() = default;
    explicit Regexp(std::string_view pattern, int flags = 0) { Compile(pattern, flags); }
    ~Regexp();
    Regexp(const Regexp&) = delete;
    Regexp& operator=(const Regexp&) = delete;

    // Never fails: what cannot be read compiles to literals or to the empty node.
    void Compile(std::string_view pattern, int flags = 0);
    // The first match from start (-1: the text's start, or its end right to left); length -1
    // takes the zero-terminated length.
    RegexMatchResult Match(const char* text, int length = -1, int start = -1,
                           RegexContext* context = nullptr) const;

    void SetLimits(long maxSteps, size_t maxStackEntries) {
        m_stepLimit = maxSteps;
        m_stackLimit = maxStackEntries;
    }
    int Flags() const { return m_flags; }
    int MaxGroupNumber() const { return m_maxGroup; }

    // Used while compiling.
    struct Builder;

  private:
    friend struct Builder;

    const RegexNode* m_root = nullptr;
    int m_flags = 0;
    int m_maxGroup = 0;
    bool m_tooDeep = false;  // nesting beyond what a search may safely walk
    std::vector<std::unique_ptr<RegexNode>> m_nodes;
    std::vector<const RegexNode*> m_stock;
    long m_stepLimit = kDefaultStepLimit;
    size_t m_stackLimit = kDefaultStackLimit;
};
