// Arbitrary bytes as a PNG for the updater's skin: decoded or refused, never a crash; a decoded
// image keeps every colour at or below its alpha (premultiplied).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "updater/ui/SkinImageRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = SkinImageRegistry::DecodePng(data, size);
    if (!image) return 0;
    if (image->Width() <= 0 || image->Height() <= 0 ||
        image->Width() > SkinImageRegistry::kMaxImageSide ||
        image->Height() > SkinImageRegistry::kMaxImageSide) {
        std::abort();
    }
    for (int y = 0; y < image->Height(); ++y) {
        const uint32_t* row = image->Row(y);
        for (int x = 0; x < image->Width(); ++x) {
            const uint32_t a = row[x] >> 24;
            if ((row[x] >> 16 & 0xFF) > a || (row[x] >> 8 & 0xFF) > a || (row[x] & 0xFF) > a) {
                std::abort();
            }
        }
    }
    return 0;
}
