// Files the updater's widget tests build: PNGs of any colour type (libpng's writer), atlas XML
// files, and a temporary folder that is removed afterwards.
#pragma once

#include <png.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "updater/ui/QDEvent.h"
#include "updater/ui/QDImage.h"
#include "updater/ui/SkinImageRegistry.h"

namespace UiTest {

struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<unsigned char> pixels;  // rows of raw samples as the colour type lays them out
    std::vector<png_color> palette;     // PNG_COLOR_TYPE_PALETTE only
};

inline void AppendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes of a PNG file for the layout.
inline std::vector<unsigned char> EncodePng(const PngLayout& layout) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) {
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    }
    png_write_info(png, info);
    if (layout.bitDepth == 16) png_set_swap(png);  // samples are given little-endian
    if (layout.interlaced) png_set_interlace_handling(png);
    const size_t rowBytes = layout.pixels.size() / static_cast<size_t>(layout.height);
    std::vector<png_bytep> rows(static_cast<size_t>(layout.height));
    auto* base = const_cast<unsigned char*>(layout.pixels.data());
    for (int y = 0; y < layout.height; ++y) rows[static_cast<size_t>(y)] = base + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of w x h whose pixel (x, y) is colour(x, y) as {r, g, b, a}.
template <class Colour>
std::vector<unsigned char> EncodeRgba(int w, int h, Colour colour) {
    PngLayout layout;
    layout.width = w;
    layout.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::array<unsigned char, 4> c = colour(x, y);
            layout.pixels.insert(layout.pixels.end(), c.begin(), c.end());
        }
    }
    return EncodePng(layout);
}

inline bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A mouse event of the widget tree at (x, y).
inline QDEvent Mouse(int type, int x, int y, int flags = QDEVF_LBUTTON) {
    QDEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.flags = flags;
    return e;
}

// How an opaque colour of a skin PNG shows once loaded: each channel c becomes (c * 255) >> 8.
inline QColor Shown(const QColor& c) {
    return QColor(c.red() * 255 >> 8, c.green() * 255 >> 8, c.blue() * 255 >> 8);
}

// The stored value of a pixel as the loader keeps it.
inline uint32_t PixelAt(const QDImage& image, int x, int y) { return image.Row(y)[x]; }

// A program folder of the test's own: REFRESHKIT_HOME names a temporary folder while it lives.
// It stands alone in a folder of its own, so that whatever is written beside it shows.
class ProgramHome {
  public:
    ProgramHome() {
        m_valid = m_dir.isValid() && QDir(m_dir.path()).mkdir("prog");
        const char* old = std::getenv("REFRESHKIT_HOME");
        if (old != nullptr) m_old = old;
        m_hadOld = old != nullptr;
        ::setenv("REFRESHKIT_HOME", QString::fromStdString(Path()).toLocal8Bit().constData(), 1);
    }
    ~ProgramHome() {
        if (m_hadOld) {
            ::setenv("REFRESHKIT_HOME", m_old.c_str(), 1);
        } else {
            ::unsetenv("REFRESHKIT_HOME");
        }
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    bool IsValid() const { return m_valid; }
    // The folder with a trailing '/'.
    std::string Path() const { return m_dir.path().toStdString() + "/prog/"; }
    std::string operator/(const std::string& relative) const { return Path() + relative; }
    // What lies beside the program folder: nothing, unless something wrote outside it.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name != "prog") names.push_back(name.toStdString());
        }
        return names;
    }

  private:
    QTemporaryDir m_dir;  // the folder the program folder stands in
    bool m_valid = false;
    std::string m_old;
    bool m_hadOld = false;
};

struct SubImage {
    std::string name;
    int x, y, width, height;
};

// An atlas file's text; relativePath < 0 leaves the attribute out.
inline std::string AtlasXml(const std::string& imageFile, const std::string& prefix,
                            int relativePath, const std::vector<SubImage>& subImages) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Skin Imagefile=\"" +
                      imageFile + "\" Name=\"" + prefix + "\"";
    if (relativePath >= 0) xml += " RelativePath=\"" + std::to_string(relativePath) + "\"";
    xml += ">\n";
    for (const SubImage& sub : subImages) {
        xml += "  <Image Name=\"" + sub.name + "\" XPos=\"" + std::to_string(sub.x) + "\" YPos=\"" +
               std::to_string(sub.y) + "\" Width=\"" + std::to_string(sub.width) + "\" Height=\"" +
               std::to_string(sub.height) + "\"/>\n";
    }
    return xml + "</Skin>\n";
}

// One sub-image of a test atlas: flat, or drawn pixel by pixel by the pattern.
struct FlatImage {
    FlatImage(std::string n, int w, int h, QColor c, std::function<QColor(int, int)> p = {})
        : name(std::move(n)), width(w), height(h), colour(c), pattern(std::move(p)) {}
    std::string name;
    int width;
    int height;
    QColor colour;
    std::function<QColor(int x, int y)> pattern;
};

// Writes <folder>/<stem>.png (the images side by side, a transparent pixel apart) and
// <folder>/<stem>.xml (RelativePath 1, prefix), and loads the atlas into the registry.
inline bool LoadFlatAtlas(const std::string& folder, const std::string& stem,
                          const std::string& prefix, const std::vector<FlatImage>& images) {
    int width = 0, height = 1;
    for (const FlatImage& image : images) {
        width += image.width + 1;
        height = std::max(height, image.height);
    }
    std::vector<int> lefts;
    int left = 0;
    for (const FlatImage& image : images) {
        lefts.push_back(left);
        left += image.width + 1;
    }
    const auto colourAt = [&](int x, int y) {
        for (size_t i = 0; i < images.size(); ++i) {
            const FlatImage& image = images[i];
            const int lx = x - lefts[i];
            if (lx < 0 || lx >= image.width || y >= image.height) continue;
            const QColor c = image.pattern ? image.pattern(lx, y) : image.colour;
            return std::array<unsigned char, 4>{
                static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                static_cast<unsigned char>(c.blue()), static_cast<unsigned char>(c.alpha())};
        }
        return std::array<unsigned char, 4>{0, 0, 0, 0};
    };
    if (!WriteBytes(folder + "/" + stem + ".png",
                    EncodeRgba(std::max(width, 1), height, colourAt))) {
        return false;
    }
    std::vector<SubImage> subs;
    for (size_t i = 0; i < images.size(); ++i) {
        subs.push_back({images[i].name, lefts[i], 0, images[i].width, images[i].height});
    }
    if (!WriteText(folder + "/" + stem + ".xml", AtlasXml(stem + ".png", prefix, 1, subs))) {
        return false;
    }
    return SkinImageRegistry::Instance().LoadSkinFile(folder + "/" + stem + ".xml");
}

// The build's program directory, where the default skin is generated.
inline std::string BinaryDir() {
    const char* dir = std::getenv("LOBBY_BINARY_DIR");
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

// Saves a failing window's picture in the build folder (the temporary folder without one).
inline void SaveShot(const QImage& shot, const std::string& name) {
    const std::string dir =
        BinaryDir().empty() ? QDir::tempPath().toStdString() + "/" : BinaryDir();
    shot.save(QString::fromStdString(dir + "updater_ui_" + name + ".png"));
}

}  // namespace UiTest
