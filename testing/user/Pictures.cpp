/*
 * Turns skin files into images and searches screen grabs for them pixel by pixel. A caller cuts
 * one frame with SkinFrame, may trim it with Inner, and hands it to FindPicture, which allows a
 * small colour tolerance; FindBoxes instead looks for connected areas of one exact colour. The
 * searches clip the area to the screen image and return rectangles in that image's coordinates. No
 * state is kept between calls, so a caller that waits for something has to grab and search again.
 */
#include "testing/user/Pictures.h"

#include <algorithm>
#include <cstdlib>

namespace UserTest {

namespace {

// Each channel is judged by itself: with tolerance 6, a red of 100 matches 106 but not 107,
// however close green and blue are.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// An opaque pixel of the wanted picture, its position counted from the picture's top left corner.
struct Sample {
    int x;
    int y;
    QRgb colour;
};

}  // namespace

QImage SkinFrame(const std::string& file, int count, int index) {
    QImage strip(QString::fromStdString(file));
    if (strip.isNull() || count < 1 || index < 0 || index >= count) return {};
    // Integer division: a strip 90 wide with 4 frames gives frames of 22, and the last 2 columns
    // belong to none.
    const int width = strip.width() / count;
    return strip.copy(width * index, 0, width, strip.height())
        .convertToFormat(QImage::Format_ARGB32);
}

QImage Inner(const QImage& picture, int inset) {
    // An inset that would leave nothing gives a null image: 24 pixels wide with inset 12 is
    // already too small. FindPicture finds no place for such an image.
    if (picture.width() <= 2 * inset || picture.height() <= 2 * inset) return {};
    return picture.copy(inset, inset, picture.width() - 2 * inset, picture.height() - 2 * inset);
}

std::vector<QRect> FindPicture(const QImage& screen, const QImage& picture, const QRect& area,
                               int tolerance, size_t limit) {
    std::vector<QRect> found;
    const QImage shown = screen.convertToFormat(QImage::Format_RGB32);
    const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<Sample> opaque;
    for (int y = 0; y < wanted.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(wanted.constScanLine(y));
        for (int x = 0; x < wanted.width(); ++x) {
            if (qAlpha(line[x]) == 255) opaque.push_back({x, y, line[x]});
        }
    }
    // Without this, a picture with no opaque pixel would match everywhere, since all_of holds for
    // an empty list.
    if (opaque.empty()) return found;
    // A few pixels spread over the picture reject nearly every place before the whole compare.
    std::vector<Sample> probes;
    // 1200 opaque pixels give step 100 and 12 probes; fewer than 24 give step 1, so each of them
    // is a probe.
    const size_t step = std::max<size_t>(1, opaque.size() / 12);
    for (size_t i = 0; i < opaque.size(); i += step) probes.push_back(opaque[i]);
    const QRect bounds = area.intersected(shown.rect());
    // QRect's bottom() and right() are the last row and column inside, hence the + 1: a picture
    // that ends exactly at the edge still fits. These limits also keep the pixel reads below
    // inside the image.
    for (int top = bounds.top(); top + wanted.height() <= bounds.bottom() + 1; ++top) {
        for (int left = bounds.left(); left + wanted.width() <= bounds.right() + 1; ++left) {
            const QRect place(left, top, wanted.width(), wanted.height());
            auto pixel = [&](const Sample& s) {
                return reinterpret_cast<const QRgb*>(shown.constScanLine(top + s.y))[left + s.x];
            };
            auto matches = [&](const std::vector<Sample>& samples) {
                return std::all_of(samples.begin(), samples.end(), [&](const Sample& s) {
                    return Near(pixel(s), s.colour, tolerance);
                });
            };
            if (!matches(probes) || !matches(opaque)) continue;
            // The tolerance can let a flat picture match again a pixel further on; the place met
            // first in reading order stands for them all.
            if (std::any_of(found.begin(), found.end(),
                            [&](const QRect& r) { return r.intersects(place); })) {
                continue;
            }
            found.push_back(place);
            if (found.size() >= limit) return found;
        }
    }
    return found;
}

std::vector<QRect> FindBoxes(const QImage& screen, const QColor& colour, const QRect& area,
                             const QSize& least, const QSize& most) {
    std::vector<QRect> boxes;
    const QImage shown = screen.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = area.intersected(shown.rect());
    // The top byte is forced to opaque here and in at(), so that the comparison rests on red,
    // green and blue alone.
    const QRgb wanted = colour.rgb() | 0xFF000000u;
    auto at = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(shown.constScanLine(y))[x] | 0xFF000000u;
    };
    // One flag for each pixel of bounds, row by row, so index() subtracts the corner of bounds.
    std::vector<char> seen(static_cast<size_t>(bounds.width() * bounds.height()), 0);
    auto index = [&](int x, int y) {
        return static_cast<size_t>((y - bounds.top()) * bounds.width() + (x - bounds.left()));
    };
    std::vector<QPoint> stack;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (seen[index(x, y)] || at(x, y) != wanted) continue;
            QRect box(x, y, 1, 1);
            stack.push_back({x, y});
            seen[index(x, y)] = 1;
            // Flood fill over the four direct neighbours: areas that touch just at a corner stay
            // separate boxes. Text drawn inside a box leaves holes, but the bounding rectangle
            // keeps its full size.
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + d;
                    if (!bounds.contains(n) || seen[index(n.x(), n.y())] ||
                        at(n.x(), n.y()) != wanted) {
                        continue;
                    }
                    // Marked when pushed, not when popped, so that a pixel reached from two
                    // neighbours goes on the stack once.
                    seen[index(n.x(), n.y())] = 1;
                    stack.push_back(n);
                }
            }
            if (box.width() >= least.width() && box.height() >= least.height() &&
                box.width() <= most.width() && box.height() <= most.height()) {
                boxes.push_back(box);
            }
        }
    }
    // Stable, so boxes with the same top stay in the order the scan met them, left to right by
    // their top row.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    return boxes;
}

int ChangedPixels(const QImage& a, const QImage& b, const QRect& area) {
    // Images of different size cannot be compared pixel by pixel, so the whole area counts as
    // changed, here without clipping it to the screen.
    if (a.size() != b.size()) return area.width() * area.height();
    const QImage one = a.convertToFormat(QImage::Format_RGB32);
    const QImage two = b.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = area.intersected(one.rect());
    int changed = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const auto* l1 = reinterpret_cast<const QRgb*>(one.constScanLine(y));
        const auto* l2 = reinterpret_cast<const QRgb*>(two.constScanLine(y));
        for (int x = bounds.left(); x <= bounds.right(); ++x) changed += (l1[x] != l2[x]);
    }
    return changed;
}

}  // namespace UserTest
