// The drawn items of the tip windows (and of the wait window's text): value records that the
// windows copy. Fonts and images are not owned; they come from the font and picture caches.
#pragma once

#include <QImage>
#include <string>

#include "util/Color.h"
#include "util/Image.h"
#include "util/Rect.h"

class QFont;

// One text, drawn with DrawText-style flags into its rectangle.
struct TipTextItem {
    std::string text;
    const QFont* font = nullptr;  // null: the painter's current font
    COLORREF colour = 0xFF0000;   // blue
    unsigned format = DT_WORDBREAK;
    Rect rect;         // client coordinates of the tip
    std::string link;  // what a click acts on; empty: not clickable
};

// One picture, stretched into its rectangle less one pixel on every side.
struct TipImageItem {
    const QImage* image = nullptr;
    Rect rect;
    std::string link;
};
