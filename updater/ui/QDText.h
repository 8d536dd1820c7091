// Text and fonts of the updater's widgets: DrawText-style flags (util/Image.h's DT_ values) with
// the end ellipsis done here, and the fonts made from a face, a height and a weight.
// User-interface thread only.
#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "util/Color.h"
#include "util/Image.h"
#include "util/Rect.h"

class QPainter;

// The font of a face name (at most 31 bytes of GBK are kept, as a face name holds), a height in
// pixels and a weight (400 normal, 700 bold); "宋体" falls back to the installed CJK face.
QFont MakeQDFont(const std::string& face, int height, int weight);

// Draws the text in the rectangle with a transparent background; with DT_SINGLELINE and
// DT_END_ELLIPSIS a text too wide for the rectangle ends in "…". The painter's state is kept.
void DrawTextDt(QPainter& painter, const QFont& font, const Rect& rect, unsigned dtFlags,
                const QString& text, COLORREF colour);
