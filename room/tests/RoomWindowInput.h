// Input to the room windows as a player gives it, through the window system: a button clicked
// where the window's button group lays it, and the middle of a laid-out rectangle (a box, a
// chair) to click or rest on.
#pragma once

#include <QPoint>

#include "skin/tests/ButtonInput.h"
#include "testing/WindowSystem.h"
#include "util/Rect.h"

namespace RoomTest {

inline QPoint Centre(const Rect& r) {
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The centre of button id of a window that has Buttons().
template <class Window>
QPoint ButtonCentre(const Window& window, int id) {
    return SkinTest::ButtonCentre(window.Buttons(), id);
}

// A click on button id of a shown window with a Buttons() group.
template <class Window>
void ClickButton(Window* window, int id) {
    Testing::Click(window, ButtonCentre(*window, id));
}

}  // namespace RoomTest
