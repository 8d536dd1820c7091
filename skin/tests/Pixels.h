// Pixel counts over a part of a window's picture, for texts that are drawn antialiased.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace SkinTest {

// Pixels within area whose every channel lies within tolerance of colour.
inline int CountNear(const QImage& image, const QRect& area, const QColor& colour,
                     int tolerance = 40) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) <= tolerance &&
                     std::abs(c.green() - colour.green()) <= tolerance &&
                     std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return count;
}

// Pixels within area that are not exactly colour.
inline int CountOther(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) != colour;
    }
    return count;
}

}  // namespace SkinTest
