#include "skin/SkinWindow.h"

#include <cmath>

QRegion RoundCornerRegion(int w, int h, int ellipse) {
    if (w <= 0 || h <= 0) return QRegion();
    const double r = ellipse / 2.0;
    QRegion region;
    const int band = std::min((ellipse + 1) / 2, (h + 1) / 2);
    // Rows within a corner band are inset by the ellipse; the rows between are full.
    auto inset = [&](int row) {
        const double dy = r - (row + 0.5);
        if (dy <= 0) return 0;
        const double dx = r - std::sqrt(std::max(0.0, r * r - dy * dy));
        return static_cast<int>(std::floor(dx + 0.5));
    };
    for (int row = 0; row < band; ++row) {
        const int in = std::min(inset(row), w / 2);
        region += QRect(in, row, w - 2 * in, 1);
        region += QRect(in, h - 1 - row, w - 2 * in, 1);
    }
    if (h > 2 * band) region += QRect(0, band, w, h - 2 * band);
    return region;
}
