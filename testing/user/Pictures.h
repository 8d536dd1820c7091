// Where things are on a screen image, found the way a person finds them: by the pictures the
// skin draws (a button's frame, a chair, a lock) and by the plain boxes of a colour the skin's
// config.ini names (an edit's background), never by a window's coordinates taken from the code.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace UserTest {

// A skin picture from its file: its frame of index of count frames side by side (a button's
// normal frame is 0 of 4, its hover frame 1). Null when the file cannot be read.
QImage SkinFrame(const std::string& file, int count = 1, int index = 0);

// The middle of a picture, inset pixels in from each edge: what still shows of a box whose edges
// its neighbours or marks may cover.
QImage Inner(const QImage& picture, int inset);

// The places in area of screen where picture is drawn: each fully opaque pixel of the picture
// is within tolerance of the screen's in every channel (its translucent edges blend with what
// lies below, so they are not compared). Places that overlap an earlier one are left out; at
// most limit, in reading order.
std::vector<QRect> FindPicture(const QImage& screen, const QImage& picture, const QRect& area,
                               int tolerance = 6, size_t limit = 64);

// The bounding rectangles of the areas in area of screen filled with exactly colour whose size
// lies between least and most, top first.
std::vector<QRect> FindBoxes(const QImage& screen, const QColor& colour, const QRect& area,
                             const QSize& least, const QSize& most);

// How many pixels of area differ between two screen images.
int ChangedPixels(const QImage& a, const QImage& b, const QRect& area);

}  // namespace UserTest
