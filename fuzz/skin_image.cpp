// Skin images arrive in downloaded skin packages: the decoder must take any bytes, decoded or
// refused, never a crash. Only a PNG, a JPEG or a BMP is decoded; a decoded image is
// premultiplied, its colours each c * a / 255 of the file's (truncated), and opaque where the file
// has no alpha.
#include <stdlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "util/Image.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's runtime folder inside the target's own, which goes when the process ends: left to
    // itself Qt makes one in the temporary folder and leaves it there.
    ::setenv("XDG_RUNTIME_DIR", Fuzz::Folder("fuzz-image").c_str(), 1);
    // Kept to the end of the process: the image plugins are found through it.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QImage image = DecodeSkinImage(bytes);
    if (image.isNull()) return 0;
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.width() <= 0 ||
        image.height() <= 0) {
        std::abort();
    }
    // The file as Qt's reader of its format gives it, not multiplied, read into a cleared
    // picture as the lobby reads it (Qt leaves the rows a short BMP lacks unwritten).
    QByteArray bytesQt = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(size));
    QBuffer buffer(&bytesQt);
    buffer.open(QIODevice::ReadOnly);
    const char* format = bytes.starts_with("BM")                  ? "bmp"
                         : bytes.starts_with("\x89PNG\r\n\x1A\n") ? "png"
                         : bytes.starts_with("\xFF\xD8\xFF")      ? "jpeg"
                                                                  : nullptr;
    if (format == nullptr) std::abort();  // a skin image is a PNG, a JPEG or a BMP
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    QImage plain(reader.size(), reader.imageFormat());
    plain.fill(0);
    if (!reader.read(&plain) || plain.size() != image.size()) std::abort();
    const bool alpha = plain.hasAlphaChannel();
    plain.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* got = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* was = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const unsigned a = static_cast<unsigned>(qAlpha(was[x]));
            if (!alpha && a != 255) std::abort();
            const QRgb want = qRgba(qRed(was[x]) * a / 255, qGreen(was[x]) * a / 255,
                                    qBlue(was[x]) * a / 255, static_cast<int>(a));
            if (got[x] != want) std::abort();
        }
    }
    return 0;
}
