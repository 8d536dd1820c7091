/*
 * Sizes the widget to its picture at relayout, dropping to 0 x 0 when the image is not found, and
 * paints the picture before the base class's own drawing.
 */
#include "updater/ui/QDPicture.h"

#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

const SkinImage* QDPicture::PictureImage() const {
    return SkinImageRegistry::Instance().FindImage(GetProperty("Picture"));
}

QSize QDPicture::GetImageSize() const {
    const SkinImage* image = PictureImage();
    return image != nullptr ? QSize(image->width, image->height) : QSize(0, 0);
}

void QDPicture::Relayout() {
    const QSize size = GetImageSize();
    SetSize(size.width(), size.height());
}

void QDPicture::Draw(QDCanvas& canvas) {
    canvas.DrawImageInRect(PictureImage(), GetLocalRect(), 255);
    QDWidget::Draw(canvas);
}
