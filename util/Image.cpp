#include "util/Image.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "util/FileBytes.h"
#include "util/Path.h"

namespace {

// Decoded pictures by file, with the bytes they were decoded from (their size and hash). The
// cache does not keep a picture alive: it goes with the last image drawn from it.
struct CachedImage {
    size_t size = 0;
    size_t hash = 0;
    std::weak_ptr<const QImage> pixels;
};
struct ImageCache {
    std::mutex lock;
    std::unordered_map<std::string, CachedImage> images;
};
ImageCache& Cache() {
    static ImageCache cache;
    return cache;
}

// An image over the picture's pixels, read-only (a change copies them first), that holds the
// picture until it and its copies go.
std::unique_ptr<QImage> ImageOver(std::shared_ptr<const QImage> pixels) {
    const QImage& picture = *pixels;
    auto* hold = new std::shared_ptr<const QImage>(std::move(pixels));
    return std::make_unique<QImage>(
        picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
        picture.format(),
        [](void* info) { delete static_cast<std::shared_ptr<const QImage>*>(info); }, hold);
}

void DropExpiredLocked(ImageCache& cache) {
    std::erase_if(cache.images, [](const auto& entry) { return entry.second.pixels.expired(); });
}

// The format of a skin image by its first bytes: PNG, JPEG or BMP, nothing else.
const char* SkinImageFormat(const std::string& bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.starts_with("BM")) return "bmp";
    return nullptr;
}

// A cleared picture of the size and format the reader's header gives, to read into: Qt's BMP
// reader leaves the rows a short file lacks as the allocator gave them, so that the picture
// would show whatever that memory held before. Null beyond the reader's own allocation limit
// (it refuses such a picture), and when the header gives no size.
QImage ClearedPicture(const QImageReader& reader) {
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || size.isEmpty() || format == QImage::Format_Invalid) return QImage();
    const int limitMb = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    const qint64 bits =
        qint64(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel();
    if (bits / 8 > (qint64(limitMb) << 20)) return QImage();
    QImage picture(size, format);
    if (!picture.isNull()) picture.fill(0);
    return picture;
}

}  // namespace

QImage DecodeSkinImage(const std::string& bytes) {
    // Only the three formats a skin holds: Qt would also take a GIF, whose few bytes can ask for
    // a picture of a hundred megabytes that takes seconds to fill.
    const char* format = SkinImageFormat(bytes);
    if (format == nullptr) return QImage();
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // that format's reader alone
    QImage image = ClearedPicture(reader);
    if (!reader.read(&image)) return QImage();
    if (image.hasAlphaChannel()) {
        // Premultiplied by hand: Qt rounds, and the stored pictures must match these values.
        image.convertTo(QImage::Format_ARGB32);
        PremultiplyAlpha(image);
    } else {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);  // opaque
    }
    return image;
}

std::unique_ptr<QImage> LoadSkinImage(std::string_view path) {
    const std::string file = FindFileNoCase(path);
    std::string bytes;
    if (!ReadFileBytes(file, bytes) || bytes.empty()) return nullptr;
    const size_t hash = std::hash<std::string>{}(bytes);
    // One picture for the names of one file: "a/../common/x.png" is "common/x.png".
    const std::string key = std::filesystem::path(file).lexically_normal().string();
    ImageCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto found = cache.images.find(key);
        if (found != cache.images.end() && found->second.size == bytes.size() &&
            found->second.hash == hash) {
            if (auto pixels = found->second.pixels.lock()) return ImageOver(std::move(pixels));
        }
    }
    QImage image = DecodeSkinImage(bytes);
    if (image.isNull()) return nullptr;
    auto pixels = std::make_shared<const QImage>(std::move(image));
    std::lock_guard<std::mutex> guard(cache.lock);
    DropExpiredLocked(cache);
    cache.images[key] = CachedImage{bytes.size(), hash, pixels};
    return ImageOver(std::move(pixels));
}

size_t SkinImageCacheSize() {
    ImageCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    DropExpiredLocked(cache);
    return cache.images.size();
}

