/*
 * Paints a QSlider from pictures while the value, the dragging and the geometry stay with Qt.
 * paintEvent layers the channel, the style's tick marks and the thumb, in that order, so the thumb
 * covers the others. The style supplies the thumb's place through ThumbRect.
 */
#include "skin/MySlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

CMySlider::CMySlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void CMySlider::SetImages(const QImage* channel, const QImage* thumb) {
    m_channel = channel;
    m_thumb = thumb;
    update();
}

QRect CMySlider::ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void CMySlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_channel != nullptr && !m_channel->isNull()) painter.drawImage(rect(), *m_channel);
    if (tickPosition() != NoTicks) {
        // The tics as the style draws them.
        QStyleOptionSlider option;
        initStyleOption(&option);
        // Limits the style to the tick marks, so that its own groove and handle don't cover the
        // channel.
        option.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
    if (m_thumb != nullptr && !m_thumb->isNull()) {
        const int frameWidth = m_thumb->width() / 4;
        const int frame = isSliderDown() ? 2 : 0;
        const QRect thumb = ThumbRect();
        // Centred on the style's handle: a 20-pixel frame on a 12-pixel handle starts 4 pixels to
        // its left.
        const QPoint at(thumb.x() + (thumb.width() - frameWidth) / 2,
                        thumb.y() + (thumb.height() - m_thumb->height()) / 2);
        painter.drawImage(at, *m_thumb,
                          QRect(frame * frameWidth, 0, frameWidth, m_thumb->height()));
    }
}
