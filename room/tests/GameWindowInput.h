// A person's pointer on the skinned buttons of the game window and its satellites: each button
// is pointed at the centre of its rectangle in the window's button group, through the window
// system (testing/WindowSystem.h).
#pragma once

#include <QPoint>

#include "testing/WindowSystem.h"

namespace RoomTest {

// The centre of button id of a window that has Buttons().
template <class Window>
QPoint ButtonCentre(const Window& window, int id) {
    return window.Buttons()->GetButtonRect(id).ToQRect().center();
}

// A click on button id of a shown window.
template <class Window>
void ClickButton(Window* window, int id) {
    Testing::Click(window, ButtonCentre(*window, id));
}

}  // namespace RoomTest
