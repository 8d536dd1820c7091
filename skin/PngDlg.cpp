#include "skin/PngDlg.h"

#include <QPainter>
#include <utility>
#include <vector>

#include "skin/SkinAssets.h"

namespace {

constexpr char kPicture[] = "pngbkg.png";

SkinVariant PngVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;
    variant.trackLeave = false;
    variant.shape = SkinVariant::Shape::Plain;  // the picture gives the shape
    variant.startup = SkinVariant::Startup::Layered;
    return variant;
}

}  // namespace

QRegion AlphaRegion(const QImage& image, int w, int h) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = std::min(w, argb.width());
    const int height = std::min(h, argb.height());
    // Rows with the same runs of visible pixels make one band of rectangles, in the order and
    // form QRegion keeps: a frame's shape is a few rectangles, not some for every row (a painter
    // clipped to the shape holds spans for rows times rectangles).
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> band, row;  // runs [start, end)
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : band) {
            rects.emplace_back(start, bandTop, end - start, bottom - bandTop);
        }
    };
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        row.clear();
        int x = 0;
        while (x < width) {
            while (x < width && qAlpha(pixels[x]) == 0) ++x;
            const int start = x;
            while (x < width && qAlpha(pixels[x]) != 0) ++x;
            if (x > start) row.emplace_back(start, x);
        }
        if (y > 0 && row == band) continue;
        closeBand(y);
        band.swap(row);
        bandTop = y;
    }
    closeBand(height);
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

CPngDlg::CPngDlg(QWidget* parent) : CSkinWindow<QDialog>(PngVariant(), parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);  // most of it may be see-through
}

void CPngDlg::BuildControls(const std::string& folder) {
    m_skinFolder = folder;
    if (!LoadBackground(folder + kPicture)) {
        resize(0, 0);  // nothing to show
        hide();
        return;
    }
    PutPicture();
    setGeometry(0, 0, m_background.width(), m_background.height());
}

void CPngDlg::ReloadSkin(const std::string& folder) {
    m_skinFolder = folder;
    if (!m_background) return;
    m_background.Load(folder + kPicture);
    if (!m_background) hide();
    PutPicture();
}

void CPngDlg::PutPicture() {
    SetShape();
    update();
}

void CPngDlg::SetShape() {
    setMask(m_background ? AlphaRegion(*m_background, width(), height()) : QRegion());
    m_shapeSize = size();
    m_background.Drop();  // until a paint needs the pixels
}

void CPngDlg::setVisible(bool visible) {
    if (visible && !m_background) return;
    CSkinWindow<QDialog>::setVisible(visible);
}

void CPngDlg::resizeEvent(QResizeEvent* event) {
    CSkinWindow<QDialog>::resizeEvent(event);
    if (m_background && size() != m_shapeSize) SetShape();
}

void CPngDlg::paintEvent(QPaintEvent* /*event*/) {
    // The picture replaces the window's pixels, transparency included.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (m_background) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPoint(0, 0), *m_background);
        // Nothing in the window changes until the picture does: the shown window keeps what
        // was painted, and a paint of its own (a new picture, a show after a hide) decodes it
        // again.
        m_background.Drop();
        SkinDetail::ReturnFreedMemorySoon();
    }
}
