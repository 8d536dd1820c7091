/*
 * Gives widgets a painter with a movable origin and clip, working either straight on the target or
 * through an off-screen image. The constructors settle the area and call Begin, which chooses the
 * painter and its base transform. From then on a change of origin or clip is stored and handed to
 * Apply, which rebuilds the painter's transform and clip from the stored values. The image calls
 * all end in DrawImage, which does the checking, and the destructor copies the buffer out or
 * restores the target's state.
 */
#include "updater/ui/QDCanvas.h"

#include <QPaintDevice>
#include <QPaintEngine>

namespace {

QRect ClipBox(QPainter& target) {
    // Rounding outwards keeps the pixels that a fractional clip covers only in part.
    if (target.hasClipping()) return target.clipBoundingRect().toAlignedRect();
    QRect box;
    if (QPaintDevice* device = target.device())
        box = QRect(0, 0, device->width(), device->height());
    // The system clip is in the device's coordinates: a widget that does not start at its
    // window's origin paints into a backing store of the window.
    if (QPaintEngine* engine = target.paintEngine()) {
        const QRegion system = engine->systemClip();
        bool invertible = false;
        const QTransform toTarget = target.deviceTransform().inverted(&invertible);
        // The inverse transform brings the system clip into the target's coordinates: for a widget
        // at (100, 50) in its window, a clip starting at (100, 50) comes to start at (0, 0). An
        // empty clip, or a transform that cannot be inverted, leaves the device's area as it is.
        if (!system.isEmpty() && invertible) box &= toTarget.map(system).boundingRect();
    }
    return box;
}

}  // namespace

QDCanvas::QDCanvas(QPainter& target, bool buffered)
    : m_target(target), m_buffered(buffered), m_area(ClipBox(target)) {
    Begin();
}

QDCanvas::QDCanvas(QPainter& target, const Rect& rect)
    : m_target(target), m_buffered(true), m_area(rect.ToQRect()) {
    Begin();
}

