/*
 * Builds a picture's pixel buffer, dropping the old one first so that failure leaves none.
 */
#include "updater/ui/QDImage.h"

bool QDImage::Create(int width, int height) {
    m_image = QImage();
    if (width <= 0 || height <= 0) return false;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    image.fill(0);
    m_image = std::move(image);
    return true;
}
