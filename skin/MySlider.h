// CMySlider: a track bar drawn from two skin images its owner loads and keeps: the channel,
// stretched over the whole slider, and the thumb, a strip of four frames of which frame 0 is
// drawn normally and frame 2 while it is pressed. A missing image draws nothing in its place.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QSlider>

class CMySlider : public QSlider {
  public:
    explicit CMySlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Not owned; either may be null.
    void SetImages(const QImage* channel, const QImage* thumb);
    // Where the thumb stands now.
    QRect ThumbRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage* m_channel = nullptr;
    const QImage* m_thumb = nullptr;
};
