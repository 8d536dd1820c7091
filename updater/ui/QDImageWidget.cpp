/*
 * Keeps a skin image by name with four margins and uses them twice: Draw spreads the image over
 * the widget, and BuildWindowRegion cuts a window outline to match. The registry owns the image,
 * so ReloadImages must look the name up again after a skin change. AddOpaqueRuns does the pixel
 * work for one corner.
 */
#include "updater/ui/QDImageWidget.h"

#include <vector>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

void QDImageWidget::SetImage(const std::string& name, int left, int top, int right, int bottom) {
    m_imageName = name;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    if (!m_imageName.empty()) m_image = SkinImageRegistry::Instance().FindImage(m_imageName);
}

void QDImageWidget::ReloadImages() {
    if (!m_imageName.empty()) m_image = SkinImageRegistry::Instance().FindImage(m_imageName);
}

void QDImageWidget::Draw(QDCanvas& canvas) {
    if (m_image != nullptr) {
        canvas.DrawNineSlice(m_image, GetLocalRect(), m_left, m_top, m_right, m_bottom);
    }
    QDWidget::Draw(canvas);
}

namespace {

// Adds the opaque runs of the sub-image's area (sx0, sy0)-(sx1, sy1), rows one pixel high,
// moved so that the area's top-left lands at (px, py). Pixels outside the image are transparent.
void AddOpaqueRuns(const SkinImage& image, int sx0, int sy0, int sx1, int sy1, int px, int py,
                   QRegion& region) {
    const QDImage& pixels = *image.image;
    std::vector<QRect> runs;
    for (int sy = sy0; sy < sy1; ++sy) {
        const int y = image.y + sy;
        if (y < 0 || y >= pixels.Height()) continue;
        const uint32_t* row = pixels.Row(y);
        int start = -1;
        // Runs one column past the end, where opaque is false, to close a run that touches the
        // edge. With columns 0 to 3 and pixels 2 and 3 opaque, the run closes at 4 with width 2.
        for (int sx = sx0; sx <= sx1; ++sx) {
            const int x = image.x + sx;
            const bool opaque = sx < sx1 && x >= 0 && x < pixels.Width() && (row[x] >> 24) != 0;
            if (opaque && start < 0) start = sx;
            if (!opaque && start >= 0) {
                runs.emplace_back(px + start - sx0, py + sy - sy0, sx - start, 1);
                start = -1;
            }
        }
    }
    // The runs come top to bottom and left to right without overlapping, as setRects wants.
    QRegion corner;
    corner.setRects(runs.data(), static_cast<int>(runs.size()));
    region += corner;
}

}  // namespace

std::optional<QRegion> QDImageWidget::BuildWindowRegion() const {
    if (m_image == nullptr || m_image->image == nullptr) return std::nullopt;
    const int w = Width(), h = Height();
    const int l = m_left, t = m_top, r = m_right, b = m_bottom;
    const int sw = m_image->width, sh = m_image->height;
    // With a 100 x 60 widget and margins of 4, the cross is (4, 0) sized 92 x 60 plus (0, 4) sized
    // 100 x 52.
    QRegion region(QRect(l, 0, w - r - l, h));
    region += QRect(0, t, w, h - b - t);
    AddOpaqueRuns(*m_image, 0, 0, l, t, 0, 0, region);
    AddOpaqueRuns(*m_image, sw - r, 0, sw, t, w - r, 0, region);
    AddOpaqueRuns(*m_image, 0, sh - b, l, sh, 0, h - b, region);
    AddOpaqueRuns(*m_image, sw - r, sh - b, sw, sh, w - r, h - b, region);
    return region;
}