size_t SkinImageCacheBytes() {
    ImageCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    size_t bytes = 0;
    for (const auto& [key, entry] : cache.images) {
        if (const auto pixels = entry.pixels.lock())
            bytes += static_cast<size_t>(pixels->sizeInBytes());
    }
    return bytes;
}

void PremultiplyAlpha(QImage& image) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    // Bytes blue, green, red, alpha; (c * a) / 255 truncated, as an exact multiply and shift.
    // bits() detaches once, and only an image that shares its pixels.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = bits + y * stride;
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const unsigned a = p[3];
            p[0] = static_cast<uchar>((p[0] * a * 0x8081u) >> 23);
            p[1] = static_cast<uchar>((p[1] * a * 0x8081u) >> 23);
            p[2] = static_cast<uchar>((p[2] * a * 0x8081u) >> 23);
        }
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

void GrayImage(QImage& image) {
    if (image.isNull()) return;
    if (image.depth() != 32) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = (30 * qBlue(p[x]) + 51 * qGreen(p[x]) + 19 * qRed(p[x])) / 100;
            p[x] = qRgba(v, v, v, qAlpha(p[x]));
        }
    }
}

int TextFlagsFromDt(unsigned dt) {
    int flags = 0;
    if ((dt & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((dt & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if ((dt & DT_SINGLELINE) != 0) {
        flags |= Qt::TextSingleLine;
        if ((dt & DT_VCENTER) != 0) {
            flags |= Qt::AlignVCenter;
        } else if ((dt & DT_BOTTOM) != 0) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
    }
    if ((dt & DT_WORDBREAK) != 0) flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

void DrawOnce(QPainter& painter, const QRect& rect, int flags, const QString& text,
              const QColor& color) {
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

// Keeps the painter's pen, font and background mode around a text draw.
class TextScope {
  public:
    TextScope(QPainter& painter, const QFont* font) : m_painter(painter) {
        m_painter.save();
        m_painter.setBackgroundMode(Qt::TransparentMode);
        if (font != nullptr) m_painter.setFont(*font);
    }
    ~TextScope() { m_painter.restore(); }
    TextScope(const TextScope&) = delete;
    TextScope& operator=(const TextScope&) = delete;

  private:
    QPainter& m_painter;
};

void RoundRect(QPainter& painter, COLORREF pen, const QBrush& brush, int left, int top, int right,
               int bottom) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(pen), 1));
    painter.setBrush(brush);
    // The pen runs inside the rectangle: its right and bottom edges are outside, as in GDI.
    painter.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), 2.5, 2.5);
    painter.restore();
}

}  // namespace

void DrawTextPlain(QPainter& painter, const QFont* font, const Rect& rect, int flags,
                   const QString& text, COLORREF color) {
    TextScope scope(painter, font);
    DrawOnce(painter, rect.ToQRect(), flags, text, ToQColor(color));
}

void DrawTextOutlined(QPainter& painter, const QFont* font, const QString& text, COLORREF textColor,
                      COLORREF outlineColor, int left, int top, int right, int bottom) {
    TextScope scope(painter, font);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
    const QRect rect = Rect{left, top, right, bottom}.ToQRect();
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            DrawOnce(painter, rect.translated(i, j), flags, text, ToQColor(outlineColor));
        }
    }
    DrawOnce(painter, rect.translated(1, 1), flags, text, ToQColor(textColor));
}

void DrawTextShadow(QPainter& painter, const QFont* font, const QString& text, int flags,
                    COLORREF color, const Rect& rect) {
    TextScope scope(painter, font);
    const QRect box = rect.ToQRect();
    DrawOnce(painter, box.translated(1, 1), flags, text, Qt::black);
    DrawOnce(painter, box, flags, text, ToQColor(color));
}

void FillRoundRect(QPainter& painter, COLORREF border, COLORREF fill, int left, int top, int right,
                   int bottom) {
    RoundRect(painter, border, QBrush(ToQColor(fill)), left, top, right, bottom);
}

void FrameRoundRect(QPainter& painter, COLORREF color, int left, int top, int right, int bottom) {
    RoundRect(painter, color, Qt::NoBrush, left, top, right, bottom);
}
