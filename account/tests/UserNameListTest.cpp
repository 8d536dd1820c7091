/*
 * Checks the account list's layout and mouse tracking as plain numbers, with no window. Each test
 * sets the delete button's size before it adds names, since the expected rectangles are those of
 * lines added with that size. Lines start at (2, 2) and are 20 pixels high; the total height is 5
 * plus 20 for each line, but never less than for one line. Mouse positions are then tested against
 * these rectangles, whose right and bottom edges lie outside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/UserNameList.h"

namespace {

using State = CUserNameList::HoverState;

// Gives the hover states as int, so the tables can write them as 0 for none, 1 over the line, 2
// over its delete button and 3 pressed on that button.
std::vector<int> States(const CUserNameList& list) {
    std::vector<int> states;
    for (const UserNameEntry& line : list.Lines()) states.push_back(line.hoverState);
    return states;
}

TEST(UserNameListTest, PlacesLinesAndDeleteButtons) {
    struct Case {
        const char* what;
        int w, h;  // one frame of the delete image
        int lines;
        Rect lastLine, lastDelete;
        int height;
    };
    // The button's left edge is 172 less its width, and its top is the line's top plus (20 -
    // height) / 2. For 16 by 9 on the second line that is x 156 and y 22 + 5 = 27, since 11 / 2
    // gives 5.
    const Case cases[] = {
        {"no line", 12, 12, 0, {}, {}, 25},
        {"one line", 12, 12, 1, {2, 2, 177, 22}, {160, 6, 172, 18}, 25},
        {"three lines", 12, 12, 3, {2, 42, 177, 62}, {160, 46, 172, 58}, 65},
        {"odd height rounds toward zero", 16, 9, 2, {2, 22, 177, 42}, {156, 27, 172, 36}, 45},
        // (20 - 25) / 2 is -2, not -3.
        {"taller than a line", 16, 25, 1, {2, 2, 177, 22}, {156, 0, 172, 25}, 25},
        {"no delete image", 0, 0, 2, {2, 22, 177, 42}, {}, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserNameList list;
        list.SetDeleteSize(c.w, c.h);
        for (int i = 0; i < c.lines; ++i) list.AddName("user" + std::to_string(i));
        EXPECT_EQ(list.Height(), c.height);
        // An empty list has no last line, and back() on an empty vector is undefined.
        if (c.lines == 0) continue;
        const UserNameEntry& last = list.Lines().back();
        EXPECT_EQ(last.lineRect, c.lastLine);
        EXPECT_EQ(last.deleteRect, c.lastDelete);
        EXPECT_EQ(CUserNameList::TextRect(last),
                  (Rect{7, c.lastLine.top + 2, 127, c.lastLine.bottom}));
    }
}

TEST(UserNameListTest, RemovingLaysTheRestOutWithButtonsFivePixelsFurtherLeft) {
    CUserNameList list;
    list.SetDeleteSize(12, 12);
    for (const char* name : {"abc", "abd", "xyz"}) list.AddName(name);
    // "xyz" moves up from y 42 to 22, and both remaining buttons shift from 160..172 to 155..167.
    ASSERT_TRUE(list.RemoveName("abd"));
    ASSERT_EQ(list.Lines().size(), 2u);
    EXPECT_EQ(list.Lines()[0].account, "abc");
    EXPECT_EQ(list.Lines()[1].account, "xyz");
    EXPECT_EQ(list.Lines()[0].deleteRect, (Rect{155, 6, 167, 18}));
    EXPECT_EQ(list.Lines()[1].lineRect, (Rect{2, 22, 177, 42}));
    EXPECT_EQ(list.Lines()[1].deleteRect, (Rect{155, 26, 167, 38}));
    EXPECT_EQ(list.Height(), 45);
    // A line added afterwards still gets the right edge of an added line.
    list.AddName("new");
    EXPECT_EQ(list.Lines()[2].deleteRect, (Rect{160, 46, 172, 58}));
    EXPECT_EQ(list.Lines()[0].deleteRect.right, 167);
    // Only the first of two equal names goes; a name not listed changes nothing.
    list.AddName("abc");
    // Equal names may be listed twice. The list is now "abc", "xyz", "new", "abc", and the front
    // one goes, which leaves "xyz" first and "abc" last.
    ASSERT_TRUE(list.RemoveName("abc"));
    EXPECT_EQ(list.Lines().front().account, "xyz");
    EXPECT_EQ(list.Lines().back().account, "abc");
    // "ab" is the start of a listed name but not equal to it, so it does not match.
    EXPECT_FALSE(list.RemoveName("ab"));
    EXPECT_EQ(list.Lines().size(), 3u);
    // The last line gone, the list keeps the height of one line.
    for (const char* name : {"xyz", "new", "abc"}) ASSERT_TRUE(list.RemoveName(name));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Height(), 25);
}

TEST(UserNameListTest, TheMouseSetsTheStateOfTheLineUnderIt) {
    CUserNameList list;
    list.SetDeleteSize(12, 12);
    for (const char* name : {"a", "b", "c"}) list.AddName(name);
    struct Step {
        const char* what;
        int x, y;
        bool pressed;
        std::vector<int> states, changed;
    };
    // One list runs through all steps, so changed holds the lines whose state differs from the
    // step before: the one left and the one entered, or none when the mouse moves within the same
    // area.
    const std::vector<Step> steps = {
        {"over line 0", 20, 10, false, {1, 0, 0}, {0}},
        {"still there", 30, 12, false, {1, 0, 0}, {}},
        {"over line 1's delete button", 165, 30, false, {0, 2, 0}, {0, 1}},
        {"pressed there", 165, 30, true, {0, 3, 0}, {1}},
        {"pressed on line 2, off its button", 100, 50, true, {0, 0, 1}, {1, 2}},
        {"on line 2's button's right edge, outside it", 172, 50, false, {0, 0, 1}, {}},
        {"in the bottom margin", 100, 63, false, {0, 0, 0}, {2}},
        {"in the left margin", 1, 10, false, {0, 0, 0}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(list.Track(step.x, step.y, step.pressed), step.changed);
        EXPECT_EQ(States(list), step.states);
    }
}

TEST(UserNameListTest, AReleaseNamesTheLineAndWhetherItWasOnItsButton) {
    struct Case {
        const char* what;
        int deleteW;
        int x, y;
        int line;
        bool onDelete;
        std::vector<int> states;
    };
    const Case cases[] = {
        {"on a line", 12, 50, 30, 1, false, {0, 1}},
        {"on its delete button", 12, 161, 27, 1, true, {0, 2}},
        {"in the bottom margin", 12, 50, 43, -1, false, {0, 0}},
        {"without a delete image", 0, 161, 27, 1, false, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserNameList list;
        list.SetDeleteSize(c.deleteW, 12);
        list.AddName("a");
        list.AddName("b");
        list.Track(20, 10, false);  // line 0 hovered before
        std::vector<int> changed;
        // The release only reports what was hit: both lines are still listed afterwards, also when
        // it was on the delete button.
        const CUserNameList::Release release = list.OnRelease(c.x, c.y, changed);
        EXPECT_EQ(release.line, c.line);
        EXPECT_EQ(release.onDelete, c.onDelete);
        EXPECT_EQ(States(list), c.states);
    }
}

}  // namespace
