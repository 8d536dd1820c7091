// Pixel counts over a part of a window's picture, for texts that are drawn antialiased, and
// the picture a failed test leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "skin/tests/SkinFiles.h"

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

// Pixels within area that stand out from the ground of their row (the colour at x = groundX of
// the same row) by more than tolerance, summed over the three channels: the ink of a caption or
// a label on a plain or vertically shaded ground.
inline int CountInk(const QImage& image, const QRect& area, int groundX, int tolerance = 60) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QColor ground = image.pixelColor(groundX, y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                         std::abs(c.blue() - ground.blue()) >
                     tolerance;
        }
    }
    return count;
}

// Called from TearDown: when the test failed, saves the window's picture as
// failed_<test name>.png in the build folder.
inline void SaveIfFailed(QWidget* window) {
    if (window == nullptr || !::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    window->grab().save(QString::fromStdString(BinaryDir() + "failed_" + info->name() + ".png"));
}

}  // namespace SkinTest
