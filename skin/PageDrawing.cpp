/*
 * Gives embedded pages one way to set up their window, build their buttons, reload pictures and
 * draw them. The drawing functions keep no state: the caller passes the painter and the picture on
 * each call. Both strip functions get their source rectangle from FrameSource, whose empty result
 * means nothing is drawn.
 */
#include "skin/PageDrawing.h"

#include <QPainter>
#include <QWidget>

#include "skin/BtnGoup.h"
#include "skin/IBtnGroup.h"
#include "skin/SkinAssets.h"

namespace {

// The source rectangle of a frame; empty when there is none.
QRect FrameSource(const QImage* strip, int frames, int index) {
    if (strip == nullptr || frames <= 0 || index < 0 || index >= frames) return {};
    // Rounds down: a strip 100 wide with 3 frames gives 33 each, so frame 2 starts at 66 and the
    // last column is left out.
    const int w = strip->width() / frames;
    return QRect(w * index, 0, w, strip->height());
}

}  // namespace

SkinVariant PageVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;
    variant.trackLeave = false;
    variant.shape = SkinVariant::Shape::Plain;
    variant.page = true;
    return variant;
}

void ReloadIfLoaded(std::unique_ptr<QImage>& picture, const std::string& path) {
    if (!picture) return;
    // The old picture goes first, so a failed load leaves null, and later calls then return early
    // until the owner loads the picture itself.
    picture.reset();
    picture = SkinLoadImage(path);
}

void ReloadIfLoaded(CDeferredImage& picture, const std::string& path) {
    if (picture) picture.Load(path);
}

std::unique_ptr<IBtnGroup> MakeButtons(QWidget* owner, IBtnGroupCallback* callback,
                                       const std::string& skinDir,
                                       std::span<const ButtonPlace> buttons) {
    auto group = std::make_unique<CBtnGoup>();
    group->Init(owner, callback, RGB(255, 255, 255), false);
    AddButtons(*group, skinDir, buttons);
    return group;
}

void DrawPageBackground(QPainter& painter, QWidget* page, const QImage* background) {
    if (background != nullptr) {
        painter.drawImage(QPoint(0, 0), *background);
    } else {
        painter.fillRect(page->rect(), page->palette().window());
    }
}

void DrawCentred(QPainter& painter, const QImage& picture, const Rect& rect) {
    // A picture larger than the rectangle overhangs it on both sides: 120 wide in 100 starts 10
    // pixels left of it.
    const int x = rect.left + (rect.Width() - picture.width()) / 2;
    const int y = rect.top + (rect.Height() - picture.height()) / 2;
    painter.drawImage(QPoint(x, y), picture);
}

void DrawFrameAt(QPainter& painter, const QImage* strip, int frames, int index, const Rect& rect) {
    const QRect source = FrameSource(strip, frames, index);
    // Also empty when the strip has fewer columns than frames, since the frame width is then 0.
    if (source.isEmpty()) return;
    painter.drawImage(QPoint(rect.left, rect.top), *strip, source);
}

void DrawFrameCentred(QPainter& painter, const QImage* strip, int frames, int index,
                      const Rect& rect) {
    const QRect source = FrameSource(strip, frames, index);
    if (source.isEmpty()) return;
    const int x = rect.left + (rect.Width() - source.width()) / 2;
    const int y = rect.top + (rect.Height() - source.height()) / 2;
    painter.drawImage(QPoint(x, y), *strip, source);
}
