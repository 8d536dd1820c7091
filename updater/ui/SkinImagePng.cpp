// PNG decoding of the skin registry, with libpng over bytes in memory.
#include <png.h>

#include <QFile>
#include <cstring>
#include <fstream>
#include <vector>

#include "updater/ui/SkinImageRegistry.h"
#include "util/Path.h"

namespace {

// Skin files are small; anything larger is not one.
constexpr std::streamoff kMaxPngFileBytes = 64 << 20;

// A cursor over bytes that belong to the caller of DecodePng. position starts at 0 and never
// passes size, so size - position cannot wrap.
struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// Gives libpng exactly length bytes or does not return. The request is compared with what is left,
// so no sum can overflow: at size 100 and position 96, a request for 8 exceeds the remaining 4 and
// png_error jumps out before the copy.
void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// libpng requires that its error handler does not return. The 1 is what setjmp yields at the
// second arrival, which makes ReadHeader or ReadRows return false.
[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
};

// libpng reports an error by a long jump back into the function that set it, so these two
// functions hold nothing that has a destructor.
bool ReadHeader(png_structp png, png_infop info, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    // Set anew because the jump target made in ReadHeader died when that function returned.
    if (setjmp(png_jmpbuf(png))) return false;
    // Has to come before png_read_update_info, which fixes the row transformations. With it,
    // png_read_image merges the passes of an interlaced file into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    // Reads on to the closing chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    return true;
}

// Owns the libpng structures of one decoding.
class PngReader {
  public:
    PngReader() {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (m_png != nullptr) m_info = png_create_info_struct(m_png);
    }
    ~PngReader() {
        // m_info is null when only the first creation succeeded, so its address is passed only
        // when there is something to free.
        if (m_png != nullptr) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool IsValid() const { return m_png != nullptr && m_info != nullptr; }
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

  private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

}  // namespace

std::unique_ptr<QDImage> SkinImageRegistry::CreateImage(int width, int height) {
    auto image = std::make_unique<QDImage>();
    if (!image->Create(width, height)) return nullptr;
    return image;
}

std::unique_ptr<QDImage> SkinImageRegistry::DecodePng(const unsigned char* data, size_t size) {
    // The size test goes first because png_sig_cmp reads 8 bytes. They are not consumed: the
    // reader starts at 0 and libpng reads the signature again.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
    PngReader reader;
    if (!reader.IsValid()) return nullptr;
    MemoryReader source{data, size, 0};
    png_set_read_fn(reader.Png(), &source, ReadFromMemory);
    // Must be set before ReadHeader: a side of 8192 passes, 8193 is an error while the header is
    // read. The casts to int below rely on this bound.
    png_set_user_limits(reader.Png(), kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(reader.Png(), 8 << 20);

    PngHeader header;
    if (!ReadHeader(reader.Png(), reader.Info(), &header)) return nullptr;
    // Only 8-bit RGBA: every other kind (grey, palette, RGB, 16 bits) is refused.
    if (header.colorType != PNG_COLOR_TYPE_RGB_ALPHA || header.bitDepth != 8) return nullptr;

    auto image = CreateImage(static_cast<int>(header.width), static_cast<int>(header.height));
    if (!image) return nullptr;
    // The row pointers lead into the image itself, so libpng decodes in place and no second pixel
    // buffer is needed.
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(image->Row(static_cast<int>(y)));
    }
    if (!ReadRows(reader.Png(), reader.Info(), rows.data())) return nullptr;

    // Bytes R, G, B, A as decoded become A << 24 | R' << 16 | G' << 8 | B', c' = (c * A) >> 8.
    for (int y = 0; y < image->Height(); ++y) {
        uint32_t* row = image->Row(y);
        const auto* bytes = reinterpret_cast<const unsigned char*>(row);
        for (int x = 0; x < image->Width(); ++x) {
            // All four bytes are read before row[x] is written, because both name the same memory.
            const uint32_t r = bytes[4 * x], g = bytes[4 * x + 1], b = bytes[4 * x + 2];
            const uint32_t a = bytes[4 * x + 3];
            // R 200, G 100, B 0, A 128 gives 100, 50, 0 and so 0x80643200. Shifting divides by
            // 256, not 255, so opaque white becomes 0xFFFEFEFE. No product exceeds 255 after the
            // shift, so channels never spill into each other.
            row[x] = a << 24 | ((r * a) >> 8) << 16 | ((g * a) >> 8) << 8 | ((b * a) >> 8);
        }
    }
    return image;
}

std::unique_ptr<QDImage> SkinImageRegistry::LoadPngImage(const std::string& path) {
    std::ifstream file(FindFileNoCase(path), std::ios::binary | std::ios::ate);
    if (!file) return nullptr;
    // The file was opened at its end, so the position is its size. A failed tellg gives -1, which
    // the next test refuses along with an empty file.
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxPngFileBytes) return nullptr;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
    return DecodePng(bytes.data(), bytes.size());
}

std::unique_ptr<QDImage> SkinImageRegistry::LoadPngResource(const std::string& name) {
    if (!IsSingleName(name)) return nullptr;
    QFile resource(":/QDBIN/" + QString::fromStdString(name));
    if (!resource.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = resource.readAll();
    // bytes must live until DecodePng returns, since it reads them without a copy. An empty
    // resource fails its 8-byte test.
    return DecodePng(reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<size_t>(bytes.size()));
}
