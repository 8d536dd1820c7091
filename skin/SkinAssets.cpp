#include "skin/SkinAssets.h"

#include <QString>
#include <QStringList>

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

QFont SkinGetFont(const std::string& spec) {
    const QStringList fields = QString::fromStdString(spec).split(',');
    QFont font;
    if (fields.size() < 3) return font;
    font.setFamily(fields[0].left(31));
    const int height = fields[1].trimmed().toInt();
    if (height > 0) font.setPixelSize(height);
    font.setBold(fields[2].trimmed().toInt() == 1);
    if (fields.size() > 3) font.setUnderline(fields[3].trimmed().toInt() == 1);
    if (fields.size() > 4) font.setItalic(fields[4].trimmed().toInt() == 1);
    return font;
}
