// Runs the skin generator on manifests written into a temporary folder, and compares the frames
// of what it drew.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "skin/tests/SkinFiles.h"

namespace SkinTest {

// The repository's look sheet, which the default skin is drawn from.
inline QString LookSheetPath() {
    const char* dir = std::getenv("LOBBY_SOURCE_DIR");
    return QString::fromUtf8(dir != nullptr ? dir : ".") + "/skins/looks.json";
}

// Writes each manifest (file name, text) into dir/skins beside a copy of the repository's look
// sheet (or the given sheet text), runs skingen on that folder into dir/out and returns its exit
// code, or -1 when it did not run.
inline int RunSkinGen(const QTemporaryDir& dir,
                      const std::vector<std::pair<QString, QByteArray>>& manifests,
                      const QStringList& flags = {}, const QByteArray* sheet = nullptr) {
    QDir().mkpath(dir.filePath("skins"));
    const QString sheetPath = dir.filePath("skins/looks.json");
    QFile::remove(sheetPath);
    if (sheet == nullptr) {
        if (!QFile::copy(LookSheetPath(), sheetPath)) return -1;
    } else {
        QFile file(sheetPath);
        if (!file.open(QIODevice::WriteOnly)) return -1;
        file.write(*sheet);
    }
    for (const auto& [name, text] : manifests) {
        QFile file(dir.filePath("skins/" + name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
        file.write(text);
    }
    QProcess process;
    process.start(QString::fromStdString(BinaryDir() + "skingen"),
                  flags + QStringList{dir.filePath("skins"), dir.filePath("out")});
    if (!process.waitForFinished(60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline QImage Output(const QTemporaryDir& dir, const QString& path) {
    return QImage(dir.filePath("out/" + path)).convertToFormat(QImage::Format_ARGB32);
}

// Frame index of a strip of frames of size frame, counted row by row.
inline QImage Frame(const QImage& strip, QSize frame, int index) {
    const int columns = frame.width() > 0 ? strip.width() / frame.width() : 1;
    return strip.copy((index % columns) * frame.width(), (index / columns) * frame.height(),
                      frame.width(), frame.height());
}

// The largest difference of alpha or a colour between two pixels.
inline int PixelDelta(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
}

// Pixels whose alpha or a colour differs by more than delta (of 255) between two pictures of
// one size.
inline int DifferingPixels(const QImage& a, const QImage& b, int delta = 10) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += PixelDelta(a.pixel(x, y), b.pixel(x, y)) > delta ? 1 : 0;
        }
    }
    return count;
}

// Enough changed pixels to tell two frames apart at their size.
inline int TellApart(QSize frame) { return std::max(6, frame.width() * frame.height() / 50); }

// Every two of the first frames of a strip can be told apart; the one pair same, when given,
// must be equal instead.
inline void ExpectFramesApart(const QImage& strip, QSize frame, int frames, int delta = 10,
                              std::pair<int, int> same = {-1, -1}) {
    for (int i = 0; i < frames; ++i) {
        for (int j = i + 1; j < frames; ++j) {
            const int differing =
                DifferingPixels(Frame(strip, frame, i), Frame(strip, frame, j), delta);
            if (std::make_pair(i, j) == same) {
                EXPECT_EQ(differing, 0) << "frames " << i << " and " << j;
            } else {
                EXPECT_GE(differing, TellApart(frame)) << "frames " << i << " and " << j;
            }
        }
    }
}

// The bounding box of the pixels that differ between two pictures of one size; null when none.
inline QRect DifferenceBox(const QImage& a, const QImage& b, int delta = 10) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (PixelDelta(a.pixel(x, y), b.pixel(x, y)) > delta) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

}  // namespace SkinTest
