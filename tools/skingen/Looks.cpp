/*
 * Reads the look sheet and paints single frames and scroll bar sheets in its looks.
 * CLookSheet::Load fills the palette first, then the icon colours and looks that refer to it;
 * drawing code only looks things up afterwards. DrawFrame is the centre: it paints the look's kind
 * into an image of its own, adds panels, greys a disabled frame and copies the result to the
 * target. Throughout, an invalid QColor means that a part is absent, so a box without a face is
 * just a ring. DrawScrollSheet builds its sheets from many DrawFrame calls with three named looks.
 */
#include "tools/skingen/Looks.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <memory>

#include "tools/skingen/Icons.h"
#include "util/Font.h"

namespace SkinGen {

namespace {

// Bounds the chain of bases in ReadLook: the look asked for is at depth 0, and a base at depth 9
// that has not been read yet is reported as a loop.
constexpr int kMaxBaseDepth = 8;

// Goes the share t of the way from a to b and keeps a's alpha. White mixed with 0.16 of (0, 100,
// 200) gives about (214, 230, 246).
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF()));
}

// Hover is lighter; a face already near white cannot be, so it takes a tint of the mark.
QColor Lighten(const QColor& colour, const QColor& mark) {
    // An absent colour stays absent; otherwise hovering would give a face to a box that has none.
    if (!colour.isValid()) return colour;
    if (colour.lightness() > 215) return Mix(colour, mark.isValid() ? mark : Qt::gray, 0.16);
    return colour.lighter(118);
}

// Pressed is darker; near white, darker alone would be the grey of a disabled frame, so it takes
// some of the mark too.
QColor Darken(const QColor& colour, const QColor& mark = QColor()) {
    // Without a mark, as for borders, a near-white colour is only darkened too. Dividing by 1.22
    // takes a value of 200 to 164.
    if (!colour.isValid()) return colour;
    if (colour.lightness() > 215 && mark.isValid()) return Mix(colour, mark, 0.3).darker(108);
    return colour.darker(122);
}

// A disabled frame is its normal picture in grey, lighter and with less contrast.
void WashGrey(QImage& image) {
    // Works on plain ARGB because premultiplied channels are already scaled by alpha: half-clear
    // pixels would look darker than they are, and a grey above its alpha is not a valid
    // premultiplied pixel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Black becomes 130 and white 130 + 107 = 237, so the whole picture fits between these
            // two greys. Alpha is kept, and with it the frame's outline.
            const int grey = 130 + (42 * qGray(p)) / 100;
            line[x] = qRgba(grey, grey, grey, qAlpha(p));
        }
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The colours of a box in a state, before the disabled wash.
struct StateColours {
    // An invalid entry stands for a part that is not drawn.
    QColor face, bottom, border, text;
};

// The steps build on each other: the frame's own colour replaces the look's, being checked tints
// that, and hover or pressed then shifts the result. Disabled changes nothing here, because
// DrawFrame greys the finished picture.
StateColours ColoursFor(const Look& look, const FrameArt& art) {
    StateColours c{look.face, look.faceBottom, look.border, look.text};
    if (art.colour.isValid()) {
        c.face = art.colour;
        // A flat look stays flat in the frame's colour; one with a gradient gets a slightly darker
        // lower end made from that colour.
        c.bottom = look.faceBottom == look.face ? art.colour : art.colour.darker(108);
    }
    if (art.state.checked) {
        // A look's own "on" colour replaces both ends of the gradient; without one the face moves
        // 40 percent of the way to the mark.
        if (look.selected.isValid()) {
            c.face = c.bottom = look.selected;
        } else if (c.face.isValid()) {
            c.face = Mix(c.face, look.mark, 0.4);
            c.bottom = Mix(c.bottom, look.mark, 0.4);
        }
        // Only a look that has a border gets the mark as its border, so that checking does not add
        // a line to a borderless box.
        if (look.border.isValid()) c.border = look.mark;
    }
    switch (art.state.press) {
        case Press::Hover:
            c.face = Lighten(c.face, look.mark);
            c.bottom = Lighten(c.bottom, look.mark);
            if (c.border.isValid()) c.border = Mix(c.border, look.mark, 0.5);
            // A ring without a face shows its hover by its border alone, checked or not.
            if (!c.face.isValid()) c.border = Lighten(c.border, look.mark);
            break;
        case Press::Pressed: {
            // Pressed in: darker, and the light end of the gradient at the bottom.
            const QColor top = Darken(c.bottom, look.mark);
            // The darkened bottom was saved in top first, since both ends swap places here and the
            // old face is still needed.
            c.bottom = Darken(c.face, look.mark);
            c.face = top;
            c.border = Darken(c.border);
            break;
        }
        default:
            break;
    }
    return c;
}

// Content moves one pixel right and down while pressed.
QPoint Shift(const FrameArt& art) {
    // Only content uses this; boxes stay where they are. The places that call it leave a spare
    // pixel at the right and bottom.
    return art.state.press == Press::Pressed ? QPoint(1, 1) : QPoint(0, 0);
}

