/*
 * Compiles a pattern into a tree of nodes and matches it against bytes by backtracking, left to
 * right or right to left. Builder reads the pattern by recursive descent, from Top through
 * Alternation and Branch to ParseAtom, and Resolve then binds names and group numbers.
 * Regexp::Match tries the root at one start after another. A node's Match pushes on the context's
 * stack what its MatchNext needs to undo that match or find another; MatchNext must be called
 * newest first and pop just that. A call that fails leaves position and stack as before the match.
 * What changes during a search lives in the context, not in nodes.
 */
#include "updater/Core/Regexp.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>

namespace {

// Compiling and matching both recurse on the C++ call stack, so each has a depth limit; passing
// one gives a result marked as cut off instead of exhausting the stack.
constexpr int kMaxNesting = 64;     // groups inside groups while compiling
constexpr int kMaxRecursion = 200;  // "(?R)" inside itself while matching

using CharSet = std::bitset<256>;

// Takes an unsigned char because std::isalnum is undefined for negative values; whether a byte
// above 127 counts depends on the C locale.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

// ---- leaves -------------------------------------------------------------------------------

class EmptyNode : public RegexNode {
  public:
    // Succeeds without moving, so there is nothing to push and MatchNext has nothing to undo. Like
    // the other nodes, it fails when Step refuses to go on.
    int Match(RegexContext& ctx) const override { return ctx.Step() ? 1 : 0; }
    int MatchNext(RegexContext&) const override { return 0; }
};

// A run of plain characters. It can match in one way, and its length is fixed, so MatchNext steps
// back by that length and needs no saved state.
class LiteralNode : public RegexNode {
  public:
    LiteralNode(std::string text, bool ignoreCase, bool rtl)
        : m_text(std::move(text)), m_ignoreCase(ignoreCase), m_rtl(rtl) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const int n = static_cast<int>(m_text.size());
        // Right to left, the text must end at the position, though it is still compared in reading
        // order: "ab" at position 5 is checked against bytes 3 and 4, and the position becomes 3.
        const int from = m_rtl ? ctx.pos - n : ctx.pos;
        if (from < 0 || from + n > ctx.length) return 0;
        for (int i = 0; i < n; ++i) {
            unsigned char a = ctx.text[from + i];
            unsigned char b = static_cast<unsigned char>(m_text[i]);
            if (m_ignoreCase) {
                // Both sides are folded byte by byte at match time; toupper is given unsigned
                // values, as it requires.
                a = static_cast<unsigned char>(std::toupper(a));
                b = static_cast<unsigned char>(std::toupper(b));
            }
            if (a != b) return 0;
        }
        ctx.pos = m_rtl ? from : from + n;
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        const int n = static_cast<int>(m_text.size());
        ctx.pos += m_rtl ? n : -n;
        return 0;
    }

  private:
    std::string m_text;
    bool m_ignoreCase;
    bool m_rtl;
};

// One character of a set: ".", the class escapes, bracket expressions and POSIX classes, all
// resolved into one table when compiled.
class ClassNode : public RegexNode {
  public:
    ClassNode(const CharSet& set, bool rtl) : m_set(set), m_rtl(rtl) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        if (m_rtl) {
            // Right to left, the byte before the position is the one consumed. The bounds test
            // must come first, since the table is indexed with that byte; an unsigned byte fits
            // its 256 entries.
            if (ctx.pos <= 0 || !m_set[ctx.text[ctx.pos - 1]]) return 0;
            --ctx.pos;
        } else {
            if (ctx.pos >= ctx.length || !m_set[ctx.text[ctx.pos]]) return 0;
            ++ctx.pos;
        }
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        ctx.pos += m_rtl ? 1 : -1;
        return 0;
    }

  private:
    CharSet m_set;
    bool m_rtl;
};

enum class Anchor { LineStart, LineEnd, TextStart, TextEnd, TextEndOrNewline, Word, NotWord, G };

// A test of the position that consumes nothing. The kinds that look at neighbouring bytes check
// the text's bounds first, so p may be 0 or n.
class AnchorNode : public RegexNode {
  public:
    AnchorNode(Anchor kind, bool multiline) : m_kind(kind), m_multiline(multiline) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const int p = ctx.pos, n = ctx.length;
        const unsigned char* t = ctx.text;
        switch (m_kind) {
            case Anchor::LineStart:
                if (p == 0) return 1;
                if (!m_multiline) return 0;
                // "\r\n" is one line break, so no line starts between its two bytes: in "a\r\nb"
                // position 2 fails and position 3 holds. A lone '\r' or '\n' also ends a line.
                return t[p - 1] == '\n' || (t[p - 1] == '\r' && (p == n || t[p] != '\n'));
            case Anchor::LineEnd:
                if (p == n) return 1;
                // Without the multiline flag "$" holds at the very end and not before a final
                // newline; "\Z" is the one that accepts that.
                if (!m_multiline) return 0;
                // The mirror of LineStart: in "a\r\nb" the line ends at position 1, before the
                // '\r', and not at 2, inside the pair.
                return t[p] == '\r' || (t[p] == '\n' && (p == 0 || t[p - 1] != '\r'));
            case Anchor::TextStart:
                return p == 0;
            case Anchor::TextEnd:
                return p == n;
            case Anchor::TextEndOrNewline:
                // The end, or just before one final "\n" or "\r\n". p + 1 is read when p is n - 2,
                // so it stays inside the text.
                return p == n || (p == n - 1 && t[p] == '\n') ||
                       (p == n - 2 && t[p] == '\r' && t[p + 1] == '\n');
            case Anchor::Word:
            case Anchor::NotWord: {
                const bool before = p > 0 && IsWordChar(t[p - 1]);
                const bool after = p < n && IsWordChar(t[p]);
                // A boundary is where exactly one neighbour is a word character; the outside of
                // the text counts as not one. NotWord is the exact opposite.
                return (before != after) == (m_kind == Anchor::Word);
            }
            case Anchor::G:
                // searchStart is the start the caller gave or, when a search continues, the end of
                // the previous match. It does not move as Regexp::Match tries later starts, so
                // "\G" fails at those.
                return p == ctx.searchStart;
        }
        return 0;
    }
    int MatchNext(RegexContext&) const override { return 0; }

  private:
    Anchor m_kind;
    bool m_multiline;
};

// Matches the text its group captured last, and fails while the group has captured nothing or does
// not exist. Repeating an empty capture succeeds without moving.
class BackrefNode : public RegexNode {
  public:
    BackrefNode(bool ignoreCase, bool rtl) : m_ignoreCase(ignoreCase), m_rtl(rtl) {}
    int group = -1;    // resolved at the end of compiling
    std::string name;  // when referred to by name

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const RegexContext::Capture* c = ctx.Captured(group);
        if (c == nullptr) return 0;
        const int n = c->end - c->start;
        // The captured bounds are in reading order whatever the direction, so just the place to
        // compare depends on m_rtl.
        const int from = m_rtl ? ctx.pos - n : ctx.pos;
        if (from < 0 || from + n > ctx.length) return 0;
        for (int i = 0; i < n; ++i) {
            unsigned char a = ctx.text[from + i];
            unsigned char b = ctx.text[c->start + i];
            if (m_ignoreCase) {
                a = static_cast<unsigned char>(std::toupper(a));
                b = static_cast<unsigned char>(std::toupper(b));
            }
            if (a != b) return 0;
        }
        ctx.pos = m_rtl ? from : from + n;
        // The length varies with the capture, so it is saved for MatchNext to step back by,
        // without looking the capture up again.
        ctx.Push(n);
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        const int n = ctx.Pop();
        ctx.pos += m_rtl ? n : -n;
        return 0;
    }

  private:
    bool m_ignoreCase;
    bool m_rtl;
};

