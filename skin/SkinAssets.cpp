#include "skin/SkinAssets.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/LogThread.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string SkinFilePath(const std::string& path) {
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), '\\', '/');
    std::error_code ec;
    if (converted.empty() || std::filesystem::exists(converted, ec)) return converted;

    namespace fs = std::filesystem;
    fs::path result;
    for (const fs::path& part : fs::path(converted)) {
        fs::path next = result / part;
        if (part == "/" || part == "." || part == ".." || fs::exists(next, ec)) {
            result = next;
            continue;
        }
        const fs::path folder = result.empty() ? fs::path(".") : result;
        bool found = false;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (SameIgnoringCase(it->path().filename().string(), part.string())) {
                next = result / it->path().filename();
                found = true;
                break;
            }
        }
        if (!found) return converted;
        result = next;
    }
    return result.string();
}

std::unique_ptr<QImage> SkinLoadImage(const std::string& path) {
    QImage image;
    if (!image.load(QString::fromStdString(SkinFilePath(path)))) {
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
