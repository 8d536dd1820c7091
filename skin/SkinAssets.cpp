/*
 * Loads a skin image; a failed load is logged with its path before null is returned.
 */
#include "skin/SkinAssets.h"

#include "base/LogThread.h"
#include "util/Image.h"

std::unique_ptr<QImage> SkinLoadImage(const std::string& path) {
    std::unique_ptr<QImage> image = LoadSkinImage(path);
    if (image == nullptr) LogFormat(LOG_WARN, "skin image not loaded: %s", path.c_str());
    return image;
}
