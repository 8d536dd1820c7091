// QDPicture: shows the skin image named by its property "Picture", stretched over the widget,
// which takes that image's size at every relayout. User-interface thread only.
#pragma once

#include <QSize>

#include "updater/ui/QDWidget.h"

struct SkinImage;

class QDPicture : public QDWidget {
  public:
    // The "Picture" image's size; 0 x 0 without it.
    virtual QSize GetImageSize() const;

    // Only sets the size; children are not laid out.
    void Relayout() override;
    void Draw(QDCanvas& canvas) override;

  private:
    // Looked up at each use, so that a skin switch never leaves a stale pointer here.
    const SkinImage* PictureImage() const;
};