// ---- structure ------------------------------------------------------------------------------

class SequenceNode : public RegexNode {
  public:
    // The nodes come in the order they are to match, which Branch has already reversed for
    // right-to-left matching.
    explicit SequenceNode(std::vector<const RegexNode*> nodes) : m_nodes(std::move(nodes)) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        return Advance(ctx, 0);
    }
    int MatchNext(RegexContext& ctx) const override {
        // Asks the last node for another way first, then earlier ones. Once one finds it, the
        // nodes after it match afresh from the new position.
        for (int i = static_cast<int>(m_nodes.size()) - 1; i >= 0; --i) {
            if (m_nodes[i]->MatchNext(ctx)) return Advance(ctx, i + 1);
        }
        return 0;
    }

  private:
    // Nodes before i have matched; match the rest, going back into earlier ones on failure.
    int Advance(RegexContext& ctx, int i) const {
        const int n = static_cast<int>(m_nodes.size());
        while (i < n) {
            if (m_nodes[i]->Match(ctx)) {
                ++i;
                continue;
            }
            // Node i failed, so go back to the nearest earlier node with another way. For
            // "(?:a|ab)c" on "abc", "a" matches, "c" fails at 1, the alternation then offers "ab",
            // and "c" matches at 2.
            for (;;) {
                // The first node has no way left. Each earlier MatchNext has undone its own match,
                // so position and stack are as at the start.
                if (i == 0) return 0;
                --i;
                if (m_nodes[i]->MatchNext(ctx)) {
                    ++i;
                    break;
                }
            }
        }
        return 1;
    }
    std::vector<const RegexNode*> m_nodes;
};

// Takes the first branch that matches in order of writing, not the longest; later branches are
// tried when what follows fails.
class AlternationNode : public RegexNode {
  public:
    explicit AlternationNode(std::vector<const RegexNode*> branches)
        : m_branches(std::move(branches)) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        return TryFrom(ctx, 0);
    }
    int MatchNext(RegexContext& ctx) const override {
        // The branch number lies above the branch's own state, so it must come off before that
        // branch's MatchNext runs. The same branch may have more ways, and it uses them up before
        // the next one is tried.
        const int i = ctx.Pop();
        if (m_branches[i]->MatchNext(ctx)) {
            ctx.Push(i);
            return 1;
        }
        return TryFrom(ctx, i + 1);
    }

  private:
    int TryFrom(RegexContext& ctx, int first) const {
        for (int i = first; i < static_cast<int>(m_branches.size()); ++i) {
            if (m_branches[i]->Match(ctx)) {
                ctx.Push(i);
                return 1;
            }
        }
        return 0;
    }
    std::vector<const RegexNode*> m_branches;
};

// A capturing group: records where its inner node matched.
class GroupNode : public RegexNode {
  public:
    const RegexNode* inner = nullptr;  // set once the group's body is read
    int group = -1;                    // resolved at the end of compiling for named groups
    std::string name;

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const int start = ctx.pos;
        if (!inner->Match(ctx)) return 0;
        // Added after the inner node has matched, so this capture lies above those of groups
        // inside it. Start and end may be in either order here; AddCapture sorts them.
        ctx.AddCapture(group, start, ctx.pos, ctx.depth == 0);
        ctx.Push(start);
        return 1;
    }
    // Inside a recursion the capture is recorded but not shown: the groups keep what they
    // captured outside it.
    int MatchNext(RegexContext& ctx) const override {
        const int start = ctx.Pop();
        // This group's capture is the newest one by now and must go before the inner node is
        // retried, since that node removes its own captures from below it.
        ctx.UndoCapturesTo(ctx.captures.size() - 1);
        if (!inner->MatchNext(ctx)) return 0;
        ctx.AddCapture(group, start, ctx.pos, ctx.depth == 0);
        ctx.Push(start);
        return 1;
    }
};

enum class RepeatKind { Greedy, Lazy };

// "*", "+", "?", "{n}", "{n,}", "{n,m}". Per iteration the stack holds the inner node's state
// and the position the iteration began at; the count sits on top.
class RepeatNode : public RegexNode {
  public:
    // A negative maximum means no upper bound.
    RepeatNode(const RegexNode* inner, int min, int max, RepeatKind kind)
        : m_inner(inner), m_min(min), m_max(max < 0 ? INT_MAX : max), m_kind(kind) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        return Drive(ctx, 0, false);
    }
    int MatchNext(RegexContext& ctx) const override {
        int count = ctx.Pop();
        // A lazy repeat offers the fewest iterations first and then one more per retry: "a{1,3}?"
        // on "aaa" gives 1, then 2, then 3. If one more does not fit, Drive looks for other ways
        // in the iterations already made.
        if (m_kind == RepeatKind::Lazy && count < m_max && TryIteration(ctx, count)) {
            ctx.Push(count + 1);
            return 1;
        }
        return Drive(ctx, count, true);
    }

  private:
    // A new iteration at the position; one that takes nothing once the minimum is met fails.
    bool TryIteration(RegexContext& ctx, int count) const {
        const int start = ctx.pos;
        if (!m_inner->Match(ctx)) return false;
        // Without this test "(?:a*)*" could add empty iterations forever. Below the minimum an
        // empty one is allowed, since the count has to be reached.
        if (ctx.pos == start && count >= m_min && !NextNonEmpty(ctx, start)) return false;
        ctx.Push(start);
        return true;
    }
    bool NextNonEmpty(RegexContext& ctx, int start) const {
        // Skips the ways of the inner node that take nothing. When none is left, the inner node
        // has undone itself and its state is off the stack.
        while (m_inner->MatchNext(ctx)) {
            if (ctx.pos != start) return true;
        }
        return false;
    }
    // Another way for the last of `count` iterations.
    bool RetryIteration(RegexContext& ctx, int count) const {
        const int start = ctx.Pop();
        bool ok = m_inner->MatchNext(ctx);
        // count - 1 iterations come before this one, so this is the rule of TryIteration applied
        // to the same iteration.
        if (ok && ctx.pos == start && count - 1 >= m_min) ok = NextNonEmpty(ctx, start);
        if (ok) ctx.Push(start);
        return ok;
    }
    // Moves to the next acceptable count of iterations. It returns 1 with the count pushed on top,
    // or 0 with each iteration undone. With backtrack set it must change the last iteration before
    // adding others.
    int Drive(RegexContext& ctx, int count, bool backtrack) const {
        const bool greedy = m_kind == RepeatKind::Greedy;
        for (;;) {
            if (!backtrack) {
                // Greedy takes as many as fit, while lazy stops at the minimum and leaves further
                // ones to MatchNext.
                const int limit = greedy ? m_max : m_min;
                while (count < limit && TryIteration(ctx, count)) ++count;
                if (count >= m_min) {
                    ctx.Push(count);
                    return 1;
                }
            }
            backtrack = true;
            // No iteration is left to change, so the repeat fails.
            if (count == 0) return 0;
            if (RetryIteration(ctx, count)) {
                // Lazy accepts the changed iteration as it is once the minimum is met. Greedy goes
                // round again to add as many iterations as fit from the new position.
                if (!greedy && count >= m_min) {
                    ctx.Push(count);
                    return 1;
                }
                backtrack = false;
                continue;
            }
            // The last iteration has no other way and has been undone. Greedy offers the shorter
            // count: "a{1,3}" on "aaa" gives 3, then 2, then 1. Lazy offered that count earlier,
            // so it goes on to change the iteration before.
            --count;
            if (greedy && count >= m_min) {
                ctx.Push(count);
                return 1;
            }
        }
    }

    const RegexNode* m_inner;
    int m_min;
    int m_max;
    RepeatKind m_kind;
};

