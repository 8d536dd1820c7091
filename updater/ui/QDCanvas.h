// QDCanvas: the surface on which the updater's widgets paint. It wraps a QPainter on the target
// (a window or an image) in the target's own coordinates; a buffered canvas draws into an
// off-screen image over its area and copies it to the target when it ends, as one copy.
// It keeps a drawing origin and a rectangular clip, both in target coordinates, so that a widget
// draws in its own coordinates; Painter() then draws text, lines and fills as on any surface.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <memory>
#include <vector>

#include "updater/ui/QDImage.h"
#include "util/Rect.h"

class QDCanvas {
  public:
    // Over the target's clip box (its clip's bounds, else the paint device's area). Buffered:
    // draws go to a buffer of that size; not buffered: straight onto the target.
    QDCanvas(QPainter& target, bool buffered);
    // Buffered, over the rectangle (target coordinates).
    QDCanvas(QPainter& target, const Rect& rect);
    // Buffered: the buffer is copied over the area, pixels as they are (alpha included). Not
    // buffered: the target's state is restored.
    ~QDCanvas();
    QDCanvas(const QDCanvas&) = delete;
    QDCanvas& operator=(const QDCanvas&) = delete;

    // Draws at the current origin, within the current clip.
    QPainter& Painter() { return *m_painter; }
    bool IsBuffered() const { return m_buffered; }
    // The area covered, in target coordinates.
    const QRect& Area() const { return m_area; }

    // Where the point (0, 0) of drawing lies, in target coordinates.
    QPoint Origin() const { return m_origin; }
    void SetOrigin(QPoint origin);
    // The clip rectangle, in target coordinates.
    QRect Clip() const { return m_clip; }
    void SetClip(const QRect& targetRect);
    void IntersectClip(const QRect& targetRect);
    // True when some of the rectangle (in drawing coordinates) lies inside the clip.
    bool IsVisible(const Rect& rect) const;
    // A stack of origin, clip and the painter's pens, brushes and fonts.
    void Save();
    void Restore();

    // The sub-image stretched over (x, y, width, height), blended with a constant alpha of
    // 0-255 over its own per-pixel alpha. False, drawing nothing, when the image is missing,
    // a size is 0 or less, or the sub-image's rectangle is not inside its image.
    bool DrawImage(const SkinImage* image, int x, int y, int width, int height, int alpha);
    bool DrawImageAt(const SkinImage* image, int x, int y, int alpha);
    bool DrawImageInRect(const SkinImage* image, const Rect& rect, int alpha);
    // The sub-image cut into nine by the margins: corners at their own size, edges stretched
    // along, the centre both ways; alpha 255. False when the image is missing.
    bool DrawNineSlice(const SkinImage* image, const Rect& dest, int left, int top, int right,
                       int bottom);

  private:
    void Begin();
    void Apply();

    struct State {
        QPoint origin;
        QRect clip;
    };

    QPainter& m_target;
    bool m_buffered;
    QRect m_area;
    QImage m_buffer;
    std::unique_ptr<QPainter> m_bufferPainter;
    QPainter* m_painter = nullptr;
    QTransform m_base;  // the painter's transform for target coordinates
    QPoint m_origin;
    QRect m_clip;
    std::vector<State> m_saved;
};
