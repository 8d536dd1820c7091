/*
 * Paints a wheel of prizes onto an existing image from a JSON description, a look and a Lua prize
 * list. DrawWheel checks the description and the look first, then has ReadSectors run the prize
 * file, so nothing is painted when one of these steps fails. The sectors come back sorted by
 * angle, and the drawing relies on it: a sector's neighbours are the entries before and after it,
 * the last and first meeting across the top. The slices and their names go down first, the rim and
 * studs over them.
 */
#include "tools/skingen/Wheel.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "tools/skingen/Common.h"
#include "tools/skingen/Looks.h"
#include "util/Font.h"
#include "util/LuaWrapper.h"
#include "util/StringUtil.h"

namespace SkinGen {

namespace {

// A wheel of more prizes than this has sectors too thin to name.
constexpr int kMaxSectors = 64;

// The angle is the sector's middle; its edges follow from the neighbours' angles while drawing.
struct Sector {
    double angle = 0;  // degrees clockwise from the top
    QString name;
};

// The prizes of the file, by angle; as the window reads them: "awardnum", then "awardinfo%02d".
bool ReadSectors(const QString& path, std::vector<Sector>& sectors, QString* error) {
    CLuaWrapper lua;
    int count = 0;
    if (!lua.DoFile(path.toStdString()) || !lua.GetInt("awardnum", count) || count <= 0) {
        *error = "no prizes in " + path;
        return false;
    }
    if (count > kMaxSectors) {
        *error = path + " has more prizes than a wheel can show";
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        std::string key, name;
        FormatString(key, "awardinfo%02d", i);
        int angle = 0;
        // An entry lacking either value is skipped, so there may be fewer sectors than "awardnum"
        // says.
        if (!lua.GetInt(key + ".angle", angle) || !lua.GetString(key + ".name", name)) continue;
        // Brings the angle into 0 up to but not including 360: -30 becomes 330 and 390 becomes 30.
        // The inner fmod keeps the sign, hence the added turn and the second fmod.
        sectors.push_back(
            {std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0), QString::fromStdString(name)});
    }
    std::sort(sectors.begin(), sectors.end(),
              [](const Sector& a, const Sector& b) { return a.angle < b.angle; });
    if (sectors.empty()) *error = "no prize of " + path + " has an angle and a name";
    return !sectors.empty();
}

// Qt's angles run counter-clockwise from three o'clock; the wheel's clockwise from the top.
double QtAngle(double wheelAngle) { return 90.0 - wheelAngle; }

QPointF OnCircle(QPointF centre, double radius, double wheelAngle) {
    const double a = wheelAngle * std::numbers::pi / 180.0;
    // Image y grows downwards, so the cosine is negated: 0 lies above the centre, 90 to its right.
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

// The name across the sector's middle, shrunk to the sector's width.
void DrawName(QPainter& painter, QPointF centre, double radius, const Sector& sector, double span,
              const Look& look) {
    std::unique_ptr<QFont> made = CreateFontFromSpec(look.font.toStdString());
    QFont font = made ? *made : QFont();
    const double at = radius * 0.78;
    // The chord at the name's distance less a tenth, at most half the radius. With radius 268, a
    // span of 30 gives about 97 pixels, while a span of 60 would give 188 and is held to 134.
    const double room =
        std::min(2 * at * std::sin(span * std::numbers::pi / 360.0) * 0.9, radius * 0.5);
    int size = std::max(font.pixelSize(), 8);
    for (; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(sector.name) <= room) break;
    }
    // Size 8 is never measured in the loop, so it must be set here; a long name can still exceed
    // the room at that size.
    font.setPixelSize(size);
    painter.save();
    // The origin moves to the name's middle before turning, so the text rectangle is centred on
    // zero. At 120 degrees the text turns by -60.
    painter.translate(OnCircle(centre, at, sector.angle));
    // Names in the lower half turn about, so that none stands on its head.
    painter.rotate(sector.angle > 90 && sector.angle < 270 ? sector.angle - 180 : sector.angle);
    painter.setFont(font);
    painter.setPen(look.text);
    const QFontMetrics metrics(font);
    painter.drawText(QRectF(-room / 2, -metrics.height() / 2.0, room, metrics.height()),
                     Qt::AlignCenter | Qt::TextSingleLine, sector.name);
    painter.restore();
}

}  // namespace

bool DrawWheel(QImage& image, const QJsonObject& wheel, const QString& folder,
               const CLookSheet& sheet, QString* error) {
    const QJsonArray centreValue = wheel["centre"].toArray();
    const double radius = wheel["radius"].toDouble();
    const QString prizes = wheel["prizes"].toString();
    if (centreValue.size() != 2 || radius < 8 || !SafeRelative(prizes)) {
        *error = "a wheel needs a centre, a radius and its prize file";
        return false;
    }
    const QString lookName = wheel["look"].toString("wheel");
    const Look* look = sheet.Find(lookName);
    if (look == nullptr) {
        *error = "unknown wheel look " + lookName;
        return false;
    }
    std::vector<Sector> sectors;
    if (!ReadSectors(QDir(folder).filePath(prizes), sectors, error)) return false;

    const QPointF centre(centreValue[0].toDouble(), centreValue[1].toDouble());
    const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const size_t n = sectors.size();
    for (size_t i = 0; i < n; ++i) {
        // Halfway to each neighbour; one prize fills the disc.
        const Sector& before = sectors[(i + n - 1) % n];
        const Sector& after = sectors[(i + 1) % n];
        // The turn added or taken off keeps the edges in order across the top. Prizes at 0, 90 and
        // 300 give the first sector -30 to 45 and the last 195 to 330, which is the same edge as
        // -30.
        double from = n == 1 ? 0 : (before.angle + sectors[i].angle - (i == 0 ? 360 : 0)) / 2;
        double to = n == 1 ? 360 : (sectors[i].angle + after.angle + (i + 1 == n ? 360 : 0)) / 2;
        QPainterPath slice;
        slice.moveTo(centre);
        // The sweep is negative because Qt counts counter-clockwise.
        slice.arcTo(disc, QtAngle(from), -(to - from));
        slice.closeSubpath();
        // Neighbours differ: the two faces in turn, and a third colour closes an odd ring.
        QColor fill = i % 2 == 0 ? look->face : look->faceBottom;
        // In an odd ring the first and last indices are both even, such as 0 and 4 of five, and
        // would share a face where they meet.
        if (n % 2 == 1 && n > 1 && i + 1 == n) {
            fill = look->selected.isValid() ? look->selected : look->mark.lighter(160);
        }
        painter.fillPath(slice, fill);
        painter.strokePath(slice, QPen(look->border, 1.5));
        DrawName(painter, centre, radius, sectors[i], to - from, *look);
    }
    // The rim, studded between the sectors.
    const double rim = std::max(4.0, radius * 0.03);
    painter.setPen(QPen(look->border, rim));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen, so the rim's outer edge lies on the radius.
    painter.drawEllipse(disc.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look->mark);
    for (size_t i = 0; i < n; ++i) {
        // The same angle as the sector's end edge above, so each stud sits on a dividing line.
        const double between =
            n == 1 ? 0
                   : (sectors[i].angle + sectors[(i + 1) % n].angle + (i + 1 == n ? 360 : 0)) / 2;
        painter.drawEllipse(OnCircle(centre, radius - rim / 2, between), rim * 0.6, rim * 0.6);
    }
    return true;
}

}  // namespace SkinGen