QPainterPath BoxPath(const QRectF& body, double radius, bool topOnly) {
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(body);
    } else if (!topOnly) {
        path.addRoundedRect(body, radius, radius);
    } else {
        path.moveTo(body.left(), body.bottom());
        path.lineTo(body.left(), body.top() + radius);
        // Angles count counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
        // clockwise from the left side to the top. The second arc goes on from 90 to the right
        // side.
        path.arcTo(QRectF(body.left(), body.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(body.right() - radius, body.top());
        path.arcTo(QRectF(body.right() - 2 * radius, body.top(), 2 * radius, 2 * radius), 90, -90);
        // Left open at the bottom: a tab's border does not run under it.
        path.lineTo(body.right(), body.bottom());
    }
    return path;
}

// Without a top colour nothing is filled, whatever bottom is; without a bottom colour the area is
// flat. The gradient runs over area's full height, so path should lie within it.
void FillFace(QPainter& painter, const QPainterPath& path, const QRectF& area, const QColor& top,
              const QColor& bottom) {
    if (!top.isValid()) return;
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom.isValid() ? bottom : top);
    painter.fillPath(path, gradient);
}

void DrawGlyph(QPainter& painter, const QRectF& area, const QString& glyph, const QColor& colour) {
    // Glyphs are drawn in a square in the middle of area, so a wide button does not stretch them.
    // Below three pixels nothing legible would come out.
    const double side = std::min(area.width(), area.height());
    if (side < 3 || !colour.isValid()) return;
    // Small frames (scroll arrows, title-bar buttons) need a larger share to stay legible.
    const double g = std::max(3.0, std::round(side * (side < 16 ? 0.75 : 0.5)));
    const QRectF box(area.center().x() - g / 2, area.center().y() - g / 2, g, g);
    const double pen = std::max(1.2, g / 5);
    painter.save();
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Maps unit coordinates to the sign's box, so the numbers below are shares of its size, with y
    // growing downwards.
    const auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    // The four arrow directions only set this polygon and are filled together at the end; the
    // other signs are drawn at once and leave it empty. An unknown name draws nothing.
    QPolygonF arrow;
    if (glyph == "close") {
        painter.drawLine(at(0.1, 0.1), at(0.9, 0.9));
        painter.drawLine(at(0.9, 0.1), at(0.1, 0.9));
    } else if (glyph == "min" || glyph == "minus") {
        painter.drawLine(at(0.1, glyph == "min" ? 0.8 : 0.5), at(0.9, glyph == "min" ? 0.8 : 0.5));
    } else if (glyph == "max") {
        painter.drawRect(QRectF(at(0.1, 0.15), at(0.9, 0.85)));
    } else if (glyph == "plus") {
        painter.drawLine(at(0.1, 0.5), at(0.9, 0.5));
        painter.drawLine(at(0.5, 0.1), at(0.5, 0.9));
    } else if (glyph == "tick") {
        painter.drawPolyline(QPolygonF({at(0.1, 0.55), at(0.4, 0.85), at(0.9, 0.2)}));
    } else if (glyph == "menu") {
        for (double y : {0.2, 0.5, 0.8}) painter.drawLine(at(0.1, y), at(0.9, y));
    } else if (glyph == "camera") {
        // A body with its viewfinder on top and a hollow lens in the middle, drawn thin so that
        // the lens stays open in a small button.
        painter.setPen(
            QPen(colour, std::max(1.0, g / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(at(0.0, 0.26), at(1.0, 0.94)), g * 0.1, g * 0.1);
        painter.setBrush(colour);
        painter.drawRect(QRectF(at(0.3, 0.1), at(0.62, 0.26)));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at(0.5, 0.6), box.width() * 0.24, box.width() * 0.24);
    } else if (glyph == "up") {
        arrow = QPolygonF({at(0.5, 0.2), at(0.95, 0.75), at(0.05, 0.75)});
    } else if (glyph == "down" || glyph == "drop") {
        arrow = QPolygonF({at(0.05, 0.25), at(0.95, 0.25), at(0.5, 0.8)});
    } else if (glyph == "left") {
        arrow = QPolygonF({at(0.2, 0.5), at(0.75, 0.05), at(0.75, 0.95)});
    } else if (glyph == "right") {
        arrow = QPolygonF({at(0.25, 0.05), at(0.8, 0.5), at(0.25, 0.95)});
    }
    if (!arrow.isEmpty()) {
        painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(colour);
        painter.drawPolygon(arrow);
    }
    painter.restore();
}

// The caption shrunk until it fits area, clipped to it in any case.
void DrawCaption(QPainter& painter, const QRect& area, const QString& caption,
                 const QString& fontText, const QColor& colour) {
    if (caption.isEmpty() || area.width() < 2 || area.height() < 2 || !colour.isValid()) return;
    std::unique_ptr<QFont> made = CreateFontFromSpec(fontText.toStdString());
    QFont font = made ? *made : QFont();
    // A font set in points reports a pixel size of -1; it then starts at 12.
    int size = font.pixelSize() > 0 ? font.pixelSize() : 12;
    // Tries one pixel less each time. Size 7 is the floor and is taken unmeasured: a caption of 12
    // is measured at 12 down to 8 and then set at 7, where the clip cuts off what still sticks
    // out. A font that starts at 7 or less keeps its size.
    for (; size > 7; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        // Two pixels of excess height are allowed, so that a low button does not shrink its text
        // for the sake of empty space above and below the letters.
        if (metrics.horizontalAdvance(caption) <= area.width() &&
            metrics.ascent() + metrics.descent() <= area.height() + 2) {
            break;
        }
    }
    // Needed after the loop too: when no size fitted, the font still has the last one tried, 8.
    font.setPixelSize(size);
    painter.save();
    painter.setClipRect(area);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, caption);
    painter.restore();
}

