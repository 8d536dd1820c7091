// The toolkit's one way to load its skin images and fonts. Paths may use '\' as skin data
// does and are looked up without regard to case. User-interface thread.
#pragma once

#include <QFont>
#include <QImage>
#include <memory>
#include <string>

// A skin image (PNG, JPEG or BMP by content) in premultiplied ARGB32; null when the file is
// missing or unreadable.
std::unique_ptr<QImage> SkinLoadImage(const std::string& path);

// The font of a font text "face,height,bold[,underline[,italic]]" such as "宋体,12,0" (height
// in pixels, 1 = on). Fewer than three fields give the application's default font.
QFont SkinGetFont(const std::string& spec);
