// A rectangle as skins and layouts give it: left and top inclusive, right and bottom exclusive,
// so that width = right - left. QRect's right() is one less; convert with ToQRect.
#pragma once

#include <QRect>

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }

    friend bool operator==(const Rect&, const Rect&) = default;
};
