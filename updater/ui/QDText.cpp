/*
 * Builds fonts by composing a font text for CreateFontFromSpec, and draws text by translating DT_
 * flags for DrawTextPlain, shortening the string beforehand when an end ellipsis is asked for.
 */
#include "updater/ui/QDText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "util/Font.h"

QFont MakeQDFont(const std::string& face, int height, int weight) {
    std::string name = face;
    std::replace(name.begin(), name.end(), ',', ' ');  // commas separate the fields of a font text
    // Arial at height 12 becomes "Arial,12,0"; a null result leaves Qt's default font.
    std::unique_ptr<QFont> font = CreateFontFromSpec(name + "," + std::to_string(height) + ",0");
    QFont made = font ? *font : QFont();
    made.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    return made;
}

void DrawTextDt(QPainter& painter, const QFont& font, const Rect& rect, unsigned dtFlags,
                const QString& text, COLORREF colour) {
    QString shown = text;
    if ((dtFlags & DT_SINGLELINE) != 0 && (dtFlags & DT_END_ELLIPSIS) != 0) {
        // A rectangle with negative width counts as zero wide.
        shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, rect.Width()));
    }
    DrawTextPlain(painter, &font, rect, TextFlagsFromDt(dtFlags), shown, colour);
}
