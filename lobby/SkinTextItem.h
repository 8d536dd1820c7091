// SkinTextItem: one text the main window draws on its background (title, level, nickname,
// gold, ingots, bank gold, online time, online count), with its font, colour and place; the
// level item also carries a link. The font belongs to the font cache.
#pragma once

#include <QFont>
#include <string>

#include "util/Color.h"
#include "util/Rect.h"

struct SkinTextItem {
    std::string text;
    const QFont* font = nullptr;
    unsigned format = 0;  // DT_ flags
    COLORREF colour = 0;
    Rect rect;
    std::string link;
};
