// Input to the room windows as a player gives it, through the window system: a button clicked
// where the window's button group lays it, and the middle of a laid-out rectangle (a box, a
// chair) to click or rest on.
#pragma once

#include <QPoint>

#include "skin/IBtnGroup.h"
#include "testing/WindowSystem.h"
#include "util/Rect.h"

namespace RoomTest {

inline QPoint Centre(const Rect& r) {
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Any window with a Buttons() group: the click lands at the centre of the button's rectangle.
template <class Window>
void ClickButton(Window* window, int id) {
    Testing::Click(window, window->Buttons()->GetButtonRect(id).ToQRect().center());
}

}  // namespace RoomTest
