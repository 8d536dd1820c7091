// CUserNameList: the lines of the remembered-account drop list and their rules, without a
// window: where each line and its delete button lie, the window's height, and what the mouse
// does to the lines' states. The drop list window (CUserNameDlg) draws and reports them.
//
// Geometry, in the window's client coordinates (left, top, right, bottom; W x H one frame of the
// delete image): the window is 180 wide and 20 x max(lines, 1) + 5 high; line i is
// (2, 20i + 2, 177, 20i + 22); a line added gets its delete button at (172 - W, T, 172, T + H)
// with T = its top + (20 - H) / 2, and after a removal every line left gets it at
// (167 - W, T, 167, T + H). Without a delete image a line has no button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/Rect.h"

struct UserNameEntry {
    std::string account;
    Rect lineRect;
    Rect deleteRect;  // empty: no button
    int hoverState = 0;
};

class CUserNameList {
  public:
    // What a line's state says.
    enum HoverState : int {
        kPlain = 0,
        kOverLine = 1,
        kOverDelete = 2,
        kDeletePressed = 3,
    };
    static constexpr int kWidth = 180;
    static constexpr int kLineHeight = 20;

    // One frame of the delete image; 0 x 0 without one. Lines already placed keep their buttons.
    void SetDeleteSize(int width, int height);
    // Appends a line for account (a name already listed is accepted).
    void AddName(const std::string& account);
    // Removes the first line whose account equals account and lays the others out again. False
    // when no line has that name.
    bool RemoveName(std::string_view account);

    const std::vector<UserNameEntry>& Lines() const { return m_lines; }
    bool IsEmpty() const { return m_lines.empty(); }
    // The window's height for the lines.
    int Height() const;
    // Where a line's name is drawn.
    static Rect TextRect(const UserNameEntry& line);

    // A move (pressed false) or a press (true) at (x, y): the line under the point becomes over
    // its delete button (pressed there) or over the line, the others plain. Returns the lines
    // whose state changed, to be repainted.
    std::vector<int> Track(int x, int y, bool pressed);

    // A release at (x, y): the line under it, -1 for none, and whether the point is on its
    // delete button. The states follow as for a move; changed lines are added to changed.
    struct Release {
        int line = -1;
        bool onDelete = false;
    };
    Release OnRelease(int x, int y, std::vector<int>& changed);

  private:
    Rect DeleteRect(int lineTop, int right) const;
    void SetState(int index, int state, std::vector<int>& changed);

    int m_deleteWidth = 0;
    int m_deleteHeight = 0;
    std::vector<UserNameEntry> m_lines;
};
