// Animated cursors of the default skin: an image entry whose file ends in ".ani" is written as a
// RIFF "ACON" file with one cursor (.cur) per frame of its strip, in strip order. Keys of such an
// entry besides those of every image entry:
//   "hotspot"  [x, y] in a frame; the frame's centre by default
//   "rate"     display time of every frame in jiffies (1/60 s); 30 by default
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <vector>

namespace SkinGen {

// The file's bytes: each frame as a one-entry cursor with hotSpot, every frame shown for jiffies.
// Empty when a frame cannot be encoded.
QByteArray BuildAniCursor(const std::vector<QImage>& frames, QPoint hotSpot, int jiffies);

// Cuts strip into the entry's frames and writes them to path; false with the reason for bad keys
// or a failed write.
bool SaveAniCursor(const QImage& strip, const QJsonObject& entry, const QString& path,
                   QString* error);

}  // namespace SkinGen
