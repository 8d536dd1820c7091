// QDImage: one picture of the updater's skin, 32 bits per pixel with premultiplied alpha, rows
// top-down (a QImage in Format_ARGB32_Premultiplied: bytes B, G, R, A). SkinImage: a named
// rectangle inside one, the form in which widgets refer to pictures. The registry owns both.
// User-interface thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

class QDImage {
  public:
    QDImage() = default;
    virtual ~QDImage() = default;
    QDImage(const QDImage&) = delete;
    QDImage& operator=(const QDImage&) = delete;

    // Makes a width x height image of transparent black. False, and no pixels, when it cannot
    // be made (a size of 0 or less, or no memory); drawing from such an image draws nothing.
    bool Create(int width, int height);

    bool IsValid() const { return !m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int Stride() const { return static_cast<int>(m_image.bytesPerLine()); }
    // The first pixel of row y; each is A << 24 | R << 16 | G << 8 | B, premultiplied.
    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(m_image.scanLine(y)); }
    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(m_image.constScanLine(y));
    }
    const QImage& Image() const { return m_image; }

  private:
    QImage m_image;
};

struct SkinImage {
    std::string name;  // "<atlas prefix>.<sub-image name>"
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QDImage* image = nullptr;  // not owned
};
