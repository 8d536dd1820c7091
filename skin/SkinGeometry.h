// Hit testing of the toolkit's rectangles, as the mouse handlers of every group do it.
#pragma once

#include "util/Rect.h"

// Whether (x, y) lies in r: left and top edges inside, right and bottom outside.
constexpr bool PtInRect(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
