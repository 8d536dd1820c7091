#include "skin/SkinAssets.h"

#include <QString>

#include "base/LogThread.h"
#include "platform/FilePath.h"

std::unique_ptr<QImage> SkinLoadImage(const std::string& path) {
    QImage image;
    if (!image.load(QString::fromStdString(Platform::FilePath(path)))) {
        LogFormat(LOG_WARN, "skin image not loaded: %s", path.c_str());
        return nullptr;
    }
    return std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
