// The toolkit's one way to load its skin images. Paths may use '\' as skin data
// does and are looked up without regard to case. User-interface thread.
#pragma once

#include <QImage>
#include <memory>
#include <string>

// A skin image (PNG, JPEG or BMP by content) in premultiplied ARGB32; null when the file is
// missing or unreadable.
std::unique_ptr<QImage> SkinLoadImage(const std::string& path);
