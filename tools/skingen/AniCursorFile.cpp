/*
 * Turns a strip of frames into an animated cursor file. SaveAniCursor checks the entry's keys and
 * cuts the strip, BuildAniCursor encodes each frame through CursorFile and nests the results in
 * RIFF chunks, and the bytes are then written in one go. The Put helpers write little-endian, as
 * RIFF and icon files require, whatever the machine's own order.
 */
#include "tools/skingen/AniCursorFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QSaveFile>
#include <cstdint>

namespace SkinGen {

namespace {

constexpr uint32_t kIconFrames = 0x1;  // the frames are .ico/.cur files

void PutU32(QByteArray& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>(value >> (8 * i)));
}

void PutU16At(QByteArray& out, int at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

// The size field leaves out the padding byte that keeps chunks at even offsets: 5 bytes of data
// give a size of 5 but take 4 + 4 + 5 + 1 = 14 bytes.
void PutChunk(QByteArray& out, const char* id, const QByteArray& data) {
    out.append(id, 4);
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.append(data);
    if (data.size() % 2 != 0) out.append('\0');
}

// Qt writes the frame as an icon file; a cursor file is the same with type 2 and the hot spot
// in place of the entry's planes and bit count.
QByteArray CursorFile(const QImage& frame, QPoint hotSpot) {
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // 22 bytes are the 6-byte file header and one 16-byte directory entry, so the offsets patched
    // below exist.
    if (!writer.write(frame.convertToFormat(QImage::Format_ARGB32)) || file.size() < 22) {
        return {};
    }
    PutU16At(file, 2, 2);
    PutU16At(file, 6 + 4, static_cast<uint16_t>(hotSpot.x()));
    PutU16At(file, 6 + 6, static_cast<uint16_t>(hotSpot.y()));
    return file;
}

}  // namespace

QByteArray BuildAniCursor(const std::vector<QImage>& frames, QPoint hotSpot, int jiffies) {
    // The list type is part of the LIST chunk's data and so counts in its size.
    QByteArray list("fram");
    for (const QImage& frame : frames) {
        const QByteArray cursor = CursorFile(frame, hotSpot);
        if (cursor.isEmpty()) return {};
        PutChunk(list, "icon", cursor);
    }
    QByteArray header;
    // Nine fields of four bytes each, this one included.
    PutU32(header, 36);                                    // header size
    PutU32(header, static_cast<uint32_t>(frames.size()));  // frames
    PutU32(header, static_cast<uint32_t>(frames.size()));  // steps, one per frame in order
    for (int i = 0; i < 4; ++i) PutU32(header, 0);         // width, height, bits, planes: unused
    PutU32(header, static_cast<uint32_t>(jiffies));
    PutU32(header, kIconFrames);

    QByteArray body("ACON");
    PutChunk(body, "anih", header);
    PutChunk(body, "LIST", list);
    QByteArray file("RIFF");
    // Counts "ACON" and the chunks, but not the eight bytes of "RIFF" and the size itself.
    PutU32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

bool SaveAniCursor(const QImage& strip, const QJsonObject& entry, const QString& path,
                   QString* error) {
    const QJsonArray size = entry["frame"].toArray();
    const int w = size.at(0).toInt(), h = size.at(1).toInt();
    if (w <= 0 || h <= 0 || w > 256 || h > 256) {
        *error = "a cursor's frame is 1 to 256 pixels a side";
        return false;
    }
    QPoint hotSpot(w / 2, h / 2);
    if (entry.contains("hotspot")) {
        const QJsonArray spot = entry["hotspot"].toArray();
        // The default of -1 makes a missing or non-numeric coordinate fail the range check below.
        hotSpot = QPoint(spot.at(0).toInt(-1), spot.at(1).toInt(-1));
        if (spot.size() != 2 || hotSpot.x() < 0 || hotSpot.y() < 0 || hotSpot.x() >= w ||
            hotSpot.y() >= h) {
            *error = "the hot spot is not [x, y] in the frame";
            return false;
        }
    }
    const int jiffies = entry["rate"].toInt(30);
    if (jiffies <= 0) {
        *error = "bad rate";
        return false;
    }
    std::vector<QImage> frames;
    // Only whole frames are cut, row by row: a strip of 100x32 with 32x32 frames gives three, at x
    // = 0, 32 and 64, and the last 4 columns are dropped.
    for (int y = 0; y + h <= strip.height(); y += h) {
        for (int x = 0; x + w <= strip.width(); x += w) frames.push_back(strip.copy(x, y, w, h));
    }
    const QByteArray bytes = BuildAniCursor(frames, hotSpot, jiffies);
    // QSaveFile puts the bytes in place only on commit, so a failed write leaves an existing file
    // as it was.
    QSaveFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace SkinGen
