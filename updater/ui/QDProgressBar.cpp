#include "updater/ui/QDProgressBar.h"

#include <algorithm>
#include <cmath>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

namespace {

constexpr int kInset = 2;

}  // namespace

void QDProgressBar::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

void QDProgressBar::SetPos(int position) {
    if (position < m_minimum || position > m_maximum) return;
    m_position = position;
    InvalidateAll();
}

Rect QDProgressBar::FillRect() const {
    if (m_maximum == m_minimum) return Rect{};
    // The share of the range that lies below the position, never outside 0 to 1 (a range
    // changed under a kept position would otherwise overflow the frame).
    const double share = std::clamp((static_cast<double>(m_position) - m_minimum) /
                                        (static_cast<double>(m_maximum) - m_minimum),
                                    0.0, 1.0);
    const int edge = static_cast<int>(std::floor(share * Width()));
    // A filling no wider than the two insets draws nothing, not a reversed rectangle.
    if (edge - 2 * kInset <= 0 || Height() - 2 * kInset <= 0) return Rect{};
    return Rect{kInset, kInset, edge - kInset, Height() - kInset};
}

void QDProgressBar::Draw(QDCanvas& canvas) {
    const SkinImageRegistry& registry = SkinImageRegistry::Instance();
    const SkinImage* left = registry.FindImage(GetProperty("LeftImg"));
    const SkinImage* middle = registry.FindImage(GetProperty("MidImg"));
    const SkinImage* right = registry.FindImage(GetProperty("RightImg"));
    const SkinImage* bar = registry.FindImage(GetProperty("BarImg"));
    const int w = Width(), h = Height();
    if (left != nullptr && middle != nullptr && right != nullptr) {
        canvas.DrawImage(left, 0, 0, left->width, h, 255);
        canvas.DrawImage(middle, left->width, 0, w - right->width - left->width, h, 255);
        canvas.DrawImage(right, w - right->width, 0, right->width, h, 255);
    }
    const Rect fill = FillRect();
    if (bar != nullptr && !fill.IsEmpty()) canvas.DrawImageInRect(bar, fill, 255);
    QDWidget::Draw(canvas);
}