// "(?>...)" and possessive repeats: the inner node matches once, its choice points dropped.
class IndependentNode : public RegexNode {
  public:
    explicit IndependentNode(const RegexNode* inner) : m_inner(inner) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const size_t stack = ctx.stack.size();
        const int captures = static_cast<int>(ctx.captures.size());
        const int start = ctx.pos;
        if (!m_inner->Match(ctx)) return 0;
        // Cutting the stack drops the inner node's choice points, so its MatchNext can no longer
        // be called; the position and the number of captures are saved to undo the match whole.
        // Its captures stay.
        ctx.stack.resize(stack);
        ctx.Push(captures);
        ctx.Push(start);
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        // Popped in the reverse of the order they were pushed, the position first.
        ctx.pos = ctx.Pop();
        ctx.UndoCapturesTo(static_cast<size_t>(ctx.Pop()));
        return 0;
    }

  private:
    const RegexNode* m_inner;
};

// Tests the text at the position without consuming it. It serves look-ahead and look-behind alike:
// for the latter, Group compiles the inner nodes right to left, so they walk back from the
// position.
class LookaroundNode : public RegexNode {
  public:
    LookaroundNode(const RegexNode* inner, bool negative) : m_inner(inner), m_negative(negative) {}

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const size_t stack = ctx.stack.size();
        const size_t captures = ctx.captures.size();
        const int start = ctx.pos;
        const bool matched = m_inner->Match(ctx);
        // Only the first way the inner node matches counts; its choice points are dropped, and a
        // retry fails at once.
        ctx.stack.resize(stack);
        ctx.pos = start;
        if (matched == m_negative) {
            // A negative look-around gets here when its inner node matched, so the captures made
            // on the way must be taken back.
            ctx.UndoCapturesTo(captures);
            return 0;
        }
        // Captures made by a positive look-around stay visible to what follows, until MatchNext
        // cuts back to this count.
        ctx.Push(static_cast<int>(captures));
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        ctx.UndoCapturesTo(static_cast<size_t>(ctx.Pop()));
        return 0;
    }

  private:
    const RegexNode* m_inner;
    bool m_negative;
};

// "(?(condition)yes|no)": the test picks a branch once, and backtracking tries other ways within
// that branch without testing again.
class ConditionalNode : public RegexNode {
  public:
    ConditionalNode(const RegexNode* yes, const RegexNode* no) : m_branches{yes, no} {}
    int group = -1;                        // condition: this group has captured
    std::string name;                      // or the group of this name
    const RegexNode* condition = nullptr;  // or this look-around matches

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step()) return 0;
        const size_t stack = ctx.stack.size();
        const size_t captures = ctx.captures.size();
        bool test;
        if (condition != nullptr) {
            test = condition->Match(ctx) != 0;
            // The condition's saved state is dropped, since the capture count kept here already
            // covers what it captured.
            ctx.stack.resize(stack);
        } else {
            test = ctx.Captured(group) != nullptr;
        }
        const int which = test ? 0 : 1;
        if (!m_branches[which]->Match(ctx)) {
            ctx.UndoCapturesTo(captures);
            return 0;
        }
        // Both values lie above the branch's own state, so MatchNext pops them before it calls the
        // branch and puts them back if the branch finds another way.
        ctx.Push(static_cast<int>(captures));
        ctx.Push(which);
        return 1;
    }
    int MatchNext(RegexContext& ctx) const override {
        const int which = ctx.Pop();
        const int captures = ctx.Pop();
        if (m_branches[which]->MatchNext(ctx)) {
            ctx.Push(captures);
            ctx.Push(which);
            return 1;
        }
        ctx.UndoCapturesTo(static_cast<size_t>(captures));
        return 0;
    }

  private:
    const RegexNode* m_branches[2];
};

// Matches a group, or the whole expression, again at the current position. It fails when Resolve
// found no target.
class RecursionNode : public RegexNode {
  public:
    int group = 0;  // 0: the whole expression
    std::string name;
    const RegexNode* target = nullptr;  // resolved at the end of compiling

    int Match(RegexContext& ctx) const override {
        if (!ctx.Step() || target == nullptr) return 0;
        if (ctx.depth >= kMaxRecursion) {
            // Ends the whole search and not just this attempt: an expression that recurses without
            // consuming anything would reach the limit again at the next start.
            ctx.aborted = true;
            return 0;
        }
        // While depth is above 0 groups record their captures without showing them.
        ++ctx.depth;
        const int r = target->Match(ctx);
        --ctx.depth;
        return r;
    }
    int MatchNext(RegexContext& ctx) const override {
        // The depth must be raised for retries too, or captures made during them would replace the
        // outer ones.
        ++ctx.depth;
        const int r = target->MatchNext(ctx);
        --ctx.depth;
        return r;
    }
};

}  // namespace

// ---- context --------------------------------------------------------------------------------

void RegexContext::AddCapture(int group, int a, int b, bool visible) {
    // A number without a slot in latest is recorded under group 0, which keeps the index in range.
    if (group < 0 || group >= static_cast<int>(latest.size())) group = 0;
    // The bounds are sorted because a right-to-left match ends before it starts: from 5 down to 2
    // is stored as 2 to 5. The index the group showed before is kept, so that undoing can bring it
    // back.
    captures.push_back({group, std::min(a, b), std::max(a, b), latest[group]});
    if (visible) latest[group] = static_cast<int>(captures.size()) - 1;
}

// Newest first, so that each group ends up showing what it showed when there were count captures;
// another order would restore stale indexes.
void RegexContext::UndoCapturesTo(size_t count) {
    while (captures.size() > count) {
        const Capture& c = captures.back();
        latest[c.group] = c.previous;
        captures.pop_back();
    }
}

