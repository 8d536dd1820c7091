// Arbitrary bytes as an atlas file of the updater's skin, read beside a real image "a.png" in a
// program folder of its own; every sub-image it registers is then drawn, stretched and as a
// nine-slice, whatever its rectangle. Nothing may crash.
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "updater/Core/FilePath.h"
#include "updater/ui/QDCanvas.h"
#include "updater/ui/SkinImageRegistry.h"

namespace fs = std::filesystem;

namespace {

// An 8-bit RGBA PNG of 4 x 4 pixels, in the program folder as "a.png" and "skin/b.png".
const std::string& Root() {
    static const std::string* root = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-atlas-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        auto* path = new std::string(pattern);
        ::setenv("REFRESHKIT_HOME", path->c_str(), 1);
        QImage image(4, 4, QImage::Format_ARGB32);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                image.setPixel(x, y, qRgba(x * 60, y * 60, 90, 40 * x + 80));
        }
        fs::create_directories(*path + "/skin");
        if (!image.save(QString::fromStdString(*path + "/a.png"), "PNG") ||
            !image.save(QString::fromStdString(*path + "/skin/b.png"), "PNG")) {
            std::abort();
        }
        std::atexit([] { RemoveDirectoryTree(Root()); });
        return path;
    }();
    return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SkinImageRegistry registry;
    registry.LoadSkinData(std::string_view(reinterpret_cast<const char*>(data), size),
                          Root() + "/skin/atlas.xml");
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter painter(&target);
    {
        QDCanvas canvas(painter, Rect{0, 0, 32, 32});
        for (const auto& [name, image] : registry.SubImages()) {
            if (image->image == nullptr) std::abort();
            canvas.DrawImageAt(image.get(), 1, 1, 255);
            canvas.DrawImage(image.get(), -3, 2, 40, 7, 128);
            canvas.DrawNineSlice(image.get(), Rect{2, 2, 30, 28}, 1, 2, 1, 2);
        }
    }
    painter.end();
    return 0;
}
