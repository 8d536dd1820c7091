// The look sheet of the default skin and the drawing of one frame in a look.
//
// A look sheet (skins/looks.json) declares one palette and the named looks drawn from it:
//   {"palette": {"accent": "40,120,215", ...},
//    "icon colors": ["red", "orange", ...],
//    "looks": {"button": {"kind": "box", "face": "button", "face2": "button deep",
//                         "border": "button line", "text": "text light", "mark": "accent dark",
//                         "radius": 4, "font": "宋体,12,0"},
//              "light button": {"base": "button", "face": "surface", ...}, ...}}
// Every colour of a look names a palette entry, so the whole skin changes with the palette. A
// look with "base" starts as a copy of that look. Everything here runs on the thread that owns
// the QGuiApplication (text needs its font database).
#pragma once

#include <QColor>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class QImage;
class QPainter;

namespace SkinGen {

// How a look is drawn. Box covers backgrounds, title bars, panels, rows, buttons, edit frames,
// progress bars, tips, menus and the scroll-bar parts; ScrollBar draws a whole cell sheet from the
// looks "scroll arrow", "scroll thumb" and "scroll track".
enum class LookKind { Box, Tab, Check, Radio, Icon, ScrollBar };

struct Look {
    QString name;
    LookKind kind = LookKind::Box;
    QColor face;        // top of the face; invalid: no face
    QColor faceBottom;  // bottom of the face's vertical gradient; face when the look is flat
    QColor border;      // the one-pixel border; invalid: none
    QColor text;        // captions and glyphs
    QColor mark;        // ticks, dots, the selection and the hover tint of light faces
    QColor selected;    // face of a checked (selected) frame; invalid: face tinted with mark
    int radius = 0;     // corner radius in pixels; 0: square corners; half a side: round
    QString font = QStringLiteral("宋体,12,0");
    QString shape;  // icons: a fixed shape ("person", "smiley"); empty: chosen by variant
};

// The four looks of a button strip's frames, and the check of a check-box row.
enum class Press { Normal, Hover, Pressed, Disabled };
struct FrameState {
    Press press = Press::Normal;
    bool checked = false;
    bool operator==(const FrameState&) const = default;
};

// Reads a frame name made of state words ("normal", "hover", "pressed", "disabled", "on",
// "off", "checked", "selected", and the synonyms "hot", "over", "down", "pushed", "disable",
// "unchecked"), e.g. "on hover". Words that are not state words are returned in rest (joined by
// one blank); the result is true when the name held at least one state word.
bool ParseFrameState(const QString& name, FrameState* state, QString* rest);

// The signs a frame can carry: close, min, max, left, right, up, down, plus, minus, tick, drop,
// menu, camera.
const QStringList& GlyphNames();

struct Look;

// A rectangle of a frame drawn in a look of its own in the normal state: the panels, edit frames
// and title bars that a window's layout places on its background.
struct Panel {
    QRect rect;  // in the frame
    const Look* look = nullptr;
    QString caption;
    QString glyph;
};

// What a frame shows besides its look.
struct FrameArt {
    FrameState state;
    QString caption;    // centred; shrunk to fit; never drawn outside the frame
    QRect captionRect;  // where the caption and glyph are centred, in the frame; empty: all of it
    QString font;       // font text ("宋体,12,0"); empty: the look's
    QString glyph;      // a small drawn sign (GlyphNames); empty: none
    QString shape;      // icons: the shape; empty: the look's, else chosen by variant
    QColor colour;      // icons: the shape's colour; other looks: the face in place of the look's
    int variant = 0;    // icons: picks the shape and colour that the frame does not name
    std::vector<Panel> panels;  // drawn over the look, under the debug label
    QString debugLabel;         // drawn small in the top-left corner when not empty
};

class CLookSheet {
  public:
    // Reads a sheet file; false with the reason when it cannot be read or is malformed.
    bool Load(const QString& path, QString* error);
    bool Read(const QJsonObject& sheet, QString* error);

    // The look of that name; null when the sheet does not declare it.
    const Look* Find(const QString& name) const;
    QStringList LookNames() const;
    // A palette colour by name, or a colour written "r,g,b" (old manifests give those); invalid
    // when it is neither.
    QColor Colour(const QString& nameOrRgb) const;
    // The colours icons take by variant, in order.
    const std::vector<QColor>& IconColours() const { return m_iconColours; }

  private:
    bool ReadLook(const QString& name, const QJsonObject& all, int depth, QString* error);

    std::map<QString, QColor> m_palette;
    std::map<QString, Look> m_looks;
    std::vector<QColor> m_iconColours;
};

// Draws one frame of a look over rect of painter's device (source over what is there; a frame
// alone is transparent outside its look's shape). A ScrollBar look draws nothing here (see
// DrawScrollSheet).
void DrawFrame(QPainter& painter, const QRect& rect, const Look& look, const FrameArt& art,
               const CLookSheet& sheet);

// Draws a scroll bar's cell sheet over the whole image: 7 x 3 cells (columns up arrow, down
// arrow, vertical thumb, track, left arrow, right arrow, horizontal thumb; rows normal, hover,
// pressed) or 15 x 3 cells (rows vertical, horizontal, size box; columns first arrow and second
// arrow in four states, thumb body in three, thumb grip in three, track). False with the reason
// for another grid or a sheet without the three scroll looks.
bool DrawScrollSheet(QImage& image, QSize cell, int columns, int rows, const CLookSheet& sheet,
                     QString* error);

}  // namespace SkinGen
