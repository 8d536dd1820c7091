/*
 * Paints skin atlases from JSON entries: one PNG per colour variant, each with an XML file beside
 * it that names the sub-images and their places. ReadAtlases checks the entries and collects them;
 * WriteAtlases later expands them again, packs the sub-images and draws them. The writing half
 * does not repeat the palette and path checks, so its entries must have come through ReadAtlases.
 * All variants of an atlas share one packing, so a sub-image lies at the same place in each.
 */
#include "tools/skingen/Atlases.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <set>
#include <string>

#include "tools/skingen/Common.h"
#include "util/CodePage.h"

namespace SkinGen {

namespace {

constexpr int kMaxSide = 2048;
constexpr int kRowWidth = 512;  // sub-images are packed in rows up to this width
constexpr int kGap = 1;         // transparent pixels between them, so stretching never bleeds

// One sub-image of an atlas: its full name inside the atlas, size, look and fill key.
struct Sub {
    QString name;
    int width = 0;
    int height = 0;
    QJsonObject look;
    QString fill;
    // In atlas pixels; empty until Pack sets it.
    QRect place;
};

// Takes "r,g,b" or "r,g,b,a" with values from 0 to 255, spaces around them allowed; without the
// fourth, alpha is 255. On failure colour keeps its old value, which Colour relies on for its
// transparent fallback.
bool ParseColour(const QString& text, QColor& colour) {
    const QStringList parts = text.split(',');
    if (parts.size() != 3 && parts.size() != 4) return false;
    int values[4] = {0, 0, 0, 255};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 255) return false;
    }
    colour = QColor(values[0], values[1], values[2], values[3]);
    return true;
}