void QDCanvas::Begin() {
    m_clip = m_area;
    if (m_buffered) {
        if (!m_area.isEmpty()) {
            m_buffer = QImage(m_area.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels. Those that no widget paints must be
            // transparent, because the destructor copies them too.
            if (!m_buffer.isNull()) m_buffer.fill(0);
        }
        // A null buffer still takes draws (they go nowhere), so callers need not check.
        if (m_buffer.isNull()) m_buffer = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_bufferPainter = std::make_unique<QPainter>(&m_buffer);
        m_painter = m_bufferPainter.get();
        // Puts the area's top left corner at the buffer's first pixel: with an area starting at
        // (40, 10), the target point (45, 12) lands on (5, 2).
        m_base = QTransform::fromTranslate(-m_area.left(), -m_area.top());
    } else {
        // Apply replaces the transform and clip of the caller's painter, so its state is saved
        // here and restored in the destructor.
        m_target.save();
        m_painter = &m_target;
        m_base = m_target.transform();
    }
    Apply();
}

QDCanvas::~QDCanvas() {
    if (!m_buffered) {
        m_target.restore();
        return;
    }
    // Painting on the buffer has to be finished before the buffer is drawn from.
    m_bufferPainter->end();
    if (m_area.isEmpty()) return;
    m_target.save();
    // Source mode replaces the target's pixels instead of blending, so transparent parts of the
    // buffer clear what was there.
    m_target.setCompositionMode(QPainter::CompositionMode_Source);
    m_target.drawImage(m_area.topLeft(), m_buffer);
    m_target.restore();
}

void QDCanvas::Apply() {
    // QTransform applies the left factor first: the shift by the origin, then the base. The clip
    // comes after it because setClipRect reads its rectangle through the current transform, hence
    // the shift back: with the origin at (20, 30), a clip starting at (25, 30) is passed as (5,
    // 0).
    m_painter->setTransform(QTransform::fromTranslate(m_origin.x(), m_origin.y()) * m_base);
    m_painter->setClipRect(m_clip.translated(-m_origin), Qt::ReplaceClip);
}

void QDCanvas::SetOrigin(QPoint origin) {
    m_origin = origin;
    Apply();
}

void QDCanvas::SetClip(const QRect& targetRect) {
    m_clip = targetRect;
    Apply();
}

void QDCanvas::IntersectClip(const QRect& targetRect) {
    m_clip &= targetRect;
    Apply();
}

bool QDCanvas::IsVisible(const Rect& rect) const {
    // The rectangle is moved into target coordinates, where m_clip is kept.
    return !rect.IsEmpty() && rect.ToQRect().translated(m_origin).intersects(m_clip);
}

void QDCanvas::Save() {
    m_painter->save();
    m_saved.push_back({m_origin, m_clip});
}

void QDCanvas::Restore() {
    // A Restore without a matching Save does nothing.
    if (m_saved.empty()) return;
    m_painter->restore();
    m_origin = m_saved.back().origin;
    m_clip = m_saved.back().clip;
    m_saved.pop_back();
    Apply();
}

bool QDCanvas::DrawImage(const SkinImage* image, int x, int y, int width, int height, int alpha) {
    if (image == nullptr || image->image == nullptr || !image->image->IsValid()) return false;
    const QRect source(image->x, image->y, image->width, image->height);
    const QImage& pixels = image->image->Image();
    // As the system's blend refuses them: empty sizes and sources outside the image.
    if (width <= 0 || height <= 0 || source.isEmpty() || !pixels.rect().contains(source)) {
        return false;
    }
    const qreal opacity = m_painter->opacity();
    // The alpha takes the place of the painter's opacity rather than multiplying it, and the old
    // opacity is put back after the draw. Values outside the range are clamped, so 300 counts as
    // 255.
    m_painter->setOpacity(qBound(0, alpha, 255) / 255.0);
    m_painter->drawImage(QRect(x, y, width, height), pixels, source);
    m_painter->setOpacity(opacity);
    return true;
}

bool QDCanvas::DrawImageAt(const SkinImage* image, int x, int y, int alpha) {
    if (image == nullptr) return false;
    return DrawImage(image, x, y, image->width, image->height, alpha);
}

bool QDCanvas::DrawImageInRect(const SkinImage* image, const Rect& rect, int alpha) {
    return DrawImage(image, rect.left, rect.top, rect.Width(), rect.Height(), alpha);
}

bool QDCanvas::DrawNineSlice(const SkinImage* image, const Rect& dest, int l, int t, int r, int b) {
    if (image == nullptr || image->image == nullptr) return false;
    const int sx = image->x, sy = image->y, sw = image->width, sh = image->height;
    const int x0 = dest.left, y0 = dest.top, x1 = dest.right, y1 = dest.bottom;
    // One slice: the source (x, y, w, h) inside the image onto the destination rectangle.
    auto slice = [&](int x, int y, int w, int h, int left, int top, int right, int bottom) {
        // The copy only carries a different rectangle; the pixels stay those of the same image.
        SkinImage part = *image;
        part.x = x;
        part.y = y;
        part.width = w;
        part.height = h;
        // The result is ignored: DrawImage refuses a slice with no width or height, so a margin of
        // 0 just drops its edge and corners, and the centre goes when the margins fill the
        // destination.
        DrawImage(&part, left, top, right - left, bottom - top, 255);
    };
    // The rows go from top to bottom, each from left to right. With a 30 pixel wide image, side
    // margins of 8 and a destination 100 wide, the middle column stretches 14 source pixels over
    // 84.
    slice(sx, sy, l, t, x0, y0, x0 + l, y0 + t);
    slice(sx + l, sy, sw - l - r, t, x0 + l, y0, x1 - r, y0 + t);
    slice(sx + sw - r, sy, r, t, x1 - r, y0, x1, y0 + t);
    slice(sx, sy + t, l, sh - t - b, x0, y0 + t, x0 + l, y1 - b);
    slice(sx + l, sy + t, sw - l - r, sh - t - b, x0 + l, y0 + t, x1 - r, y1 - b);
    slice(sx + sw - r, sy + t, r, sh - t - b, x1 - r, y0 + t, x1, y1 - b);
    slice(sx, sy + sh - b, l, b, x0, y1 - b, x0 + l, y1);
    slice(sx + l, sy + sh - b, sw - l - r, b, x0 + l, y1 - b, x1 - r, y1);
    slice(sx + sw - r, sy + sh - b, r, b, x1 - r, y1 - b, x1, y1);
    return true;
}
