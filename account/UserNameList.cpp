/*
 * Keeps the remembered accounts as placed lines and works out what a mouse point does to them.
 * Rectangles are computed when a line is added or the list is laid out again after a removal, and
 * Track and OnRelease test points against those stored values. Both record state changes through
 * SetState, so the caller learns exactly which lines to repaint.
 */
#include "account/UserNameList.h"

#include <algorithm>

#include "skin/SkinGeometry.h"

namespace {

constexpr int kMargin = 2;
constexpr int kLineRight = 177;
constexpr int kAddedDeleteRight = 172;
constexpr int kRelaidDeleteRight = 167;
constexpr int kBottomMargin = 5;
constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;
constexpr int kTextRightMargin = 50;

Rect LineRect(int index) {
    const int top = kMargin + CUserNameList::kLineHeight * index;
    return Rect{kMargin, top, kLineRight, top + CUserNameList::kLineHeight};
}

}  // namespace

void CUserNameList::SetDeleteSize(int width, int height) {
    // Negative sizes become 0, which DeleteRect takes as no button.
    m_deleteWidth = std::max(width, 0);
    m_deleteHeight = std::max(height, 0);
}

Rect CUserNameList::DeleteRect(int lineTop, int right) const {
    if (m_deleteWidth == 0 || m_deleteHeight == 0) return Rect{};
    // The division rounds toward zero, as C++'s does, also for a picture taller than a line.
    const int top = lineTop + (kLineHeight - m_deleteHeight) / 2;
    return Rect{right - m_deleteWidth, top, right, top + m_deleteHeight};
}

void CUserNameList::AddName(const std::string& account) {
    UserNameEntry line;
    line.account = account;
    line.lineRect = LineRect(static_cast<int>(m_lines.size()));
    line.deleteRect = DeleteRect(line.lineRect.top, kAddedDeleteRight);
    m_lines.push_back(std::move(line));
}

bool CUserNameList::RemoveName(std::string_view account) {
    const auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const UserNameEntry& line) {
        return line.account == account;
    });
    if (it == m_lines.end()) return false;
    m_lines.erase(it);
    // All lines are placed anew, not only those after the gap, so every remaining button moves to
    // the same right edge.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        UserNameEntry& line = m_lines[i];
        line.lineRect = LineRect(static_cast<int>(i));
        line.deleteRect = DeleteRect(line.lineRect.top, kRelaidDeleteRight);
    }
    return true;
}

int CUserNameList::Height() const {
    // An empty list still has the height of one line, 25.
    return kLineHeight * std::max(static_cast<int>(m_lines.size()), 1) + kBottomMargin;
}

Rect CUserNameList::TextRect(const UserNameEntry& line) {
    const Rect& r = line.lineRect;
    return Rect{r.left + kTextLeft, r.top + kTextTop, r.right - kTextRightMargin, r.bottom};
}

// index must name an existing line. An unchanged state is not reported, which spares a repaint on
// each small move.
void CUserNameList::SetState(int index, int state, std::vector<int>& changed) {
    UserNameEntry& line = m_lines[static_cast<size_t>(index)];
    if (line.hoverState == state) return;
    line.hoverState = state;
    changed.push_back(index);
}

std::vector<int> CUserNameList::Track(int x, int y, bool pressed) {
    std::vector<int> changed;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const UserNameEntry& line = m_lines[i];
        if (!PtInRect(line.lineRect, x, y)) {
            SetState(static_cast<int>(i), kPlain, changed);
            continue;
        }
        // Tested only inside the line, so a button taller than its line reacts only where the two
        // overlap.
        const bool onDelete = PtInRect(line.deleteRect, x, y);
        const int state = onDelete ? (pressed ? kDeletePressed : kOverDelete) : kOverLine;
        // Lines after the one under the point are plain already.
        if (line.hoverState == state) break;
        SetState(static_cast<int>(i), state, changed);
    }
    return changed;
}

CUserNameList::Release CUserNameList::OnRelease(int x, int y, std::vector<int>& changed) {
    Release release;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const UserNameEntry& line = m_lines[i];
        // Only the first line hit counts. The loop still runs to the end, so that every other line
        // is set plain.
        if (release.line < 0 && PtInRect(line.lineRect, x, y)) {
            release.line = static_cast<int>(i);
            release.onDelete = PtInRect(line.deleteRect, x, y);
            SetState(release.line, release.onDelete ? kOverDelete : kOverLine, changed);
        } else {
            SetState(static_cast<int>(i), kPlain, changed);
        }
    }
    return release;
}
