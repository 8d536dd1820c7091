/*
 * Draws the small coloured pictures of the skin from a shape name, a colour and a variant number.
 * Plain outlines are built as paths in the unit square, (0,0) to (1,1), and mapped onto the target
 * box just before filling, so that the same coordinates serve 16 and 64 pixels alike.
 * DrawIconShape picks the way: person and smiley have drawing code of their own, while the needle
 * and the plain shapes go straight to FillShaded. Names should have passed IsIconShape first,
 * since an unknown one gives an empty path and so no picture.
 */
#include "tools/skingen/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace SkinGen {

namespace {

QPolygonF Polygon(std::initializer_list<QPointF> points) {
    return QPolygonF(QList<QPointF>(points));
}

// Without closeSubpath the stroke in FillShaded would lack the edge from the last point back to
// the first.
QPainterPath PolygonPath(const QPolygonF& polygon) {
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// A regular star or polygon around the unit square's centre, the first point at the top.
QPolygonF Radial(int points, double outer, double inner) {
    QPolygonF polygon;
    // With an inner radius the corners alternate between outer and inner, so a star has twice as
    // many corners as points. Radial(5, 0.52, 0.22) makes 10 corners 36 degrees apart; Radial(6,
    // 0.5, 0) makes 6 corners 60 degrees apart, all on the outer radius.
    const int corners = inner > 0 ? points * 2 : points;
    for (int i = 0; i < corners; ++i) {
        const double r = (inner > 0 && i % 2 == 1) ? inner : outer;
        // The quarter turn back puts corner 0 at (0.5, 0.5 - outer), which is the top because y
        // grows downwards.
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / corners;
        polygon << QPointF(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle));
    }
    return polygon;
}

// The outline of a plain shape in the unit square.
QPainterPath UnitShape(const QString& shape) {
    QPainterPath path;
    if (shape == "circle") {
        path.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
    } else if (shape == "square") {
        path.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.16, 0.16);
    } else if (shape == "diamond") {
        path = PolygonPath(Polygon({{0.5, 0.0}, {1.0, 0.5}, {0.5, 1.0}, {0.0, 0.5}}));
    } else if (shape == "triangle") {
        path = PolygonPath(Polygon({{0.5, 0.04}, {0.98, 0.92}, {0.02, 0.92}}));
    } else if (shape == "star") {
        path = PolygonPath(Radial(5, 0.52, 0.22));
    } else if (shape == "heart") {
        // The outer control points lie beyond the square, at x = -0.05 and 1.05, but they only
        // pull the curves: the left edge reaches about x = 0.08.
        path.moveTo(0.5, 0.95);
        path.cubicTo(0.1, 0.65, -0.05, 0.35, 0.2, 0.12);
        path.cubicTo(0.35, 0.0, 0.48, 0.12, 0.5, 0.25);
        path.cubicTo(0.52, 0.12, 0.65, 0.0, 0.8, 0.12);
        path.cubicTo(1.05, 0.35, 0.9, 0.65, 0.5, 0.95);
    } else if (shape == "hexagon") {
        path = PolygonPath(Radial(6, 0.5, 0));
    } else if (shape == "cross") {
        QPainterPath bar;
        // The bar is centred on the origin so that it turns about its own middle. Turned by 45
        // degrees its corners reach (0.55 + 0.13) * 0.707 = 0.48 from the centre, just inside the
        // unit square.
        bar.addRect(QRectF(-0.13, -0.55, 0.26, 1.1));
        const QTransform a = QTransform().translate(0.5, 0.5).rotate(45);
        const QTransform b = QTransform().translate(0.5, 0.5).rotate(-45);
        path = a.map(bar).united(b.map(bar));
    } else if (shape == "plus") {
        QPainterPath across, down;
        across.addRect(QRectF(0.04, 0.35, 0.92, 0.3));
        down.addRect(QRectF(0.35, 0.04, 0.3, 0.92));
        // A union, so that the outline runs around the plus and not across its middle.
        path = across.united(down);
    } else if (shape == "ring") {
        path.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
        path.addEllipse(QRectF(0.3, 0.3, 0.4, 0.4));
        // The inner ellipse is covered twice, which odd-even filling leaves empty; the stroke then
        // outlines both edges of the ring.
        path.setFillRule(Qt::OddEvenFill);
    } else if (shape == "crown") {
        path = PolygonPath(Polygon({{0.04, 0.25},
                                    {0.3, 0.5},
                                    {0.5, 0.12},
                                    {0.7, 0.5},
                                    {0.96, 0.25},
                                    {0.86, 0.88},
                                    {0.14, 0.88}}));
    } else if (shape == "shield") {
        path.moveTo(0.5, 0.02);
        path.lineTo(0.92, 0.16);
        path.cubicTo(0.92, 0.6, 0.75, 0.85, 0.5, 0.98);
        path.cubicTo(0.25, 0.85, 0.08, 0.6, 0.08, 0.16);
        path.closeSubpath();
    } else if (shape == "flag") {
        path.addRect(QRectF(0.1, 0.04, 0.12, 0.92));
        path.addPolygon(Polygon({{0.22, 0.06}, {0.95, 0.28}, {0.22, 0.52}}));
        path.closeSubpath();
        path.setFillRule(Qt::WindingFill);
    } else if (shape == "moon") {
        QPainterPath disc, bite;
        disc.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
        // The bite sticks out of the disc at the top right, so what is left is a crescent open to
        // that side.
        bite.addEllipse(QRectF(0.32, -0.06, 0.8, 0.8));
        path = disc.subtracted(bite);
    } else if (shape == "bolt") {
        path = PolygonPath(Polygon({{0.6, 0.0},
                                    {0.15, 0.58},
                                    {0.45, 0.58},
                                    {0.35, 1.0},
                                    {0.85, 0.4},
                                    {0.55, 0.4},
                                    {0.7, 0.0}}));
    } else if (shape == "drop") {
        path.moveTo(0.5, 0.02);
        path.cubicTo(0.62, 0.3, 0.88, 0.5, 0.88, 0.68);
        path.cubicTo(0.88, 0.9, 0.7, 0.98, 0.5, 0.98);
        path.cubicTo(0.3, 0.98, 0.12, 0.9, 0.12, 0.68);
        path.cubicTo(0.12, 0.5, 0.38, 0.3, 0.5, 0.02);
    }
    return path;
}

