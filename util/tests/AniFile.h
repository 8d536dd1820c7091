// Builds .ani files for the cursor tests chunk by chunk, so that a case can break any part.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

namespace AniFile {

inline std::string U32s(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    }
    return out;
}

// A chunk whose size field says size (the data's own size unless given).
inline std::string Chunk(const std::string& id, const std::string& data, int64_t size = -1) {
    std::string out = id + U32s({static_cast<uint32_t>(size < 0 ? data.size() : size)}) + data;
    if (data.size() % 2 != 0) out += '\0';
    return out;
}

inline std::string List(const std::string& type, const std::vector<std::string>& chunks) {
    std::string data = type;
    for (const std::string& chunk : chunks) data += chunk;
    return Chunk("LIST", data);
}

inline std::string Riff(const std::vector<std::string>& chunks) {
    std::string body = "ACON";
    for (const std::string& chunk : chunks) body += chunk;
    return "RIFF" + U32s({static_cast<uint32_t>(body.size())}) + body;
}

constexpr uint32_t kIcon = 1, kSequence = 2;

inline std::string Header(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags = kIcon,
                          uint32_t size = 36) {
    return Chunk("anih", U32s({size, frames, steps, 0, 0, 0, 0, rate, flags}));
}

// A one-colour square with one transparent corner pixel.
inline QImage Square(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return image;
}

// An .ico file with one entry per image, each a bitmap of Qt's writer; type 2 with hot spots
// makes it a .cur.
inline std::string IconFile(const std::vector<QImage>& images, int type = 1,
                            const std::vector<QPoint>& hotSpots = {}) {
    std::string entries, pictures;
    for (std::size_t i = 0; i < images.size(); ++i) {
        QByteArray single;
        QBuffer buffer(&single);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "ico").write(images[i]);
        if (single.size() < 22) return {};
        std::string entry(single.constData() + 6, 16);
        if (i < hotSpots.size()) {
            entry.replace(4, 4,
                          U32s({static_cast<uint32_t>(hotSpots[i].x() | (hotSpots[i].y() << 16))}));
        }
        const auto offset = static_cast<uint32_t>(6 + 16 * images.size() + pictures.size());
        entry.replace(12, 4, U32s({offset}));
        entries += entry;
        pictures.append(single.constData() + 22, static_cast<std::size_t>(single.size() - 22));
    }
    std::string header("\0\0", 2);
    header += static_cast<char>(type);
    header += '\0';
    header += static_cast<char>(images.size());
    header += '\0';
    return header + entries + pictures;
}

inline std::string CursorFile(const QImage& image, QPoint hotSpot) {
    return IconFile({image}, 2, {hotSpot});
}

// A .cur whose one entry is a PNG picture (width and height 0 in the entry mean 256).
inline std::string PngCursorFile(const QImage& image, QPoint hotSpot) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    std::string out("\0\0\2\0\1\0", 6);  // reserved, type 2 (cursor), one entry
    out += static_cast<char>(image.width() & 0xFF);
    out += static_cast<char>(image.height() & 0xFF);
    out += std::string(2, '\0');
    out += std::string{static_cast<char>(hotSpot.x()), 0, static_cast<char>(hotSpot.y()), 0};
    out += U32s({static_cast<uint32_t>(png.size()), 22});
    return out + std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

}  // namespace AniFile
