/*
 * Turns one manifest entry into a finished strip of frames and saves such strips to disk.
 * RenderImageEntry checks the grid, finds or infers the look, reads the per-frame texts, and then
 * fills one FrameArt per cell for DrawFrame to paint. Scroll bar looks leave early for
 * DrawScrollSheet, and a wheel is drawn last, over the frames. Malformed entries end in Fail,
 * which sets the reason and returns false; the image may by then be partly drawn, so it should be
 * used only after true.
 */
#include "tools/skingen/ImageEntry.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>
#include <map>

#include "tools/skingen/Icons.h"
#include "tools/skingen/Wheel.h"

namespace SkinGen {

namespace {

// Limit for a side of the whole sheet, not of a single frame.
constexpr int kMaxSide = 8192;
constexpr int kIconSide = 64;

bool Fail(QString* error, const QString& text) {
    *error = text;
    return false;
}

// A key that is one text for every frame or a list of one text per frame; false when it is
// neither.
bool PerFrame(const QJsonObject& entry, const char* key, int count, QStringList* out) {
    // On true the list holds exactly count texts, so the frame loop can index it without a check.
    // For four frames, a single text is repeated four times, a missing key gives four empty texts,
    // and ["a", "b"] gives "a", "b" and two empty ones.
    out->clear();
    const QJsonValue value = entry[key];
    if (value.isUndefined() || value.isNull()) {
        for (int i = 0; i < count; ++i) *out << QString();
        return true;
    }
    if (value.isString()) {
        for (int i = 0; i < count; ++i) *out << value.toString();
        return true;
    }
    if (!value.isArray()) return false;
    const QJsonArray list = value.toArray();
    for (int i = 0; i < count; ++i) {
        // Places past the end of a short list are let through here; at() yields an undefined value
        // for them, which reads as an empty text. Surplus items are ignored.
        if (i < list.size() && !list[i].isString()) return false;
        *out << list.at(i).toString();
    }
    return true;
}

// FNV-1a: the same variant for a file name on every run and Qt version.
int StableHash(const QString& text) {
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash = (hash ^ static_cast<quint8>(byte)) * 16777619u;
    }
    // Kept to 0..996, so the result is not negative and leaves room for adding frame numbers.
    return static_cast<int>(hash % 997);
}

// The first variant of an entry: "variant", else the number its file name ends in (head and item
// pictures come as series "0.png", "1.png", ...), else a hash of the file name.
int FirstVariant(const QJsonObject& entry, const QString& file) {
    if (entry.contains("variant")) return entry["variant"].toInt();
    const QString stem = QFileInfo(file).completeBaseName();
    static const QRegularExpression trailing("(\\d+)$");
    const QRegularExpressionMatch match = trailing.match(stem);
    // Only the last six digits count, so that a long number cannot overflow: "head12.png" gives
    // 12, a stem ending in 1234567890 gives 567890.
    if (match.hasMatch()) return match.captured(1).right(6).toInt();
    // Lower case, so that a change of case in the manifest does not change the picture.
    return StableHash(file.toLower());
}

// Needs exactly four numbers. A width or height that is not a whole number reads as 0 and is
// refused by the size test. The rectangle may have been written even when the result is false.
bool ReadRect(const QJsonValue& value, QRect* rect) {
    const QJsonArray list = value.toArray();
    if (list.size() != 4) return false;
    for (const QJsonValue& v : list) {
        if (!v.isDouble()) return false;
    }
    *rect = QRect(list[0].toInt(), list[1].toInt(), list[2].toInt(), list[3].toInt());
    return rect->width() > 0 && rect->height() > 0;
}

bool ReadPanels(const QJsonObject& entry, const CLookSheet& sheet, std::vector<Panel>* panels,
                QString* error) {
    for (const QJsonValue& value : entry["panels"].toArray()) {
        Panel panel;
        QString lookName = "panel";
        // A bare array is the rectangle itself, in the look "panel" without caption or glyph; an
        // object may set all four.
        QJsonValue rect = value;
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            rect = object["rect"];
            lookName = object["look"].toString(lookName);
            panel.caption = object["caption"].toString();
            panel.glyph = object["glyph"].toString();
        }
        if (!ReadRect(rect, &panel.rect)) return Fail(error, "bad panel rectangle");
        panel.look = sheet.Find(lookName);
        // A scroll bar look is refused because DrawFrame paints nothing for that kind. The stored
        // pointer belongs to the sheet, which has to outlive the panels.
        if (!panel.look || panel.look->kind == LookKind::ScrollBar) {
            return Fail(error, "unknown panel look " + lookName);
        }
        if (!panel.glyph.isEmpty() && !GlyphNames().contains(panel.glyph)) {
            return Fail(error, "unknown glyph " + panel.glyph);
        }
        panels->push_back(panel);
    }
    return true;
}

