// Small skins built by the tests: strips of flat-colour frames in a temporary folder.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

namespace SkinTest {

// Writes a strip of columns x rows frames of w x h; frame i is colours[i] (row by row).
inline std::string WriteStrip(const QTemporaryDir& dir, const QString& name, int w, int h,
                              int columns, int rows, const std::vector<QColor>& colours) {
    QImage image(w * columns, h * rows, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < columns * rows; ++i) {
        painter.fillRect((i % columns) * w, (i / columns) * h, w, h,
                         colours[static_cast<size_t>(i) % colours.size()]);
    }
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path.toStdString();
}

// The build's program directory, where the default skin is generated.
inline std::string BinaryDir() {
    const char* dir = std::getenv("LOBBY_BINARY_DIR");
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

// An off-screen surface of a known background colour.
inline QImage Surface(int w, int h, QColor background = QColor(0, 0, 0)) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

}  // namespace SkinTest
