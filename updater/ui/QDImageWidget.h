// QDImageWidget: a widget that paints one skin image as a nine-slice over its whole rectangle,
// and can cut a window's shape from the opaque pixels of the image's corners.
// User-interface thread only.
#pragma once

#include <QRegion>
#include <optional>
#include <string>

#include "updater/ui/QDImage.h"
#include "updater/ui/QDWidget.h"

class QDImageWidget : public QDWidget {
  public:
    // Stores the name and the margins; a name that is not empty is looked up at once.
    void SetImage(const std::string& name, int left, int top, int right, int bottom);
    const SkinImage* Image() const { return m_image; }
    const std::string& ImageName() const { return m_imageName; }

    // The shape of a window of the widget's size: the middle cross of the margins, and in each
    // corner the opaque pixels of the image's matching corner. None without an image.
    std::optional<QRegion> BuildWindowRegion() const;

    void ReloadImages() override;
    void Draw(QDCanvas& canvas) override;

  private:
    const SkinImage* m_image = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    std::string m_imageName;
};