bool Contains(const QString& stem, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (stem.contains(QLatin1String(word))) return true;
    }
    return false;
}

}  // namespace

QString InferLook(const QString& file, QSize frame, int columns, int rows,
                  const QStringList& names) {
    const QString stem = QFileInfo(file).completeBaseName().toLower();
    // The tests run from the most specific to the loosest, and the first match wins. Grid size
    // alone is not enough for a scroll bar: the file name must say "scroll" too.
    if (stem.contains("scroll") && rows == 3 && (columns == 7 || columns == 15)) {
        return "scrollbar";
    }
    const int count = columns * rows;
    bool allStates = !names.isEmpty();
    bool checkWords = false;
    for (const QString& name : names) {
        QString rest;
        // One name with another word in it, such as "vip1 disabled", clears allStates for good,
        // and the strip falls through to the icon and background tests.
        allStates = ParseFrameState(name, nullptr, &rest) && rest.isEmpty() && allStates;
        for (const QString& word : name.toLower().split(' ', Qt::SkipEmptyParts)) {
            // "selected" is left out although ParseFrameState reads it as checked: a strip of
            // "normal", "hover", "selected" becomes a button or tab, not a check box.
            checkWords = checkWords || word == "on" || word == "off" || word == "checked" ||
                         word == "unchecked";
        }
    }
    if ((allStates && checkWords) || (names.isEmpty() && columns == 4 && rows == 2)) {
        return stem.contains("radio") ? "radio" : "check";
    }
    if ((allStates && count > 1) || (names.isEmpty() && columns == 4 && rows == 1)) {
        if (Contains(stem, {"cls", "close"})) return "close button";
        return stem.contains("tab") ? "tab" : "button";
    }
    // Both sides must be within the limit. A 64 x 64 "bkg" is a panel, a 65 x 20 one a window.
    const bool small = frame.width() <= kIconSide && frame.height() <= kIconSide;
    if (Contains(stem, {"bkg", "bg"})) return small ? "panel" : "window";
    return small ? "icon" : "window";
}