// The latest visible capture of the group, or null. The pointer lasts until captures is next
// changed, since the vector may move its elements.
const RegexContext::Capture* RegexContext::Captured(int group) const {
    if (group < 0 || group >= static_cast<int>(latest.size()) || latest[group] < 0) return nullptr;
    return &captures[latest[group]];
}

// ---- compiler -------------------------------------------------------------------------------

struct Regexp::Builder {
    Regexp& re;
    // A view of the caller's pattern, needed during Compile alone: the nodes keep copies of their
    // text.
    std::string_view p;
    size_t i = 0;
    // The flags in force at i. "(?i)" and the like change them, and GroupBody restores them when
    // the group ends.
    int flags;
    // The direction for the nodes being made now: look-behind turns it on and look-ahead off,
    // whatever the expression's own direction.
    bool rtl;
    int depth = 0;
    int numbered = 0;
    // Set by "\Q", "\L" and "\U" and cleared by "\E"; while it is set, the pattern's other
    // characters are literal.
    enum Quote { None, Plain, Lower, Upper } quote = None;

    // Nodes whose group number or target may depend on text further on; Resolve finishes them
    // after the whole pattern is read. The pointers do not own the nodes.
    std::vector<GroupNode*> groups;
    std::vector<BackrefNode*> backrefs;
    std::vector<ConditionalNode*> conditions;
    std::vector<RecursionNode*> recursions;

    Builder(Regexp& r, std::string_view pattern, int f)
        : re(r), p(pattern), flags(f), rtl((f & REGEX_RIGHTTOLEFT) != 0) {}