// Caption and glyph of a frame inside its border, moved while pressed.
void DrawContent(QPainter& painter, const QRect& frame, int inset, const Look& look,
                 const FrameArt& art, const QColor& text) {
    // One pixel more is left at the right and bottom than at the left and top, so that pressed
    // content stays inside. In a 60 x 20 frame with inset 1 the area covers x 3..55 and y 2..16;
    // pressed, it covers 4..56 and 3..17.
    QRect area = frame.adjusted(inset + 2, inset + 1, -inset - 3, -inset - 2);
    // The caption rectangle is relative to the frame and replaces the inset area; the intersection
    // keeps it from reaching into a neighbouring cell.
    if (art.captionRect.isValid()) area = art.captionRect.translated(frame.topLeft()) & frame;
    area.translate(Shift(art));
    if (!art.glyph.isEmpty()) {
        // A glyph alone is centred in the area. Beside a caption it takes a square at the left
        // end, as wide as the area is high.
        const QRect square = art.caption.isEmpty()
                                 ? area
                                 : QRect(area.left(), area.top(), area.height(), area.height());
        DrawGlyph(painter, square, art.glyph, text);
        // right() is the last pixel of the square, so adding 2 leaves one empty column between
        // glyph and caption.
        if (!art.caption.isEmpty()) area.setLeft(square.right() + 2);
    }
    DrawCaption(painter, area, art.caption, art.font.isEmpty() ? look.font : art.font, text);
}

void DrawBox(QPainter& painter, const QRect& frame, const Look& look, const FrameArt& art,
             bool tab) {
    // The page switchers put the shown page's tab into the disabled state, so that state selects a
    // tab just as checked does.
    const bool selected = tab && (art.state.checked || art.state.press == Press::Disabled);
    FrameArt unchecked = art;
    unchecked.state.checked = false;
    // A selected tab shows its selection by its face alone, whichever state marked it.
    const StateColours c = ColoursFor(look, selected ? unchecked : art);
    const bool bordered = c.border.isValid();
    // No more than half the shorter side, beyond which the corner arcs would overlap. A radius of
    // 12 in a frame 16 pixels high becomes 8.
    const double radius =
        std::min<double>(look.radius, std::min(frame.width(), frame.height()) / 2);
    // Round shapes sit on the pixel grid's half steps so that their corner pixels stay clear.
    const double half = bordered || radius > 0 ? 0.5 : 0;
    // A one-pixel pen centred on a half step covers exactly one row or column. A tab's body runs
    // to the very bottom of the frame, so no gap shows above the page.
    const QRectF body = QRectF(frame).adjusted(half, half, -half, tab ? 0 : -half);
    const QPainterPath path = BoxPath(body, radius, tab);
    QColor face = c.face, bottom = c.bottom, text = c.text;
    if (selected) {
        // The shown page's tab: the page's face, joined to the page below it.
        face = bottom = look.selected.isValid() ? look.selected : Lighten(look.face, look.mark);
        if (art.state.press == Press::Hover) face = bottom = Lighten(face, look.mark);
        if (art.state.press == Press::Pressed) face = bottom = Darken(face, look.mark);
        text = look.mark;
    }
    FillFace(painter, path, body, face, bottom);
    if (bordered) {
        painter.strokePath(path, QPen(c.border, 1));
        if (tab && !selected) {
            // A tab in the background is closed by a line at its foot, which parts it from the
            // page; the selected one has none there.
            painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), c.border);
        } else if (tab) {
            // The top line in the mark, the bottom open onto the page.
            painter.fillRect(
                QRectF(frame.left() + radius, frame.top() + 1, frame.width() - 2 * radius, 2),
                look.mark);
        }
    }
    DrawContent(painter, frame, bordered ? 1 : 0, look, art, text);
}