// The sub-images an atlas entry stands for, states expanded; false on a bad entry.
bool Expand(const QJsonObject& atlas, std::vector<Sub>& subs, QString& error) {
    // Covers the whole atlas, so names made from different entries may not meet either.
    std::set<QString> names;
    for (const QJsonValue& value : atlas["images"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QString name = entry["name"].toString();
        const QJsonArray size = entry["size"].toArray();
        // A size that is not a pair becomes 0 and is refused by the check below.
        const int w = size.size() == 2 ? size[0].toInt() : 0;
        const int h = size.size() == 2 ? size[1].toInt() : 0;
        if (name.isEmpty() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            error = "bad sub-image " + name;
            return false;
        }
        const QJsonArray states = entry["states"].toArray();
        const QJsonArray fills = entry["fills"].toArray();
        // Fills belong to states by position, so the counts must match. An entry with fills but no
        // states is refused too.
        if (!fills.isEmpty() && fills.size() != states.size()) {
            error = name + ": fills and states differ in number";
            return false;
        }
        const int count = states.isEmpty() ? 1 : static_cast<int>(states.size());
        for (int i = 0; i < count; ++i) {
            Sub sub;
            // The name "Button" with the states "_n" and "_h" gives "Button_n" and "Button_h";
            // without states the name stands alone.
            sub.name = states.isEmpty() ? name : name + states[i].toString();
            sub.width = w;
            sub.height = h;
            sub.look = entry;
            sub.fill = fills.isEmpty() ? entry["fill"].toString() : fills[i].toString();
            if (!names.insert(sub.name).second) {
                error = "sub-image " + sub.name + " is named twice";
                return false;
            }
            subs.push_back(sub);
        }
    }
    if (subs.empty()) error = "an atlas without sub-images";
    return !subs.empty();
}

// Every palette key a sub-image uses must be in each variant's palette.
bool CheckPalettes(const QJsonObject& atlas, const std::vector<Sub>& subs, QString& error) {
    std::set<QString> suffixes;
    const QJsonArray variants = atlas["variants"].toArray();
    if (variants.isEmpty()) {
        error = "an atlas without variants";
        return false;
    }
    for (const QJsonValue& value : variants) {
        const QJsonObject variant = value.toObject();
        const QString suffix = variant["suffix"].toString();
        // The suffix becomes part of a file name, so it must not lead into another directory, and
        // a repeated one would overwrite the files of the earlier variant. An empty suffix is
        // allowed, once.
        if (suffix.contains('/') || suffix.contains('\\') || suffix.contains("..") ||
            !suffixes.insert(suffix).second) {
            error = "bad or repeated variant suffix \"" + suffix + "\"";
            return false;
        }
        const QJsonObject palette = variant["palette"].toObject();
        for (const Sub& sub : subs) {
            // The fill is the one key a sub-image must have; border, ink and band are optional and
            // are skipped below when empty.
            if (sub.fill.isEmpty()) {
                error = sub.name + ": no fill";
                return false;
            }
            for (const QString& key :
                 {sub.fill, sub.look["border"].toString(), sub.look["ink"].toString(),
                  sub.look["band"].toObject()["fill"].toString()}) {
                QColor colour;
                if (key.isEmpty()) continue;
                // The colour itself is thrown away: this only proves that the later drawing will
                // find and parse it.
                if (!ParseColour(palette[key].toString(), colour)) {
                    error =
                        sub.name + ": colour \"" + key + "\" missing in variant \"" + suffix + "\"";
                    return false;
                }
            }
        }
    }
    return true;
}

// Rows left to right, each as high as its highest sub-image; the atlas's size.
QSize Pack(std::vector<Sub>& subs) {
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (Sub& sub : subs) {
        // The test for x > 0 lets a sub-image wider than the row limit have a row to itself; the
        // atlas grows to its width.
        if (x > 0 && x + sub.width > kRowWidth) {
            x = 0;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        sub.place = QRect(x, y, sub.width, sub.height);
        x += sub.width + kGap;
        rowHeight = std::max(rowHeight, sub.height);
        // QRect's right() is the last column inside, hence the 1.
        width = std::max(width, sub.place.right() + 1);
    }
    return QSize(width, y + rowHeight);
}

QColor Colour(const QJsonObject& palette, const QString& key) {
    QColor colour(Qt::transparent);
    if (!key.isEmpty()) ParseColour(palette[key].toString(), colour);
    return colour;
}

// Sizes the shape by a quarter of the shorter side, but at least 2. In a 16x12 place s is 3, so
// "up" has its tip 3 pixels above the centre and its base 1 below. An empty or unknown name draws
// nothing.
void DrawShape(QPainter& painter, const QString& shape, const QRect& r, const QColor& ink) {
    const QPoint c = r.center();
    const int s = std::max(2, std::min(r.width(), r.height()) / 4);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(ink);
    if (shape == "up") {
        painter.drawPolygon(QPolygon({QPoint(c.x(), c.y() - s), QPoint(c.x() - s, c.y() + s / 2),
                                      QPoint(c.x() + s, c.y() + s / 2)}));
    } else if (shape == "down") {
        painter.drawPolygon(QPolygon({QPoint(c.x(), c.y() + s), QPoint(c.x() - s, c.y() - s / 2),
                                      QPoint(c.x() + s, c.y() - s / 2)}));
    } else if (shape == "left") {
        painter.drawPolygon(QPolygon({QPoint(c.x() - s, c.y()), QPoint(c.x() + s / 2, c.y() - s),
                                      QPoint(c.x() + s / 2, c.y() + s)}));
    } else if (shape == "right") {
        painter.drawPolygon(QPolygon({QPoint(c.x() + s, c.y()), QPoint(c.x() - s / 2, c.y() - s),
                                      QPoint(c.x() - s / 2, c.y() + s)}));
    } else if (shape == "grip-h") {  // three lines across a vertical thumb
        // Three lines two pixels apart, at -2, 0 and +2 from the centre.
        for (int i = -1; i <= 1; ++i) {
            painter.drawLine(r.left() + 1, c.y() + 2 * i, r.right() - 1, c.y() + 2 * i);
        }
    } else if (shape == "grip-v") {
        for (int i = -1; i <= 1; ++i) {
            painter.drawLine(c.x() + 2 * i, r.top() + 1, c.x() + 2 * i, r.bottom() - 1);
        }
    } else if (shape == "cross") {
        painter.drawLine(c.x() - s, c.y() - s, c.x() + s, c.y() + s);
        painter.drawLine(c.x() - s, c.y() + s, c.x() + s, c.y() - s);
    } else if (shape == "dash") {
        painter.drawRect(c.x() - s, c.y() + s / 2, 2 * s, 1);
    }
}

// Paints from back to front: fill, band, border, shape, label. Save and restore keep the clip, pen
// and font of one sub-image from reaching the next.
void DrawSub(QPainter& painter, const Sub& sub, const QJsonObject& palette) {
    const QJsonObject& look = sub.look;
    const QRect r = sub.place;
    const int radius = look["radius"].toInt(0);
    painter.save();
    // Without smoothing, the rounded edge has no half-transparent pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(r), radius, radius);
    painter.setClipPath(outline);  // corners outside the rounding stay transparent
    painter.fillRect(r, Colour(palette, sub.fill));
    const QJsonObject band = look["band"].toObject();
    if (band["height"].toInt() > 0) {
        // The band starts at the top edge; one higher than the sub-image is cut off by the clip.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), band["height"].toInt()),
                         Colour(palette, band["fill"].toString()));
    }
    if (!look["border"].toString().isEmpty()) {
        painter.setPen(QPen(Colour(palette, look["border"].toString()), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the half-pixel inset puts the line on the outermost
        // pixels: for a width of 10 the path runs from 0.5 to 9.5. Without it, half the line would
        // fall outside the clip.
        painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    const QColor ink = Colour(palette, look["ink"].toString());
    DrawShape(painter, look["shape"].toString(), r, ink);
    const QString label = look["label"].toString();
    if (!label.isEmpty()) {
        QFont font = painter.font();
        // Two thirds of the height, kept between 6 and 12: a height of 15 gives 10, one of 30
        // gives 12.
        font.setPixelSize(std::max(6, std::min(12, r.height() * 2 / 3)));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(r, Qt::AlignCenter, label);
    }
    painter.restore();
}

// "<stem><suffix>.<extension>" of a path "<stem>.xml".
QString WithSuffix(const QString& xmlPath, const QString& suffix, const QString& extension) {
    // The 4 is the length of ".xml", an ending ReadAtlases insists on. "ui/main.xml" with "_red"
    // and "png" gives "ui/main_red.png".
    return xmlPath.left(xmlPath.size() - 4) + suffix + "." + extension;
}

bool WriteAtlas(const QJsonObject& atlas, const QString& programDir) {
    std::vector<Sub> subs;
    QString error;
    if (!Expand(atlas, subs, error)) return Fail(error);
    // Must come before any drawing, as it sets the places that both DrawSub and the XML use.
    const QSize size = Pack(subs);
    const QString xml = atlas["xml"].toString();
    const QString prefix = atlas["name"].toString();
    for (const QJsonValue& value : atlas["variants"].toArray()) {
        const QJsonObject variant = value.toObject();
        const QString suffix = variant["suffix"].toString();
        const QJsonObject palette = variant["palette"].toObject();

        QImage image(size, QImage::Format_ARGB32);  // saved as 8-bit RGBA
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const Sub& sub : subs) DrawSub(painter, sub, palette);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString pngPath = QDir(programDir).filePath(WithSuffix(xml, suffix, "png"));
        // The XML goes to the same directory, so this serves both files.
        QDir().mkpath(QFileInfo(pngPath).path());
        if (!image.save(pngPath, "PNG")) return Fail("cannot write " + pngPath);

        // Built as UTF-8 and converted before writing, since the declaration names another
        // encoding. The image is named without a directory because it lies beside the XML.
        std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Skin Imagefile=\"" +
                           QFileInfo(pngPath).fileName().toStdString() + "\" Name=\"" +
                           prefix.toStdString() + "\" RelativePath=\"1\">\n";
        for (const Sub& sub : subs) {
            text += "  <Image Name=\"" + sub.name.toStdString() + "\" XPos=\"" +
                    std::to_string(sub.place.x()) + "\" YPos=\"" + std::to_string(sub.place.y()) +
                    "\" Width=\"" + std::to_string(sub.width) + "\" Height=\"" +
                    std::to_string(sub.height) + "\"/>\n";
        }
        text += "</Skin>\n";
        const std::string gbk = Utf8ToAnsi(text);
        QFile out(QDir(programDir).filePath(WithSuffix(xml, suffix, "xml")));
        // Opened without the Text flag, so the converted bytes go out unchanged; a short write
        // counts as a failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(gbk.data(), static_cast<qint64>(gbk.size())) !=
                static_cast<qint64>(gbk.size())) {
            return Fail("cannot write " + out.fileName());
        }
    }
    return true;
}

}  // namespace

// Appends to atlases, so calls with different roots can fill one list. Entries accepted before a
// bad one stay in it.
bool ReadAtlases(const QJsonArray& entries, const QString& root, const QString& where,
                 std::vector<QJsonObject>& atlases) {
    for (const QJsonValue& value : entries) {
        QJsonObject atlas = value.toObject();
        const QString xml = atlas["xml"].toString();
        if (!SafeRelative(xml) || !xml.endsWith(".xml") || atlas["name"].toString().isEmpty()) {
            return Fail(where + ": bad atlas " + xml);
        }
        // Expanded only to be checked; the list keeps the JSON, and WriteAtlas expands it anew.
        std::vector<Sub> subs;
        QString error;
        if (!Expand(atlas, subs, error) || !CheckPalettes(atlas, subs, error)) {
            return Fail(where + ": " + xml + ": " + error);
        }
        // With the root "skin", "ui/a.xml" becomes "skin/ui/a.xml". The comparison below uses this
        // full path, so it also finds a repeat from an earlier call with the same root.
        atlas["xml"] = root.isEmpty() ? xml : root + "/" + xml;
        for (const QJsonObject& known : atlases) {
            if (known["xml"] == atlas["xml"]) return Fail(where + ": " + xml + " is named twice");
        }
        atlases.push_back(atlas);
    }
    return true;
}

// Stops at the first atlas that fails; files written before it remain.
bool WriteAtlases(const std::vector<QJsonObject>& atlases, const QString& programDir) {
    for (const QJsonObject& atlas : atlases) {
        if (!WriteAtlas(atlas, programDir)) return false;
    }
    return true;
}

}  // namespace SkinGen