    // Creates a node owned by the expression and returns a plain pointer to it. The pointer stays
    // valid as m_nodes grows, because the vector holds pointers and not the nodes themselves.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        re.m_nodes.push_back(std::move(node));
        return raw;
    }

    bool IgnoreCase() const { return (flags & REGEX_IGNORECASE) != 0; }
    bool AtEnd() const { return i >= p.size(); }
    // Gives '\0' past the end, so callers can test for a character without checking the length
    // first.
    char Peek(size_t ahead = 0) const { return i + ahead < p.size() ? p[i + ahead] : '\0'; }

    // Stock nodes, shared within one expression: 0 empty, then (kind, direction) pairs.
    const RegexNode* Stock(int kind) {
        if (re.m_stock.empty()) re.m_stock.assign(17, nullptr);
        // Slot 0 is the empty node; eight kinds in two directions fill 1 to 16. Kind 3 right to
        // left gives 1 + 2 * 2 + 1 = 6. Sharing works because these nodes hold no state of a
        // match.
        const int slot = kind == 0 ? 0 : 1 + (kind - 1) * 2 + (rtl ? 1 : 0);
        if (re.m_stock[slot] == nullptr) {
            if (kind == 0) {
                re.m_stock[slot] = Make<EmptyNode>();
            } else {
                re.m_stock[slot] = Make<ClassNode>(StockSet(kind), rtl);
            }
        }
        return re.m_stock[slot];
    }
    // 1 ".", 2 "." single-line, 3 \d, 4 \D, 5 \s, 6 \S, 7 \w, 8 \W
    CharSet StockSet(int kind) const {
        CharSet s;
        switch (kind) {
            case 1:
                s.set();
                // Without the single-line flag the dot leaves out '\n' alone; it does match '\r'.
                s.reset('\n');
                return s;
            case 2:
                return s.set();
            case 3:
            case 4:
                for (int c = '0'; c <= '9'; ++c) s.set(c);
                return kind == 3 ? s : s.flip();
            case 5:
            case 6:
                for (char c : {' ', '\t', '\r', '\n'}) s.set(static_cast<unsigned char>(c));
                // Form feed and vertical tab belong to "\s" just while reading right to left, as
                // in a look-behind; a "\s" inside brackets follows the same rule.
                if (rtl) {
                    s.set('\f');
                    s.set('\v');
                }
                return kind == 5 ? s : s.flip();
            case 7:
            case 8:
                for (int c = 0; c < 256; ++c) {
                    if (IsWordChar(static_cast<unsigned char>(c))) s.set(c);
                }
                return kind == 7 ? s : s.flip();
        }
        return s;
    }
    // The StockSet kind of a class escape's letter; 0 means the letter is no class escape, so
    // callers can use the result as a test.
    int ClassKind(char letter) const {
        switch (letter) {
            case 'd':
                return 3;
            case 'D':
                return 4;
            case 's':
                return 5;
            case 'S':
                return 6;
            case 'w':
                return 7;
            case 'W':
                return 8;
        }
        return 0;
    }
    const RegexNode* Dot() { return Stock((flags & REGEX_SINGLELINE) ? 2 : 1); }

    void SkipExtended() {
        // Branch calls this before each piece, so white space and "#" comments may also stand
        // between an atom and its quantifier. Inside a quote both are literal.
        if (!(flags & REGEX_EXTENDED) || quote != None) return;
        while (!AtEnd()) {
            if (std::isspace(static_cast<unsigned char>(p[i]))) {
                ++i;
            } else if (p[i] == '#') {
                while (!AtEnd() && p[i] != '\n') ++i;
            } else {
                break;
            }
        }
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Reads up to `most` hexadecimal digits at i; -1 when there are none.
    int ReadHex(int most) {
        long value = 0;
        int digits = 0;
        while (digits < most && !AtEnd() && HexValue(p[i]) >= 0) {
            value = value * 16 + HexValue(p[i++]);
            ++digits;
        }
        return digits == 0 ? -1 : static_cast<int>(value & 0xFF);
    }
    // After "\x" or "\u": the character, or the letter itself without digits.
    char ReadCode(char letter) {
        if (Peek() == '{') {
            const size_t close = p.find('}', i);
            if (close != std::string_view::npos) {
                const size_t save = i++;
                const int v = ReadHex(8);
                // The digits must reach right up to the brace. Otherwise i goes back to the '{',
                // which is then read as ordinary pattern text after the letter.
                if (v >= 0 && i == close) {
                    ++i;
                    return static_cast<char>(v);
                }
                i = save;
            }
            return letter;
        }
        const int v = ReadHex(letter == 'x' ? 2 : 4);
        return v < 0 ? letter : static_cast<char>(v);
    }
    // A plain escape (i just after the letter); false when the letter is not one.
    bool PlainEscape(char letter, char& out) {
        switch (letter) {
            case 'a':
                out = 7;
                return true;
            case 'e':
                out = 27;
                return true;
            case 'f':
                out = '\f';
                return true;
            case 'n':
                out = '\n';
                return true;
            case 'r':
                out = '\r';
                return true;
            case 't':
                out = '\t';
                return true;
            case 'v':
                out = '\v';
                return true;
            case 'x':
            case 'u':
                out = ReadCode(letter);
                return true;
        }
        return false;
    }

    // Reads up to close and steps past it. It returns "" with i unchanged when close is not found,
    // but with i moved on when the name is empty, so callers that want to read the text another
    // way save i first.
    std::string ReadName(char close) {
        const size_t end = p.find(close, i);
        if (end == std::string_view::npos) return {};
        std::string name(p.substr(i, end - i));
        i = end + 1;
        return name;
    }

    // ---- bracket expressions

    void AddChar(CharSet& set, unsigned char c) const {
        set.set(c);
        // Both cases go into the table here, so ClassNode needs no folding while it matches.
        if (IgnoreCase() && std::isalpha(c)) {
            set.set(static_cast<unsigned char>(std::tolower(c)));
            set.set(static_cast<unsigned char>(std::toupper(c)));
        }
    }
    bool Posix(std::string_view name, CharSet& set) const {
        static const struct {
            const char* name;
            int (*test)(int);
        } kClasses[] = {
            {"alnum", ::isalnum}, {"alpha", ::isalpha},   {"cntrl", ::iscntrl},
            {"digit", ::isdigit}, {"graph", ::isgraph},   {"lower", ::islower},
            {"print", ::isprint}, {"punct", ::ispunct},   {"space", ::isspace},
            {"upper", ::isupper}, {"xdigit", ::isxdigit},
        };
        bool negate = false;
        // "[:^alpha:]" adds what is not in the named class.
        if (!name.empty() && name[0] == '^') {
            negate = true;
            name.remove_prefix(1);
        }
        CharSet s;
        if (name == "ascii") {
            for (int c = 0; c < 128; ++c) s.set(c);
        } else if (name == "blank") {
            s.set(' ');
            s.set('\t');
        } else {
            bool known = false;
            for (const auto& k : kClasses) {
                if (name == k.name) {
                    known = true;
                    for (int c = 0; c < 256; ++c) {
                        // Bytes from 128 up are in none of the named classes whatever the locale,
                        // so a negated name takes them in.
                        if (c < 128 && k.test(c)) s.set(c);
                    }
                }
            }
            // An unknown name leaves the set untouched, and the caller then reads the '[' as a
            // plain member.
            if (!known) return false;
        }
        set |= negate ? ~s : s;
        return true;
    }
    // One member at i: a character (returned in c, true) or a class added to the set (false).
    bool BracketMember(CharSet& set, unsigned char& c) {
        const char ch = p[i++];
        if (ch == '[' && Peek() == ':') {
            const size_t close = p.find(":]", i + 1);
            if (close != std::string_view::npos && Posix(p.substr(i + 1, close - i - 1), set)) {
                i = close + 2;
                return false;
            }
        }
        // A dot keeps its wildcard meaning inside brackets; "\." gives the character itself.
        if (ch == '.') {
            set |= StockSet((flags & REGEX_SINGLELINE) ? 2 : 1);
            return false;
        }
        if (ch == '\\' && !AtEnd()) {
            const char letter = p[i++];
            if (const int kind = ClassKind(letter)) {
                set |= StockSet(kind);
                return false;
            }
            char out;
            // Inside brackets "\b" is the backspace character; outside, Escape makes it a word
            // boundary.
            if (letter == 'b') {
                c = 8;
            } else if (PlainEscape(letter, out)) {
                c = static_cast<unsigned char>(out);
            } else {
                c = static_cast<unsigned char>(letter);
            }
            return true;
        }
        c = static_cast<unsigned char>(ch);
        return true;
    }
    // At '['; null (i unchanged) when the expression never closes.
    const RegexNode* Bracket() {
        const size_t save = i++;
        bool negate = false;
        if (Peek() == '^') {
            negate = true;
            ++i;
        }
        CharSet set;
        bool first = true;
        for (;;) {
            if (AtEnd()) {
                i = save;
                return nullptr;
            }
            // A ']' in first place, also after '^', is a member and does not close the set: "[]a]"
            // holds ']' and 'a'.
            if (p[i] == ']' && !first) {
                ++i;
                break;
            }
            first = false;
            unsigned char lo;
            if (!BracketMember(set, lo)) continue;
            // A '-' right before the closing ']' is a plain member, as in "[a-]".
            if (Peek() == '-' && i + 1 < p.size() && p[i + 1] != ']') {
                const size_t dash = i++;
                // The member after the dash is read into a spare set, so that a class found there
                // adds nothing before the text is read again from the dash.
                CharSet probe;
                unsigned char hi;
                if (BracketMember(probe, hi)) {
                    // A range written backwards means the same as forwards: "z-a" is "a-z". The
                    // loop counts in an int because an unsigned char could not pass 255 to end it.
                    if (hi < lo) std::swap(lo, hi);
                    for (int c = lo; c <= hi; ++c) AddChar(set, static_cast<unsigned char>(c));
                    continue;
                }
                // "a-\d": the dash and the class are members of their own.
                i = dash;
            }
            AddChar(set, lo);
        }
        // Flipped after both cases are in, so "[^a]" with the ignore-case flag leaves out 'A' as
        // well.
        if (negate) set.flip();
        return Make<ClassNode>(set, rtl);
    }

    // ---- atoms

    struct Atom {
        // What one step of ParseAtom read. Plain characters are kept apart from nodes so that
        // Branch can join neighbours into one literal.
        const RegexNode* node = nullptr;  // or a plain character
        char c = 0;
        bool isChar = false;
        bool none = false;  // a comment or a flag change: nothing to match
    };

    static Atom Char(char c) {
        Atom a;
        a.c = c;
        a.isChar = true;
        return a;
    }
    static Atom Node(const RegexNode* n) {
        Atom a;
        a.node = n;
        return a;
    }
    static Atom Nothing() {
        Atom a;
        a.none = true;
        return a;
    }

    Atom QuotedChar() {
        char c = p[i++];
        if (quote == Lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (quote == Upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Char(c);
    }

    // The ignore-case flag and the direction are those in force here, but the number is bound in
    // Resolve, so a reference may name a group that opens later.
    const RegexNode* Backref(int group, std::string name) {
        auto* node = Make<BackrefNode>(IgnoreCase(), rtl);
        node->group = group;
        node->name = std::move(name);
        backrefs.push_back(node);
        return node;
    }

    Atom Escape() {
        ++i;  // the backslash
        // A backslash that ends the pattern stands for itself.
        if (AtEnd()) return Char('\\');
        const char letter = p[i++];
        if (const int kind = ClassKind(letter)) return Node(Stock(kind));
        const bool multi = (flags & REGEX_MULTILINE) != 0;
        switch (letter) {
            case 'b':
                return Node(Make<AnchorNode>(Anchor::Word, multi));
            case 'B':
                return Node(Make<AnchorNode>(Anchor::NotWord, multi));
            case 'A':
                return Node(Make<AnchorNode>(Anchor::TextStart, multi));
            case 'z':
                return Node(Make<AnchorNode>(Anchor::TextEnd, multi));
            case 'Z':
                return Node(Make<AnchorNode>(Anchor::TextEndOrNewline, multi));
            case 'G':
                // Without the global flag "\G" is the empty node and holds anywhere.
                if (flags & REGEX_GLOBAL) return Node(Make<AnchorNode>(Anchor::G, multi));
                return Node(Stock(0));
            case 'Q':
                quote = Plain;
                return Nothing();
            case 'L':
                quote = Lower;
                return Nothing();
            case 'U':
                quote = Upper;
                return Nothing();
            case 'E':
                return Nothing();
            case 'k':
            case 'g':
                // "\k<n>", "\k'n'" and "\g<n>". When no name can be read, i returns to the bracket
                // and the letter is an ordinary character.
                if (Peek() == '<' || (letter == 'k' && Peek() == '\'')) {
                    const size_t save = i;
                    const char close = p[i++] == '<' ? '>' : '\'';
                    std::string name = ReadName(close);
                    if (!name.empty()) return Node(Backref(-1, std::move(name)));
                    i = save;
                }
                return Char(letter);
        }
        if (letter >= '0' && letter <= '9') {
            int n = letter - '0';
            // Takes up to three digits in all, so "\12" is group 12 and not group 1 followed by
            // "2". A number above the highest group makes a node that fails.
            for (int k = 0; k < 2 && std::isdigit(static_cast<unsigned char>(Peek())); ++k) {
                n = n * 10 + (p[i++] - '0');
            }
            return Node(Backref(n, {}));
        }
        char out;
        if (PlainEscape(letter, out)) return Char(out);
        return Char(letter);
    }

    // Flag letters up to ':' or ')'; false when something else stands there.
    bool ReadFlags(int& on, int& off) {
        bool clearing = false;
        while (!AtEnd()) {
            const char c = p[i];
            int bit = 0;
            switch (std::tolower(static_cast<unsigned char>(c))) {
                case 'i':
                    bit = REGEX_IGNORECASE;
                    break;
                case 'm':
                    bit = REGEX_MULTILINE;
                    break;
                case 's':
                    bit = REGEX_SINGLELINE;
                    break;
                case 'g':
                    bit = REGEX_GLOBAL;
                    break;
            }
            // The first '-' turns from setting to clearing: "i-s:" sets ignore-case and clears
            // single-line. A second '-' is no flag and ends the reading with false.
            if (c == '-' && !clearing) {
                clearing = true;
            } else if (bit != 0) {
                (clearing ? off : on) |= bit;
            } else {
                return c == ':' || c == ')';
            }
            ++i;
        }
        return false;
    }

    // The inside of a group up to its ')', which is taken too.
    const RegexNode* GroupBody(bool innerRtl) {
        // Both are restored at the end, so a "(?i)" inside a group ends with it and a
        // look-behind's direction does not leak out.
        const int savedFlags = flags;
        const bool savedRtl = rtl;
        rtl = innerRtl;
        const RegexNode* body = Alternation();
        // Alternation stops at a ')' or at the end of the pattern; a group left open simply ends
        // there.
        if (Peek() == ')') ++i;
        flags = savedFlags;
        rtl = savedRtl;
        return body;
    }

    GroupNode* Capturing(int number, std::string name) {
        // Numbered by the opening parenthesis: take the number before the body.
        auto* node = Make<GroupNode>();
        node->group = number;
        node->name = std::move(name);
        // Kept in the order of the opening parentheses, the order in which Resolve hands out
        // numbers to names.
        groups.push_back(node);
        return node;
    }

    Atom Group() {
        ++i;  // '('
        if (Peek() != '?') {
            GroupNode* g = Capturing(++numbered, {});
            g->inner = GroupBody(rtl);
            return Node(g);
        }
        ++i;  // '?'
        const char c = Peek();
        if (c == '#') {
            while (!AtEnd() && p[i] != ')') ++i;
            if (!AtEnd()) ++i;
            return Nothing();
        }
        if (c == ':') {
            ++i;
            return Node(GroupBody(rtl));
        }
        if (c == '=' || c == '!') {
            ++i;
            // A look-ahead is compiled left to right even within a right-to-left expression.
            return Node(Make<LookaroundNode>(GroupBody(false), c == '!'));
        }
        if (c == '>') {
            ++i;
            return Node(Make<IndependentNode>(GroupBody(rtl)));
        }
        // Must be tested before the named group below, which also begins with '<'.
        if (c == '<' && (Peek(1) == '=' || Peek(1) == '!')) {
            const bool negative = Peek(1) == '!';
            i += 2;
            // Compiled right to left, the body may have any length: "(?<=ab*)" walks back from the
            // position over as many "b" as it needs.
            return Node(Make<LookaroundNode>(GroupBody(true), negative));
        }
        if (c == '<' || c == '\'' || (c == 'P' && Peek(1) == '<')) {
            if (c == 'P') ++i;
            const size_t save = i;
            const char close = p[i++] == '\'' ? '\'' : '>';
            std::string name = ReadName(close);
            if (!name.empty()) {
                // The number stays -1 until Resolve, since names are numbered after the last plain
                // group.
                GroupNode* g = Capturing(-1, std::move(name));
                g->inner = GroupBody(rtl);
                return Node(g);
            }
            i = save;
        }
        if (c == '(') return Conditional();
        if (c == 'R') {
            ++i;
            auto* r = Make<RecursionNode>();
            if (Peek() == '<') {
                ++i;
                r->group = -1;
                r->name = ReadName('>');
            }
            if (Peek() == ')') ++i;
            recursions.push_back(r);
            return Node(r);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            int n = 0;
            // The bound keeps n from overflowing: it stops at six digits, 999999 at most.
            while (std::isdigit(static_cast<unsigned char>(Peek())) && n < 100000) {
                n = n * 10 + (p[i++] - '0');
            }
            if (Peek() == ')') {
                ++i;
                auto* r = Make<RecursionNode>();
                r->group = n;
                recursions.push_back(r);
                return Node(r);
            }
        }
        // Flags for the rest of the enclosing group, or for a group of their own.
        const size_t save = i;
        int on = 0, off = 0;
        if (ReadFlags(on, off)) {
            if (p[i++] == ')') {
                // Holds up to the end of the enclosing group, whose GroupBody restores the flags,
                // or of the pattern at top level. A flag both set and cleared ends up cleared.
                flags = (flags | on) & ~off;
                return Nothing();
            }
            const int savedFlags = flags;
            // Changed before GroupBody runs, which saves and restores these new flags; the outer
            // ones therefore have to be put back here.
            flags = (flags | on) & ~off;
            const RegexNode* body = GroupBody(rtl);
            flags = savedFlags;
            return Node(body);
        }
        // Anything else after "(?" is read as a group that does not capture.
        i = save;
        return Node(GroupBody(rtl));
    }

    Atom Conditional() {
        // At the condition's '('.
        const RegexNode* condition = nullptr;
        int group = -1;
        std::string name;
        // The condition is itself a look-around, so Group reads it from its own parenthesis.
        // Anything else up to the next ')' is a group's number or name.
        if (Peek(1) == '?' && (Peek(2) == '=' || Peek(2) == '!' ||
                               (Peek(2) == '<' && (Peek(3) == '=' || Peek(3) == '!')))) {
            const Atom look = Group();
            condition = look.node;
        } else {
            ++i;
            const size_t close = p.find(')', i);
            std::string text(
                p.substr(i, close == std::string_view::npos ? p.size() - i : close - i));
            i = close == std::string_view::npos ? p.size() : close + 1;
            // The name may be written bare, as "<n>" or as "'n'".
            if (text.size() >= 2 && ((text.front() == '<' && text.back() == '>') ||
                                     (text.front() == '\'' && text.back() == '\''))) {
                text = text.substr(1, text.size() - 2);
            }
            if (!text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
                    return std::isdigit(static_cast<unsigned char>(ch));
                })) {
                // More than six digits give -1 instead of a number std::stoi might throw on. Such
                // a group has captured nothing, so the "no" branch is taken; an unknown name ends
                // the same way.
                group = text.size() > 6 ? -1 : std::stoi(text);
            } else {
                name = text;
            }
        }
        // "yes|no": the first branch, then the rest.
        const int savedFlags = flags;
        // Branch stops at the first '|', and the rest goes whole to "no": "(?(1)a|b|c)" means "a",
        // or else "b|c". Without a '|' the other side is empty and succeeds.
        const RegexNode* yes = Branch();
        const RegexNode* no = Stock(0);
        if (Peek() == '|') {
            ++i;
            no = Alternation();
        }
        if (Peek() == ')') ++i;
        flags = savedFlags;
        auto* node = Make<ConditionalNode>(yes, no);
        node->condition = condition;
        node->group = group;
        node->name = std::move(name);
        if (condition == nullptr) conditions.push_back(node);
        return Node(node);
    }

    Atom ParseAtom() {
        if (quote != None) {
            // Within a quote "\E" is the one sequence with a meaning; parentheses and bars are
            // literal.
            if (p[i] == '\\' && Peek(1) == 'E') {
                quote = None;
                i += 2;
                return Nothing();
            }
            return QuotedChar();
        }
        const char c = p[i];
        switch (c) {
            case '(':
                if (depth >= kMaxNesting) {
                    re.m_tooDeep = true;
                    // Jumping to the end makes the pending loops of the enclosing groups stop too.
                    // The tree is then incomplete, and Regexp::Match refuses to run it because
                    // m_tooDeep is set.
                    i = p.size();
                    return Nothing();
                }
                {
                    ++depth;
                    const Atom a = Group();
                    --depth;
                    return a;
                }
            case '[':
                if (const RegexNode* n = Bracket()) return Node(n);
                // The bracket never closes, so '[' is an ordinary character and reading goes on
                // right after it.
                ++i;
                return Char('[');
            case '.':
                ++i;
                return Node(Dot());
            case '^':
                ++i;
                return Node(Make<AnchorNode>(Anchor::LineStart, (flags & REGEX_MULTILINE) != 0));
            case '$':
                ++i;
                return Node(Make<AnchorNode>(Anchor::LineEnd, (flags & REGEX_MULTILINE) != 0));
            case '\\':
                return Escape();
        }
        ++i;
        return Char(c);
    }

    // A '{' counts as a quantifier when a '}' stands anywhere after it; otherwise it is a plain
    // character. Quantify relies on that '}' being there.
    bool QuantifierAhead() {
        if (quote != None || AtEnd()) return false;
        const char c = p[i];
        if (c == '*' || c == '+' || c == '?') return true;
        return c == '{' && p.find('}', i) != std::string_view::npos;
    }

    int ReadNumber() {
        while (Peek() == ' ') ++i;
        int n = -1;
        // At most three digits, so a count cannot exceed 999; -1 means there was no number. Spaces
        // on either side are skipped.
        for (int k = 0; k < 3 && std::isdigit(static_cast<unsigned char>(Peek())); ++k) {
            n = (n < 0 ? 0 : n * 10) + (p[i++] - '0');
        }
        while (Peek() == ' ') ++i;
        return n;
    }

    // At a quantifier (QuantifierAhead was true).
    const RegexNode* Quantify(const RegexNode* atom) {
        // These values are those of "*"; a maximum of -1 means no bound.
        int min = 0, max = -1;
        const char c = p[i++];
        if (c == '+') {
            min = 1;
        } else if (c == '?') {
            max = 1;
        } else if (c == '{') {
            const size_t close = p.find('}', i);
            min = ReadNumber();
            if (min >= 0) {
                // "{3}" is exactly three. After a comma without a number ReadNumber gives -1, so
                // "{3,}" has no upper bound.
                max = min;
                if (Peek() == ',') {
                    ++i;
                    max = ReadNumber();
                }
            }
            // Goes on after the brace whatever was left unread between the numbers and it.
            i = close + 1;
            if (min < 0) {
                SkipModifier();
                // Braces that do not begin with a number replace the atom by the empty node.
                return Stock(0);
            }
            // A maximum below the minimum is raised to it: "{5,2}" acts as "{5}".
            if (max >= 0 && max < min) max = min;
        }
        const char modifier = Peek();
        if (modifier == '?' || modifier == '+') ++i;
        // "{0}" matches nothing and drops the atom; groups inside it were read already and keep
        // their numbers.
        if (max == 0) return Stock(0);
        if (modifier == '?') return Make<RepeatNode>(atom, min, max, RepeatKind::Lazy);
        const RegexNode* greedy = Make<RepeatNode>(atom, min, max, RepeatKind::Greedy);
        // A possessive repeat is the greedy one with its choice points dropped: "a*+a" cannot
        // match "aa", for the repeat gives nothing back.
        if (modifier == '+') return Make<IndependentNode>(greedy);
        return greedy;
    }
    void SkipModifier() {
        if (Peek() == '?' || Peek() == '+') ++i;
    }

    const RegexNode* Literal(const std::string& run) {
        return Make<LiteralNode>(run, IgnoreCase(), rtl);
    }

    // Reads one alternative up to a '|', a ')' or the end. Plain characters gather in run and
    // become one literal when a node or the end follows.
    const RegexNode* Branch() {
        std::vector<const RegexNode*> pieces;
        std::string run;
        auto flush = [&] {
            if (!run.empty()) pieces.push_back(Literal(run));
            run.clear();
        };
        // Whether the last thing read is pieces.back(), so that a quantifier can apply to it.
        bool lastIsNode = false;
        for (;;) {
            SkipExtended();
            if (AtEnd()) break;
            if (quote == None && (p[i] == '|' || p[i] == ')')) break;
            if (QuantifierAhead()) {
                if (!run.empty()) {
                    // A quantifier after a run of characters takes its last one only.
                    const char last = run.back();
                    run.pop_back();
                    flush();
                    // "ab*" becomes the literal "a" and a repeat of "b".
                    pieces.push_back(Quantify(Literal(std::string(1, last))));
                    lastIsNode = true;
                } else if (lastIsNode) {
                    // A quantifier may follow another: "a{2}{3}" repeats the first repeat and
                    // takes six.
                    pieces.back() = Quantify(pieces.back());
                } else {
                    run += p[i++];  // nothing to repeat: a plain character
                }
                continue;
            }
            const Atom atom = ParseAtom();
            // Leaves run and lastIsNode alone, so a comment does not part an atom from its
            // quantifier: "a(?#x)*" still repeats "a".
            if (atom.none) continue;
            if (atom.isChar) {
                run += atom.c;
                lastIsNode = false;
            } else {
                flush();
                pieces.push_back(atom.node);
                lastIsNode = true;
            }
        }
        flush();
        if (pieces.empty()) return Stock(0);
        if (pieces.size() == 1) return pieces[0];
        // Right to left, the last piece written has to match first. Literals are not reversed,
        // since they compare their whole text in reading order.
        if (rtl) std::reverse(pieces.begin(), pieces.end());
        return Make<SequenceNode>(std::move(pieces));
    }

    const RegexNode* Alternation() {
        // Each round reads one more branch, so "a|" has an empty second one and can match without
        // consuming.
        std::vector<const RegexNode*> branches{Branch()};
        while (Peek() == '|' && quote == None) {
            ++i;
            branches.push_back(Branch());
        }
        if (branches.size() == 1) return branches[0];
        return Make<AlternationNode>(std::move(branches));
    }

    const RegexNode* Top() {
        const RegexNode* root = Alternation();
        // A ')' that closes nothing is a plain character; read on after it.
        while (!AtEnd()) {
            // All that was read so far becomes the first part: "a|b)c" means "a" or "b", then ")",
            // then "c".
            std::vector<const RegexNode*> parts{root};
            const std::string paren(1, p[i++]);
            parts.push_back(Literal(paren));
            parts.push_back(Alternation());
            if (rtl) std::reverse(parts.begin(), parts.end());
            root = Make<SequenceNode>(std::move(parts));
        }
        return root;
    }

    void Resolve(const RegexNode* root) {
        // Named groups come after the numbered ones; a name keeps one number.
        std::map<std::string, int> names;
        int next = numbered;
        for (GroupNode* g : groups) {
            if (g->name.empty()) continue;
            // Names are numbered from one past the last plain group, and a repeated name finds its
            // old entry: in "(a)(?<n>b)(c)" the groups are 1, 3 and 2.
            auto [it, added] = names.emplace(g->name, next + 1);
            if (added) ++next;
            g->group = it->second;
        }
        re.m_maxGroup = next;
        auto number = [&](int given, const std::string& name) {
            if (name.empty()) return given;
            // A reference whose name is all digits is a number, as in "\k<1>" or "(?R<2>)".
            // Unknown names give -1, which matches no group.
            if (std::all_of(name.begin(), name.end(),
                            [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
                return name.size() > 6 ? -1 : std::stoi(name);
            }
            const auto it = names.find(name);
            return it == names.end() ? -1 : it->second;
        };
        for (BackrefNode* b : backrefs) b->group = number(b->group, b->name);
        for (ConditionalNode* c : conditions) c->group = number(c->group, c->name);
        for (RecursionNode* r : recursions) {
            const int g = number(r->group, r->name);
            // Stays null when no group has the number, and the node then fails. When several
            // groups share a name, the first one opened is the target.
            r->target = nullptr;
            if (g == 0) r->target = root;
            for (GroupNode* node : groups) {
                if (g > 0 && node->group == g) {
                    r->target = node;
                    break;
                }
            }
        }
    }
};

Regexp::~Regexp() = default;

// May be called again: the former nodes go first, along with the pointers to them. There is no
// syntax error to report, because text that does not fit a construct is read in some other way;
// too deep nesting is noted in m_tooDeep and shows up when matching.
void Regexp::Compile(std::string_view pattern, int flags) {
    m_nodes.clear();
    m_stock.clear();
    m_root = nullptr;
    m_flags = flags;
    m_maxGroup = 0;
    m_tooDeep = false;
    Builder b(*this, pattern, flags);
    m_root = b.Top();
    b.Resolve(m_root);
}

// Finds the first match at or after start, or going down from it when right to left. A negative
// length means a zero-terminated text. A negative start means the natural beginning, or continuing
// after the last match when the same context is passed again.
RegexMatchResult Regexp::Match(const char* text, int length, int start,
                               RegexContext* context) const {
    if (m_root == nullptr || text == nullptr) return {};
    if (length < 0) length = static_cast<int>(std::strlen(text));
    // The flag tells a search that could not be carried out from one that found nothing.
    if (m_tooDeep) return RegexMatchResult({}, true);
    RegexContext local;
    RegexContext& ctx = context != nullptr ? *context : local;
    const bool rtl = (m_flags & REGEX_RIGHTTOLEFT) != 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int searchStart = start;
    if (start < 0) {
        start = searchStart = rtl ? length : 0;
        // "The same text" is judged by its address, not its content; a context used with another
        // buffer starts from the beginning.
        if (context != nullptr && ctx.continuing && ctx.lastText == bytes) {
            // The same text again: go on after the previous match.
            start = ctx.nextStart;
            // After an empty match this is one character behind the new start, so "\G" does not
            // hold there.
            searchStart = ctx.prevEnd;
        }
    }
    if (start > length || start < 0) {
        // Reached, among others, after an empty match at the far end, whose next start lies
        // outside the text. Clearing the flag lets the next call begin anew.
        ctx.continuing = false;
        return {};
    }

    ctx.text = bytes;
    ctx.length = length;
    ctx.searchStart = searchStart;
    // Reset once per call and not per start, so the step count runs on over all starts.
    ctx.steps = 0;
    ctx.stepLimit = m_stepLimit;
    ctx.stackLimit = m_stackLimit;
    ctx.aborted = false;
    ctx.depth = 0;
    ctx.lastText = bytes;
    // Both ends are included, so an expression that can match nothing may still match at the end
    // of the text.
    for (int s = start; rtl ? s >= 0 : s <= length; s += rtl ? -1 : 1) {
        ctx.stack.clear();
        ctx.captures.clear();
        // One slot for each group and one for the whole match, with -1 for "nothing captured". It
        // is set afresh for each start, so a failed attempt leaves no trace.
        ctx.latest.assign(m_maxGroup + 1, -1);
        ctx.pos = s;
        ctx.attemptStart = s;
        if (m_root->Match(ctx)) {
            ctx.AddCapture(0, s, ctx.pos);
            // Layout: 1, the highest group number, then start and end of group 0, group 1 and so
            // on, with -1 for a group without a capture. "(a)|(b)" on "b" gives 1, 2, 0, 1, -1,
            // -1, 0, 1.
            std::vector<int> data{1, m_maxGroup};
            for (int g = 0; g <= m_maxGroup; ++g) {
                const RegexContext::Capture* c = ctx.Captured(g);
                data.push_back(c != nullptr ? c->start : -1);
                data.push_back(c != nullptr ? c->end : -1);
            }
            // A match that took nothing moves the next search one character on.
            ctx.nextStart = ctx.pos != s ? ctx.pos : s + (rtl ? -1 : 1);
            ctx.prevEnd = ctx.pos;
            ctx.continuing = true;
            return RegexMatchResult(std::move(data));
        }
        // Once a limit is hit, other starts are not tried; the result says that the search was cut
        // off, not that there is no match.
        if (ctx.aborted) break;
    }
    ctx.continuing = false;
    return RegexMatchResult({}, ctx.aborted);
}