// The three points are shares of the box: down to the low corner at 0.43, 0.72, then up to the
// right. The same sign serves check boxes and the disc on a checked icon.
void DrawTick(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    const QPointF b(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
    const QPointF e(box.left() + box.width() * 0.78, box.top() + box.height() * 0.28);
    painter.save();
    painter.setPen(
        QPen(colour, std::max(1.5, box.width() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({a, b, e}));
    painter.restore();
}

// Check boxes and radio buttons: the box alone, centred in the frame (the label is the window's).
void DrawMark(QPainter& painter, const QRect& frame, const Look& look, const FrameArt& art,
              bool round) {
    // The half steps keep the one-pixel outline sharp and inside the frame. In a 40 x 16 frame
    // side is 16, so the box runs from 12.5 to 27.5 and its outline covers 12 to 28.
    const int side = std::min(frame.width(), frame.height());
    const QRectF box(frame.left() + (frame.width() - side) / 2 + 0.5,
                     frame.top() + (frame.height() - side) / 2 + 0.5, side - 1, side - 1);
    // The colours are taken as if unchecked, since here a filled box or a dot shows the checked
    // state and the face should not be tinted as well.
    FrameArt plain = art;
    plain.state.checked = false;
    StateColours c = ColoursFor(look, plain);
    QPainterPath path;
    if (round) {
        path.addEllipse(box);
    } else {
        // At most a third of the side, so that a look with a large radius cannot make a check box
        // look like a radio button.
        const double radius = std::min<double>(look.radius, side / 3.0);
        path.addRoundedRect(box, radius, radius);
    }
    if (art.state.checked && !round) {
        // A checked box is filled with the mark and carries the tick in the text colour.
        QColor top = look.mark.lighter(112), bottom = look.mark;
        if (art.state.press == Press::Hover) top = top.lighter(112), bottom = bottom.lighter(112);
        // bottom still holds the mark when top is set, so a pressed box is one flat, darker mark.
        if (art.state.press == Press::Pressed) top = Darken(bottom), bottom = Darken(look.mark);
        FillFace(painter, path, box, top, bottom);
        painter.strokePath(path, QPen(look.mark.darker(130), 1));
        DrawTick(painter, box.translated(Shift(art)), look.text);
        // What follows is for unchecked boxes and for radio buttons in both states.
        return;
    }
    FillFace(painter, path, box, c.face, c.bottom);
    // The mark stands in for a missing border, because an empty box has to stay visible. Hover and
    // a checked radio button also take the mark.
    QColor border = c.border.isValid() ? c.border : look.mark;
    if (art.state.checked) border = look.mark;
    if (art.state.press == Press::Hover) border = look.mark;
    painter.strokePath(path, QPen(border, 1));
    if (art.state.checked) {
        // The dot is half as wide as the ring: 7.5 pixels in a 16-pixel frame, where the box is
        // 15.
        const double d = box.width() * 0.5;
        const QPointF centre = box.center() + QPointF(Shift(art));
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.mark);
        painter.drawEllipse(centre, d / 2, d / 2);
        painter.restore();
    }
}

// Used before a variant is cast to size_t, where a negative number would turn into a huge one.
int Positive(int value) { return value < 0 ? 0 : value; }

void DrawIcon(QPainter& painter, const QRect& frame, const Look& look, const FrameArt& art,
              const CLookSheet& sheet) {
    const std::vector<QColor>& colours = sheet.IconColours();
    // Serves as index for both the colour and the shape when neither is given. The two lists
    // advance together, so with 10 colours and the 16 shapes a pair comes back only after 80
    // variants.
    const size_t v = static_cast<size_t>(Positive(art.variant));
    QColor colour = art.colour;
    // The frame's own colour comes first, then the look's face, then the variant's colour, and
    // grey when the sheet lists no icon colours.
    if (!colour.isValid()) colour = look.face;
    if (!colour.isValid())
        colour = colours.empty() ? QColor(Qt::gray) : colours[v % colours.size()];
    QString shape = art.shape.isEmpty() ? look.shape : art.shape;
    if (shape.isEmpty()) shape = IconShapes()[static_cast<int>(v % IconShapes().size())];
    if (art.state.press == Press::Hover) colour = colour.lighter(125);
    if (art.state.press == Press::Pressed) colour = colour.darker(125);
    const int side = std::min(frame.width(), frame.height());
    const double margin = side >= 12 ? 1 : 0;
    // In a 16-pixel frame the margin is 1 and the box 13 wide, from 1 to 14. That leaves room for
    // the outline and for the pressed shift to 2..15.
    QRectF box(frame.left() + (frame.width() - side) / 2.0 + margin,
               frame.top() + (frame.height() - side) / 2.0 + margin, side - 2 * margin - 1,
               side - 2 * margin - 1);
    // Must come before the shift, which then applies to either box.
    if (FillsFrame(shape)) box = QRectF(frame).adjusted(margin, margin, -margin, -margin);
    box.translate(Shift(art));
    DrawIconShape(painter, box, shape, colour, art.variant, colours);
    if (art.state.checked) {
        // The checked mark: a tick on a disc in the corner.
        const double d = std::max(5.0, side * 0.5);
        // right() and bottom() name the last pixel, so 1 is added to reach the frame's edge. In a
        // 16-pixel frame the disc covers the lower right quarter.
        const QRectF disc(frame.right() + 1 - d, frame.bottom() + 1 - d, d, d);
        painter.save();
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(look.mark.isValid() ? look.mark : QColor(40, 160, 80));
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        DrawTick(painter, disc, Qt::white);
    }
    // Drawn last, so a caption or glyph lies over the shape and the checked disc.
    DrawContent(painter, frame, 0, look, art, look.text.isValid() ? look.text : QColor(Qt::white));
}

// Panels stay inside the frame's shape (a title bar keeps the window's rounded corners), and the
// frame's border is drawn again over them.
void DrawPanels(QImage& frame, const Look& look, const FrameArt& art, const CLookSheet& sheet) {
    // All panels are collected on a layer first, so that they can be put onto the frame in one
    // step with one composition rule. The layer has the frame's size, which cuts off panels that
    // reach beyond it.
    QImage layer(frame.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        for (const Panel& panel : art.panels) {
            if (!panel.look) continue;
            // A panel is drawn by DrawFrame with a fresh FrameArt: it does not follow the frame's
            // hover or pressed state, and it has no panels itself, so the recursion ends after one
            // level.
            FrameArt inner;
            inner.caption = panel.caption;
            inner.glyph = panel.glyph;
            DrawFrame(p, panel.rect, *panel.look, inner, sheet);
        }
    }
    // SourceAtop paints only where the frame already has pixels and keeps their alpha, which is
    // what preserves the rounded corners. The frame's own caption and glyph are there already, so
    // panels cover them where they overlap.
    QPainter p(&frame);
    // A look without a face (a hover ring) has no shape to keep its panels in.
    p.setCompositionMode(look.face.isValid() ? QPainter::CompositionMode_SourceAtop
                                             : QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, layer);
    if (look.kind == LookKind::Box && look.border.isValid()) {
        Look outline = look;
        outline.face = QColor();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHints(QPainter::Antialiasing);
        FrameArt border;
        border.state = art.state;
        DrawBox(p, QRect(QPoint(0, 0), frame.size()), outline, border, false);
    }
}

void DrawDebugLabel(QPainter& painter, const QRect& frame, const QString& label) {
    QFont font;
    font.setPixelSize(9);
    painter.save();
    painter.setClipRect(frame);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Two pixels of padding on each side of the text; the clip keeps a long name from running into
    // the next frame.
    const QRect box(frame.left(), frame.top(), metrics.horizontalAdvance(label) + 4,
                    metrics.height());
    painter.fillRect(box, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter.restore();
}

// ReadLook casts a name's position here to LookKind, so the order has to match that enum: "tab" at
// index 1 becomes the value 1.
const char* const kKinds[] = {"box", "tab", "check", "radio", "icon", "scrollbar"};

}  // namespace

// Manifest glyphs are checked against this list, while DrawGlyph silently skips names it does not
// know. A new sign therefore needs both an entry here and a branch there.
const QStringList& GlyphNames() {
    static const QStringList names = {"close", "min",   "max",  "left", "right", "up",    "down",
                                      "plus",  "minus", "tick", "drop", "menu",  "camera"};
    return names;
}

bool ParseFrameState(const QString& name, FrameState* state, QString* rest) {
    FrameState parsed;
    QStringList others;
    bool any = false;
    // Words may come in any order and case. Press and checked are set independently, and of two
    // words for the same thing the last wins: "On Hover" is checked and hovered, "vip1 disabled"
    // is disabled and leaves "vip1" in rest.
    for (const QString& word : name.toLower().split(' ', Qt::SkipEmptyParts)) {
        bool known = true;
        if (word == "normal") {
            parsed.press = Press::Normal;
        } else if (word == "hover" || word == "hot" || word == "over") {
            parsed.press = Press::Hover;
        } else if (word == "pressed" || word == "down" || word == "pushed") {
            parsed.press = Press::Pressed;
        } else if (word == "disabled" || word == "disable") {
            parsed.press = Press::Disabled;
        } else if (word == "on" || word == "checked" || word == "selected") {
            parsed.checked = true;
        } else if (word == "off" || word == "unchecked") {
            parsed.checked = false;
        } else {
            known = false;
            others << word;
        }
        // One known word is enough for true; a caller that wants a pure state name has to test
        // that rest is empty as well, as InferLook does.
        any = any || known;
    }
    // Either output may be null. Both are written on false too, with rest then holding the whole
    // name in lower case.
    if (state) *state = parsed;
    if (rest) *rest = others.join(' ');
    return any;
}

// Reads and checks the whole sheet. error must not be null; messages from Read get the path put in
// front here, so Read itself need not know the file.
bool CLookSheet::Load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        *error = path + ": " + parseError.errorString();
        return false;
    }
    if (!Read(doc.object(), error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool CLookSheet::Read(const QJsonObject& sheet, QString* error) {
    // Starts from nothing, so a second call replaces the sheet instead of adding to it. Pointers
    // handed out by Find are dead from here on, and after a failure the sheet holds only what was
    // read up to that point.
    m_palette.clear();
    m_looks.clear();
    m_iconColours.clear();
    const QJsonObject palette = sheet["palette"].toObject();
    for (auto entry = palette.begin(); entry != palette.end(); ++entry) {
        // Exactly three whole numbers from 0 to 255, with blanks allowed around them: "255, 128,
        // 0" passes, "255,128" and "256,0,0" do not. ok stops the loop at the first bad part.
        const QStringList parts = entry.value().toString().split(',');
        bool ok = parts.size() == 3;
        int rgb[3] = {0, 0, 0};
        for (int i = 0; ok && i < 3; ++i) {
            rgb[i] = parts[i].trimmed().toInt(&ok);
            ok = ok && rgb[i] >= 0 && rgb[i] <= 255;
        }
        if (!ok) {
            *error = "palette colour " + entry.key() + " is not r,g,b";
            return false;
        }
        m_palette[entry.key()] = QColor(rgb[0], rgb[1], rgb[2]);
    }
    for (const QJsonValue& name : sheet["icon colors"].toArray()) {
        const auto found = m_palette.find(name.toString());
        if (found == m_palette.end()) {
            *error = "icon colour " + name.toString() + " is not in the palette";
            return false;
        }
        // The order of the manifest's list is kept, because icon variants use it as an index.
        m_iconColours.push_back(found->second);
    }
    const QJsonObject looks = sheet["looks"].toObject();
    if (looks.isEmpty()) {
        *error = "no looks";
        return false;
    }
    for (auto entry = looks.begin(); entry != looks.end(); ++entry) {
        // A base is read on demand before the look that names it, so looks may be declared in any
        // order.
        if (!ReadLook(entry.key(), looks, 0, error)) return false;
    }
    return true;
}

bool CLookSheet::ReadLook(const QString& name, const QJsonObject& all, int depth, QString* error) {
    // Already read, either by Read's loop or as the base of another look.
    if (m_looks.count(name)) return true;
    // A look is stored only once it is complete, so looks that name each other never find one
    // another in m_looks. The depth is what ends such a chain.
    if (depth > kMaxBaseDepth) {
        *error = "look " + name + ": its bases form a loop";
        return false;
    }
    const QJsonValue value = all[name];
    if (!value.isObject()) {
        *error = "look " + name + " is not declared";
        return false;
    }
    const QJsonObject fields = value.toObject();
    Look look;
    if (fields.contains("base")) {
        const QString base = fields["base"].toString();
        if (!ReadLook(base, all, depth + 1, error)) return false;
        // Starts as a full copy of the base; the fields below then overwrite only what this look
        // names. The base's name comes along with the copy, so the name has to be set after it.
        look = m_looks[base];
    }
    look.name = name;
    if (fields.contains("kind")) {
        const QString kind = fields["kind"].toString();
        const auto* found = std::find(std::begin(kKinds), std::end(kKinds), kind);
        if (found == std::end(kKinds)) {
            *error = "look " + name + ": unknown kind " + kind;
            return false;
        }
        look.kind = static_cast<LookKind>(found - std::begin(kKinds));
    }
    // Pairs each key with the field it fills. The values must be names from the palette here; an
    // "r,g,b" text is not accepted, unlike in Colour.
    const struct {
        const char* key;
        QColor* colour;
    } colours[] = {{"face", &look.face}, {"face2", &look.faceBottom}, {"border", &look.border},
                   {"text", &look.text}, {"mark", &look.mark},        {"on", &look.selected}};
    // Decides what happens to an inherited gradient. If the base has face and face2, a look that
    // sets only "text" keeps both, while one that sets only "face" becomes flat in its new colour.
    const bool newFace = fields.contains("face");
    for (const auto& [key, colour] : colours) {
        if (!fields.contains(key)) continue;
        const auto found = m_palette.find(fields[key].toString());
        if (found == m_palette.end()) {
            *error = "look " + name + ": " + key + " " + fields[key].toString() +
                     " is not in the palette";
            return false;
        }
        *colour = found->second;
    }
    // A look that names a new face and no bottom of its own is flat.
    if (newFace && !fields.contains("face2")) look.faceBottom = look.face;
    // A value that is not a whole number reads as 0, square corners. DrawBox limits the radius
    // further to half the frame.
    if (fields.contains("radius")) look.radius = std::clamp(fields["radius"].toInt(), 0, 512);
    if (fields.contains("font")) look.font = fields["font"].toString();
    if (fields.contains("shape")) {
        look.shape = fields["shape"].toString();
        if (!IsIconShape(look.shape)) {
            *error = "look " + name + ": unknown shape " + look.shape;
            return false;
        }
    }
    m_looks[name] = look;
    return true;
}

// Null for an unknown name. The pointer leads into the sheet and is good until the sheet is read
// again or destroyed.
const Look* CLookSheet::Find(const QString& name) const {
    const auto found = m_looks.find(name);
    return found == m_looks.end() ? nullptr : &found->second;
}

QStringList CLookSheet::LookNames() const {
    QStringList names;
    for (const auto& [name, look] : m_looks) names << name;
    return names;
}

// Tries the palette first, then an "r,g,b" text. Anything else gives an invalid colour, which the
// caller has to test for: RenderImageEntry reports it for "color", while SaveSkinImage falls back
// to white.
QColor CLookSheet::Colour(const QString& nameOrRgb) const {
    const auto found = m_palette.find(nameOrRgb);
    if (found != m_palette.end()) return found->second;
    const QStringList parts = nameOrRgb.split(',');
    if (parts.size() != 3) return QColor();
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255) return QColor();
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void DrawFrame(QPainter& painter, const QRect& rect, const Look& look, const FrameArt& art,
               const CLookSheet& sheet) {
    // Scroll bars are sheets of many cells and have no single frame to draw; DrawScrollSheet makes
    // them.
    if (rect.isEmpty() || look.kind == LookKind::ScrollBar) return;
    // Drawn apart, so that a disabled frame can be greyed as a whole.
    QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        // This painter ends with its block, before DrawPanels opens its own on the same image and
        // WashGrey replaces the image's pixels.
        QPainter p(&frame);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The frame is drawn at the origin, so the functions below need not know its place in the
        // strip; only the last line moves it there.
        const QRect local(QPoint(0, 0), rect.size());
        switch (look.kind) {
            case LookKind::Box:
                DrawBox(p, local, look, art, false);
                break;
            case LookKind::Tab:
                DrawBox(p, local, look, art, true);
                break;
            case LookKind::Check:
                DrawMark(p, local, look, art, false);
                break;
            case LookKind::Radio:
                DrawMark(p, local, look, art, true);
                break;
            case LookKind::Icon:
                DrawIcon(p, local, look, art, sheet);
                break;
            case LookKind::ScrollBar:
                break;
        }
    }
    // A tab's disabled frame is the shown page's tab (the page switchers put it in that state);
    // it is greyed only when it is also checked.
    const bool shownTab = look.kind == LookKind::Tab && !art.state.checked;
    // The order counts: panels come before the grey so that they fade with the frame, and the
    // debug label after it so that it stays readable.
    if (!art.panels.empty()) DrawPanels(frame, look, art, sheet);
    if (art.state.press == Press::Disabled && !shownTab) WashGrey(frame);
    if (!art.debugLabel.isEmpty()) {
        QPainter p(&frame);
        DrawDebugLabel(p, QRect(QPoint(0, 0), rect.size()), art.debugLabel);
    }
    // Blends onto what is there rather than replacing it. The scroll bar sheets rely on this to
    // lay arrows and thumbs over the track.
    painter.drawImage(rect.topLeft(), frame);
}

namespace {

// The pointers belong to the sheet; DrawScrollSheet has checked that none is null before it passes
// them on.
struct ScrollLooks {
    const Look* arrow;
    const Look* thumb;
    const Look* track;
};

// Art with just a state and perhaps a glyph; the rest keeps its defaults, so the look alone
// decides the colours.
FrameArt StateArt(Press press, const QString& glyph = QString()) {
    FrameArt art;
    art.state.press = press;
    art.glyph = glyph;
    return art;
}

// The thumb's body across the bar, flat along it so that any run of it can be tiled.
void DrawThumbBand(QPainter& painter, const QRect& cell, bool vertical, const ScrollLooks& looks,
                   Press press, int inset, const CLookSheet& sheet) {
    // A copy, so that square corners here leave the shared look as it is. Corners within a cell
    // would show as notches when the band is repeated along the bar.
    Look band = *looks.thumb;
    band.radius = 0;
    // The inset narrows the thumb across the bar only; along it the body fills the cell from end
    // to end. A vertical cell 17 pixels wide with inset 3 has a body 11 wide.
    const QRect body =
        vertical ? cell.adjusted(inset, 0, -inset, 0) : cell.adjusted(0, inset, 0, -inset);
    DrawFrame(painter, body, band, StateArt(press), sheet);
}

// Sheet of the strip scroll bar: 7 columns, rows normal, hover, pressed. The thumb's start caps
// are read from the first two pixels of the up and left arrows and its end cap in a horizontal
// bar from the right arrow's last two, so those stay the track's colour.
void DrawStripSheet(QPainter& painter, QSize cell, const ScrollLooks& looks,
                    const CLookSheet& sheet) {
    const Press presses[] = {Press::Normal, Press::Hover, Press::Pressed};
    const int w = cell.width(), h = cell.height();
    for (int row = 0; row < 3; ++row) {
        const Press press = presses[row];
        const auto at = [&](int column) { return QRect(column * w, row * h, w, h); };
        // Each cell gets the track first, so that it shows beside a thumb and around an arrow's
        // corners. Column 3 gets nothing more and stays plain track.
        for (int column = 0; column < 7; ++column) {
            DrawFrame(painter, at(column), *looks.track, FrameArt(), sheet);
        }
        // The arrow starts two rows lower, which leaves the cap's pixels to the track. The left
        // arrow gives up its first two columns and the right arrow its last two in the same way.
        DrawFrame(painter, at(0).adjusted(0, 2, 0, 0), *looks.arrow, StateArt(press, "up"), sheet);
        DrawFrame(painter, at(1), *looks.arrow, StateArt(press, "down"), sheet);
        DrawThumbBand(painter, at(2), true, looks, press, std::max(1, w / 5), sheet);
        DrawFrame(painter, at(4).adjusted(2, 0, 0, 0), *looks.arrow, StateArt(press, "left"),
                  sheet);
        DrawFrame(painter, at(5).adjusted(0, 0, -2, 0), *looks.arrow, StateArt(press, "right"),
                  sheet);
        DrawThumbBand(painter, at(6), false, looks, press, std::max(1, h / 5), sheet);
    }
}

// Sheet of the frame scroll bar: 15 columns of cells; row 0 vertical, row 1 horizontal, row 2
// the size box.
void DrawFrameBarSheet(QPainter& painter, QSize cell, const ScrollLooks& looks,
                       const CLookSheet& sheet) {
    const Press presses[] = {Press::Normal, Press::Hover, Press::Pressed, Press::Disabled};
    const int w = cell.width(), h = cell.height();
    for (int row = 0; row < 3; ++row) {
        const bool vertical = row == 0;
        const auto at = [&](int column) { return QRect(column * w, row * h, w, h); };
        // Columns 0 to 3 hold the up or left arrow in four states, 4 to 7 the down or right arrow,
        // 8 to 10 the thumb's body and 11 to 13 its grip in three states. Column 14 remains plain
        // track, as do the cells from column 2 on in the last row.
        for (int column = 0; column < 15; ++column) {
            DrawFrame(painter, at(column), *looks.track, FrameArt(), sheet);
        }
        if (row == 2) {
            // The size boxes, for a right and a left vertical bar: a few grip dots.
            for (int box = 0; box < 2; ++box) {
                const QRect r = at(box);
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(looks.thumb->face.darker(130));
                // Six dots of 2 x 2 pixels form a triangle in the lower corner: i counts the
                // diagonals away from the corner and j runs along one. Box 0 fills the right
                // corner and box 1 mirrors it on the left, both two pixels clear of the edges.
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j <= i; ++j) {
                        const int x = box == 0 ? r.right() - 3 - 3 * j : r.left() + 2 + 3 * j;
                        painter.drawRect(x, r.bottom() - 3 - 3 * (i - j), 2, 2);
                    }
                }
                painter.restore();
            }
            // The last row has no arrows and no thumb.
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            DrawFrame(painter, at(i), *looks.arrow, StateArt(presses[i], vertical ? "up" : "left"),
                      sheet);
            DrawFrame(painter, at(4 + i), *looks.arrow,
                      StateArt(presses[i], vertical ? "down" : "right"), sheet);
        }
        // The sixth is taken across the bar, so from the width for a vertical one: 17 pixels give
        // an inset of 2.
        const int inset = std::max(1, (vertical ? w : h) / 6);
        for (int i = 0; i < 3; ++i) {
            // Body: rounded caps in the first and last four pixels, a flat band between.
            const QRect body = vertical ? at(8 + i).adjusted(inset, 0, -inset, 0)
                                        : at(8 + i).adjusted(0, inset, 0, -inset);
            Look rounded = *looks.thumb;
            // At most 3, so that the rounding ends within the four-pixel caps and does not reach
            // the band between them.
            rounded.radius = std::min(rounded.radius, 3);
            DrawFrame(painter, body, rounded, StateArt(presses[i]), sheet);
            // Grip: the flat band with three ridges.
            const QRect grip = at(11 + i);
            DrawThumbBand(painter, grip, vertical, looks, presses[i], inset, sheet);
            painter.save();
            painter.setPen(QPen(looks.thumb->face.darker(140), 1));
            // Ridges two pixels apart around the middle: in a cell 17 high they lie at rows 6, 8
            // and 10. They run across the bar and stop two pixels short of the band's sides.
            for (int k = -1; k <= 1; ++k) {
                if (vertical) {
                    const int y = grip.center().y() + 2 * k;
                    painter.drawLine(grip.left() + inset + 2, y, grip.right() - inset - 2, y);
                } else {
                    const int x = grip.center().x() + 2 * k;
                    painter.drawLine(x, grip.top() + inset + 2, x, grip.bottom() - inset - 2);
                }
            }
            painter.restore();
        }
    }
}

}  // namespace

// The image has to be allocated and cleared already, with columns x rows cells of the given size.
// The three looks are found by fixed names; the look that led here only said that a scroll bar is
// wanted.
bool DrawScrollSheet(QImage& image, QSize cell, int columns, int rows, const CLookSheet& sheet,
                     QString* error) {
    const ScrollLooks looks{sheet.Find("scroll arrow"), sheet.Find("scroll thumb"),
                            sheet.Find("scroll track")};
    if (!looks.arrow || !looks.thumb || !looks.track) {
        *error = "the looks \"scroll arrow\", \"scroll thumb\" and \"scroll track\" are needed";
        return false;
    }
    // The grid alone decides between the two layouts, so any other size is refused before painting
    // starts.
    const bool strip = columns == 7 && rows == 3;
    const bool frameBar = columns == 15 && rows == 3;
    if (!strip && !frameBar) {
        *error = "a scroll bar sheet has 7 x 3 or 15 x 3 cells";
        return false;
    }
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing);
    if (strip) {
        DrawStripSheet(painter, cell, looks, sheet);
    } else {
        DrawFrameBarSheet(painter, cell, looks, sheet);
    }
    return true;
}

}  // namespace SkinGen
