// Skin images and the small drawing operations the skinned windows share. Images are QImage in
// Format_ARGB32_Premultiplied (bytes blue, green, red, alpha, as a 32-bit bitmap); text is drawn
// with a transparent background. User-interface thread only.
#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <string_view>

#include "util/Color.h"
#include "util/Rect.h"

class QFont;
class QPainter;
class QString;

// The image of a skin file (PNG, JPEG or BMP by content; a '\' data path, found without regard
// to case), its colours premultiplied by hand when the file has an alpha channel; null when it
// cannot be loaded. The caller owns it. A file is decoded once while its bytes stay the same:
// the images of one file share their pixels until one of them is changed (QImage copies on
// write), and the pixels go with the last image that draws from them: the cache keeps none.
std::unique_ptr<QImage> LoadSkinImage(std::string_view path);
// The pictures some image still draws from (tests), and their bytes (benchmarks).
size_t SkinImageCacheSize();
size_t SkinImageCacheBytes();
// What LoadSkinImage makes of a file's bytes, without the cache; null when they are no PNG, JPEG
// or BMP image.
QImage DecodeSkinImage(const std::string& bytes);
// Each of blue, green and red becomes c * a / 255 (truncated); alpha stays. The colours are
// taken as not yet multiplied; the image ends in Format_ARGB32_Premultiplied. In place: an image
// that shares its pixels with no other is not copied.
void PremultiplyAlpha(QImage& image);
// Blue, green and red all become (30 * blue + 51 * green + 19 * red) / 100; alpha stays.
void GrayImage(QImage& image);

// The format flags of DrawText, for code that keeps them, and their Qt form.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};
// Qt alignment and text flags for DT_ flags (vertical centring and bottom only apply to a
// single line, as with DrawText; DT_END_ELLIPSIS is left to the caller's elision).
int TextFlagsFromDt(unsigned dtFlags);

// One draw of text in the rectangle; flags are Qt flags. The painter's state is kept.
void DrawTextPlain(QPainter& painter, const QFont* font, const Rect& rect, int flags,
                   const QString& text, COLORREF color);
// Nine draws in the outline colour shifted by 0..2 right and down, then the text colour at
// (1, 1): a one-pixel outline. Word break, centred horizontally.
void DrawTextOutlined(QPainter& painter, const QFont* font, const QString& text, COLORREF textColor,
                      COLORREF outlineColor, int left, int top, int right, int bottom);
// Black shifted by (1, 1), then the colour in the rectangle.
void DrawTextShadow(QPainter& painter, const QFont* font, const QString& text, int flags,
                    COLORREF color, const Rect& rect);

// A rectangle with 5 x 5 rounded corners: a 1-pixel border, filled.
void FillRoundRect(QPainter& painter, COLORREF border, COLORREF fill, int left, int top, int right,
                   int bottom);
// Its outline alone.
void FrameRoundRect(QPainter& painter, COLORREF color, int left, int top, int right, int bottom);
