// A person's click on a skinned window's button: the pointer onto the middle of the button's
// rectangle in the window's button group, then a click there, through the window system.
#pragma once

#include <QPoint>
#include <QWidget>

#include "skin/IBtnGroup.h"
#include "testing/WindowSystem.h"

namespace SkinTest {

inline QPoint ButtonCentre(IBtnGroup* buttons, int id) {
    return buttons->GetButtonRect(id).ToQRect().center();
}

inline void ClickButton(QWidget* window, IBtnGroup* buttons, int id) {
    const QPoint at = ButtonCentre(buttons, id);
    Testing::MoveTo(window, at);
    Testing::Click(window, at);
}

}  // namespace SkinTest
