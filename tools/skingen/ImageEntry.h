// One image entry of a skin manifest drawn as its strip of frames from the look sheet.
//
// Keys of an entry (besides "file", "frame", "columns", "rows"):
//   "look"     the look's name; without it the look is inferred (InferLook)
//   "frames"   each frame's state, row by row ("normal", "hover", "pressed", "disabled", "on
//              hover", ...); other words name a variant of an icon strip ("vip1 disabled")
//   "caption"  text drawn on every frame, or a list with one text per frame
//   "caption rect"  [x, y, w, h] of a frame in which the caption (and glyph) is centred; the
//              whole frame by default (a button whose badge covers part of it)
//   "font"     font text of the captions ("宋体,12,0"); the look's by default
//   "glyph"    a drawn sign (close, min, max, left, right, up, down, plus, minus, tick, drop, menu)
//   "shape", "color"  icons: shape and palette colour, each one for all frames or a list per frame
//   "variant"  icons: the first variant number (default: the number the file name ends in)
//   "panels"   rectangles [x, y, w, h], or {"rect": [...], "look": ..., "caption": ..., "glyph":
//              ...}, drawn in their look (default "panel") on every frame
//   "wheel"    a lucky wheel with the prizes of a file of the folder, drawn over the frames
//              (tools/skingen/Wheel.h)
//   "colors"   old manifests: one "r,g,b" face colour per frame
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include "tools/skingen/Looks.h"

namespace SkinGen {

struct RenderOptions {
    bool debugNames = false;  // draw each frame's name and size on it
    QString folder;           // the entry's output folder, where a wheel reads its prizes
};

// Draws entry into image; false with the reason for a malformed entry or an unknown look.
bool RenderImageEntry(const QJsonObject& entry, const CLookSheet& sheet,
                      const RenderOptions& options, QImage* image, QString* error);

// Saves an image in the format its file name gives where Qt writes it ("scroll.bmp",
// "taskicon.ico"), else as PNG; formats without alpha get the picture over the palette's
// "window" colour.
bool SaveSkinImage(const QImage& image, const QString& path, const CLookSheet& sheet);

// The look of an entry that names none: a scroll bar's cell sheet, check boxes or radio buttons
// (on/off frames, or 4 x 2 frames without names), a button or tab strip (frames that are all
// states, or 4 frames without names), else a background, or an icon when no side of a frame is
// above 64 pixels. File names decide between the close button and a button, a tab and a button,
// a radio and a check box, and a panel and an icon ("bkg").
QString InferLook(const QString& file, QSize frame, int columns, int rows,
                  const QStringList& names);

}  // namespace SkinGen
