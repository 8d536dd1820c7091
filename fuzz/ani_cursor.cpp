// Animated cursors come inside downloaded skin packages: any bytes either read as no cursor or
// give frames and steps within the reader's limits.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/AniCursor.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt finds its ICO reader through the plugin loader of an application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAniCursor cursor;
    std::string error;
    const bool read =
        cursor.Read(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (read == cursor.IsNull() || (!read && error.empty())) std::abort();
    if (!read) {
        if (!cursor.Steps().empty()) std::abort();
        return 0;
    }
    const auto& frames = cursor.Frames();
    const auto& steps = cursor.Steps();
    if (frames.size() > CAniCursor::kMaxFrames || steps.empty() ||
        steps.size() > CAniCursor::kMaxSteps) {
        std::abort();
    }
    for (const AniCursorFrame& frame : frames) {
        const QImage& image = frame.image;
        if (image.isNull() || image.width() > CAniCursor::kMaxSide ||
            image.height() > CAniCursor::kMaxSide ||
            image.format() != QImage::Format_ARGB32_Premultiplied || frame.hotSpot.x() < 0 ||
            frame.hotSpot.y() < 0 || frame.hotSpot.x() >= image.width() ||
            frame.hotSpot.y() >= image.height()) {
            std::abort();
        }
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].frame < 0 || steps[i].frame >= static_cast<int>(frames.size()) ||
            steps[i].jiffies < 1 || steps[i].jiffies > CAniCursor::kMaxJiffies ||
            cursor.StepMilliseconds(static_cast<int>(i)) <= 0) {
            std::abort();
        }
    }
    return 0;
}
