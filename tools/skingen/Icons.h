// Simple coloured shapes for the skin's small pictures (VIP and status marks, faces, head and
// item pictures, the tray icon), made to be told apart at 16 pixels by outline and colour.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace SkinGen {

// The plain shapes, in the order variants cycle through them.
const QStringList& IconShapes();
// True for a plain shape or one of the drawn figures, "person", "smiley" and "needle".
bool IsIconShape(const QString& shape);
// True for a shape drawn over the whole frame rather than a square in its middle: "needle", the
// long pointer of a dial, tip at the top.
bool FillsFrame(const QString& shape);

// Draws shape into box. A plain shape is filled with colour and outlined a shade darker;
// "person" is a figure on a square of colour; "smiley" a face of colour whose expression
// changes with variant; "needle" a pointer tapering to its tip. colours are the variant colours
// ("person" takes its figure from them).
void DrawIconShape(QPainter& painter, const QRectF& box, const QString& shape, const QColor& colour,
                   int variant, const std::vector<QColor>& colours);

}  // namespace SkinGen