// Qt applies the later call to a point first, so the unit square is scaled and then moved. For a
// box of 20 x 20 at (10, 4) the point (0.5, 0.5) lands on (20, 14).
QTransform ToBox(const QRectF& box) {
    return QTransform().translate(box.x(), box.y()).scale(box.width(), box.height());
}

// The path has to be in painter coordinates already; box only sets the run of the gradient and the
// pen. The pen is a sixteenth of the box's width but at least one pixel: 1 at 16 pixels, 4 at 64.
void FillShaded(QPainter& painter, const QPainterPath& path, const QRectF& box,
                const QColor& colour) {
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, colour.lighter(130));
    shade.setColorAt(1, colour);
    painter.fillPath(path, shade);
    const double pen = std::max(1.0, box.width() / 16);
    painter.strokePath(path,
                       QPen(colour.darker(160), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A different colour of the list than avoid, chosen by index.
QColor OtherColour(const std::vector<QColor>& colours, size_t index, const QColor& avoid) {
    // Walks the list once from index, wrapping round, and takes the first colour that differs.
    // With an empty list, or one that holds nothing but avoid, a dark or light grey that contrasts
    // with avoid is used instead.
    for (size_t i = 0; i < colours.size(); ++i) {
        const QColor& c = colours[(index + i) % colours.size()];
        if (c != avoid) return c;
    }
    return avoid.lightness() > 128 ? QColor(60, 60, 60) : QColor(245, 245, 245);
}

void DrawPerson(QPainter& painter, const QRectF& box, const QColor& colour, int variant,
                const std::vector<QColor>& colours) {
    const QTransform unit = ToBox(box);
    QPainterPath square;
    square.addRoundedRect(QRectF(0.02, 0.02, 0.96, 0.96), 0.14, 0.14);
    square = unit.map(square);
    FillShaded(painter, square, box, colour);
    // At least 1, because variant is divided by it below. That quotient shifts the figure's colour
    // on each pass through the list: with 8 colours, variants 0 and 8 have the same square, but
    // their figures start the search at index 1 and at 26 % 8 = 2.
    const size_t n = std::max<size_t>(colours.size(), 1);
    const QColor figure =
        OtherColour(colours, static_cast<size_t>(variant) * 3 + 1 + variant / n, colour);
    painter.save();
    // The body's ellipse reaches down to 1.32, well below the square; the clip cuts it off into
    // shoulders. It is undone by the restore at the end.
    painter.setClipPath(square);
    QPainterPath body, head;
    body.addEllipse(QRectF(0.14, 0.62, 0.72, 0.7));
    head.addEllipse(QRectF(0.31, 0.18, 0.38, 0.38));
    painter.fillPath(unit.map(body), figure);
    painter.fillPath(unit.map(head), QColor(250, 220, 186));
    // Hair in the figure's colour tells heads of one colour apart.
    QPainterPath hair;
    // The hair's lower edge falls at 0.36, 0.40 or 0.44, by variant % 3.
    hair.addEllipse(QRectF(0.29, 0.14, 0.42, 0.22 + 0.04 * (variant % 3)));
    painter.fillPath(unit.map(hair), figure.darker(140));
    painter.restore();
}

void DrawSmiley(QPainter& painter, const QRectF& box, const QColor& colour, int variant) {
    const QTransform unit = ToBox(box);
    QPainterPath face;
    face.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
    FillShaded(painter, unit.map(face), box, colour);
    const QColor ink = colour.darker(300);
    const double pen = std::max(1.0, box.width() / 12);
    painter.save();
    painter.setTransform(unit, true);
    // The painter's transform scales the pen as well, so its width is given in unit coordinates.
    // At 24 pixels pen is 2, and 2 / 24 comes out as 2 pixels again.
    painter.setPen(QPen(ink, pen / box.width(), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Eyes change after five variants and the mouth with each one, which gives 15 faces before
    // they repeat. Variant 7 has eyes 7 / 5 % 3 = 1, closed, and mouth 7 % 5 = 2, flat.
    switch ((variant / 5) % 3) {  // eyes
        case 0:
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(0.28, 0.3, 0.12, 0.14));
            painter.drawEllipse(QRectF(0.6, 0.3, 0.12, 0.14));
            painter.setBrush(Qt::NoBrush);
            break;
        case 1:  // closed, laughing
            painter.drawArc(QRectF(0.26, 0.3, 0.16, 0.14), 0, 180 * 16);
            painter.drawArc(QRectF(0.58, 0.3, 0.16, 0.14), 0, 180 * 16);
            break;
        default:  // a wink
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(0.28, 0.3, 0.12, 0.14));
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(0.58, 0.37), QPointF(0.74, 0.37));
            break;
    }
    switch (variant % 5) {  // mouth
        case 0:
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: 200 to
            // 340 degrees is the lower part of the ellipse, a smile. The sad mouth takes the upper
            // part, 30 to 150.
            painter.drawArc(QRectF(0.26, 0.4, 0.48, 0.34), 200 * 16, 140 * 16);
            break;
        case 1:  // open
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(0.4, 0.58, 0.2, 0.2));
            break;
        case 2:  // flat
            painter.drawLine(QPointF(0.32, 0.68), QPointF(0.68, 0.68));
            break;
        case 3:  // sad
            painter.drawArc(QRectF(0.28, 0.62, 0.44, 0.3), 30 * 16, 120 * 16);
            break;
        default: {  // grin
            painter.setBrush(ink);
            QPainterPath grin;
            grin.moveTo(0.24, 0.56);
            grin.lineTo(0.76, 0.56);
            // A negative sweep runs clockwise, from the right end through the bottom to the left
            // end.
            grin.arcTo(QRectF(0.24, 0.36, 0.52, 0.44), 0, -180);
            painter.drawPath(grin);
            break;
        }
    }
    painter.restore();
}

}  // namespace