bool RenderImageEntry(const QJsonObject& entry, const CLookSheet& sheet,
                      const RenderOptions& options, QImage* image, QString* error) {
    const QString file = entry["file"].toString();
    const QJsonArray size = entry["frame"].toArray();
    const int columns = entry["columns"].toInt(1);
    const int rows = entry["rows"].toInt(1);
    const int w = size.size() == 2 ? size[0].toInt() : 0;
    const int h = size.size() == 2 ? size[1].toInt() : 0;
    // Dividing the limit instead of multiplying the sizes avoids overflow. With three columns a
    // frame may be 8192 / 3 = 2730 pixels wide.
    if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0 || w > kMaxSide / columns ||
        h > kMaxSide / rows) {
        return Fail(error, "bad frame size or grid");
    }
    const int count = columns * rows;
    QStringList names;
    for (const QJsonValue& name : entry["frames"].toArray()) {
        if (!name.isString()) return Fail(error, "a frame name is not a text");
        names << name.toString();
    }
    const bool inferred = !entry.contains("look");
    const QString lookName =
        inferred ? InferLook(file, QSize(w, h), columns, rows, names) : entry["look"].toString();
    const Look* look = sheet.Find(lookName);
    if (!look) return Fail(error, "unknown look " + lookName);

    *image = QImage(w * columns, h * rows, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the frames are blended onto it.
    image->fill(Qt::transparent);
    if (look->kind == LookKind::ScrollBar) {
        return DrawScrollSheet(*image, QSize(w, h), columns, rows, sheet, error);
    }

    QStringList captions, shapes, colours;
    if (!PerFrame(entry, "caption", count, &captions)) return Fail(error, "bad caption");
    if (!PerFrame(entry, "shape", count, &shapes)) return Fail(error, "bad shape");
    if (!PerFrame(entry, "color", count, &colours)) return Fail(error, "bad color");
    const QJsonArray oldColours = entry["colors"].toArray();
    for (const QString& shape : shapes) {
        if (!shape.isEmpty() && !IsIconShape(shape)) return Fail(error, "unknown shape " + shape);
    }
    QString glyph = entry["glyph"].toString();
    if (!glyph.isEmpty() && !GlyphNames().contains(glyph)) {
        return Fail(error, "unknown glyph " + glyph);
    }
    // Only an inferred close button gets its cross by itself; an entry that names the look has to
    // name the glyph too.
    if (inferred && glyph.isEmpty() && lookName == "close button") glyph = "close";
    std::vector<Panel> panels;
    if (!ReadPanels(entry, sheet, &panels, error)) return false;
    QRect captionRect;
    if (entry.contains("caption rect") && !ReadRect(entry["caption rect"], &captionRect)) {
        return Fail(error, "bad caption rect");
    }

    const int firstVariant = FirstVariant(entry, file);
    std::map<QString, int> variants;  // the other words of the frame names, in first use
    QPainter painter(image);
    for (int index = 0; index < count; ++index) {
        const int row = index / columns, column = index % columns;
        FrameArt art;
        int variant = index;
        if (index < names.size()) {
            QString rest;
            ParseFrameState(names[index], &art.state, &rest);
            // Each new remaining word gets the next number; a known one keeps its own, as emplace
            // does not overwrite. "vip1", "vip1 disabled", "vip2" give 0, 0, 1, so both states of
            // vip1 show the same picture.
            variant = rest.isEmpty()
                          ? 0
                          : variants.emplace(rest, static_cast<int>(variants.size())).first->second;
        } else if (look->kind != LookKind::Icon && columns == 4) {
            // A strip without names: columns normal, hover, pressed, disabled; row 1 checked.
            art.state.press = static_cast<Press>(column);
            art.state.checked = row == 1;
        }
        art.variant = firstVariant + variant;
        art.caption = captions[index];
        art.captionRect = captionRect;
        art.font = entry["font"].toString();
        art.glyph = glyph;
        art.shape = shapes[index];
        // A "color" that cannot be read is an error, and it hides the old "colors" list for that
        // frame.
        if (!colours[index].isEmpty()) {
            art.colour = sheet.Colour(colours[index]);
            if (!art.colour.isValid()) return Fail(error, "colour " + colours[index] + " unknown");
        } else if (index < oldColours.size()) {
            art.colour = sheet.Colour(oldColours[index].toString());
        }
        art.panels = panels;
        if (options.debugNames) {
            art.debugLabel = QStringLiteral("%1 %2x%3")
                                 .arg(index < names.size() ? names[index] : QString::number(index))
                                 .arg(w)
                                 .arg(h);
        }
        DrawFrame(painter, QRect(column * w, row * h, w, h), *look, art, sheet);
    }
    // Releases the image before DrawWheel gets it, since only one painter may work on a QImage at
    // a time.
    painter.end();
    if (entry.contains("wheel")) {
        return DrawWheel(*image, entry["wheel"].toObject(), options.folder, sheet, error);
    }
    return true;
}

bool SaveSkinImage(const QImage& image, const QString& path, const CLookSheet& sheet) {
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    // The path keeps its name even when its suffix is not a format Qt can write; only the content
    // becomes PNG.
    if (!QImageWriter::supportedImageFormats().contains(format)) format = "png";
    if (format != "bmp" && format != "jpg" && format != "jpeg") {
        return image.save(path, format.constData());
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    const QColor behind = sheet.Colour("window");
    opaque.fill(behind.isValid() ? behind : QColor(Qt::white));
    // The temporary painter ends with this statement, so the picture is complete before it is
    // saved.
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque.save(path, format.constData());
}

}  // namespace SkinGen