// DrawIcon indexes this list with the variant number, so a name put in the middle or moved changes
// the pictures of entries that name no shape.
const QStringList& IconShapes() {
    static const QStringList shapes = {
        "circle", "square", "diamond", "triangle", "star", "heart", "hexagon", "cross",
        "plus",   "ring",   "crown",   "shield",   "flag", "moon",  "bolt",    "drop"};
    return shapes;
}

// The three figures stay out of IconShapes, so that an icon gets one only when it is named.
bool IsIconShape(const QString& shape) {
    return shape == "person" || shape == "smiley" || shape == "needle" ||
           IconShapes().contains(shape);
}

// DrawIcon asks this to choose the box: a needle in a 10 x 60 frame gets its full height, where
// other shapes get a centred square.
bool FillsFrame(const QString& shape) { return shape == "needle"; }

void DrawIconShape(QPainter& painter, const QRectF& box, const QString& shape, const QColor& colour,
                   int variant, const std::vector<QColor>& colours) {
    if (shape == "person") {
        DrawPerson(painter, box, colour, variant, colours);
    } else if (shape == "smiley") {
        DrawSmiley(painter, box, colour, variant);
    } else if (shape == "needle") {
        // Its tip at the top; its foot, the turning point of a pointer, at the bottom.
        const QPolygonF needle = Polygon({{0.5, 0.0}, {0.92, 0.84}, {0.5, 1.0}, {0.08, 0.84}});
        FillShaded(painter, ToBox(box).map(PolygonPath(needle)), box, colour);
    } else {
        FillShaded(painter, ToBox(box).map(UnitShape(shape)), box, colour);
    }
}

}  // namespace SkinGen
