/*
 * Turns the bytes of a RIFF animated cursor into decoded frames and a list of steps, each a frame
 * index with a duration in sixtieths of a second. Load reads a file and passes it to Read, which
 * splits the chunks, checks the header's counts against them, decodes the frames and then resolves
 * the steps. Sizes and offsets from the data are checked before they are used. Results are built
 * in locals and moved into the members at the end, so a failed read leaves the cursor empty.
 */
#include "util/AniCursor.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/LogThread.h"
#include "util/Path.h"

namespace {

constexpr uint32_t kIconFlag = 0x1;      // frames are .ico/.cur files, not raw bitmaps
constexpr uint32_t kSequenceFlag = 0x2;  // a "seq " chunk orders the frames
// Nine 32-bit fields; the last one read, the flags, starts at byte 32.
constexpr std::size_t kHeaderSize = 36;
constexpr int kIconEntries = 64;  // more than any real cursor holds

// Little-endian, at any alignment. There is no bounds check: the caller must know that at + 4
// bytes exist. Going through unsigned char keeps bytes above 127 from being sign-extended, and the
// top byte is widened first because shifting it by 24 could overflow an int.
uint32_t U32(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Both are views into the caller's buffer, so a chunk is valid only as long as those bytes are.
struct Chunk {
    std::string_view id;
    std::string_view data;
};

// The chunks of a RIFF body, in order; nullopt when a header or a body runs past the end. The pad
// byte after an odd-sized body may be missing at the very end.
std::optional<std::vector<Chunk>> SplitChunks(std::string_view body) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at < body.size()) {
        // A chunk starts with a four-byte id and a four-byte size.
        if (body.size() - at < 8) return std::nullopt;
        const uint32_t size = U32(body, at + 4);
        // Compares with what is left instead of adding to the position, so a size near the 32-bit
        // limit cannot wrap around and pass.
        if (size > body.size() - at - 8) return std::nullopt;
        chunks.push_back({body.substr(at, 4), body.substr(at + 8, size)});
        // Bodies are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14. If the last
        // pad byte is missing, the position ends one past the body and the loop stops.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return chunks;
}

uint32_t U32BigEndian(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The picture's own size, read before decoding, so that a frame that claims to be huge is
// refused without Qt allocating it: a PNG's header, or a bitmap header of twice the height
// (the colours, then the mask).
bool PictureSizeFits(std::string_view picture) {
    constexpr uint32_t side = CAniCursor::kMaxSide;
    // A PNG has an 8-byte signature, then the length and type of its first chunk, so width and
    // height stand at 16 and 20, big-endian unlike the rest of the file.
    if (picture.size() >= 24 && picture.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
        const uint32_t width = U32BigEndian(picture, 16), height = U32BigEndian(picture, 20);
        return width >= 1 && width <= side && height >= 1 && height <= side;
    }
    if (picture.size() < 12) return false;
    // Read as signed, so a negative width or height, such as a top-down bitmap has, is refused by
    // the lower bound. A 32 x 32 picture has a height of 64 here, which is why the limit is
    // doubled.
    const auto width = static_cast<int32_t>(U32(picture, 4));
    const auto height = static_cast<int32_t>(U32(picture, 8));
    return width >= 1 && width <= static_cast<int32_t>(side) && height >= 1 &&
           height <= static_cast<int32_t>(2 * side);
}

// Returns false so that a caller can record the reason and leave in one statement. The error
// pointer may be null.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

// One frame from a whole .cur or .ico file: the entry nearest 32 x 32, handed to Qt's reader
// as a one-entry icon file, so that the hot spot is read here and Qt decodes only the picture.
bool ReadIconFrame(std::string_view file, AniCursorFrame& frame, std::string* error) {
    // The file starts with a zero word, then the type (1 icon, 2 cursor) and the number of 16-byte
    // entries.
    if (file.size() < 6 || U16(file, 0) != 0) return Fail(error, "a frame is not an icon file");
    const uint16_t type = U16(file, 2);
    const uint16_t count = U16(file, 4);
    if ((type != 1 && type != 2) || count == 0 || count > kIconEntries) {
        return Fail(error, "a frame is not an icon file");
    }
    if (file.size() - 6 < std::size_t{16} * count) return Fail(error, "a frame is truncated");
    // The first entry is taken whatever its size; later ones must be strictly nearer. 48 x 48 and
    // 16 x 16 are both at distance 32, so whichever is listed first stays, while a 32 x 32 entry
    // at distance 0 beats both.
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = 6 + std::size_t{16} * i;
        // The size is a single byte, in which 0 stands for 256.
        const int width = file[entry] == 0 ? 256 : static_cast<unsigned char>(file[entry]);
        const int height = file[entry + 1] == 0 ? 256 : static_cast<unsigned char>(file[entry + 1]);
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const std::size_t entry = 6 + std::size_t{16} * best;
    const uint32_t size = U32(file, entry + 8);
    const uint32_t offset = U32(file, entry + 12);
    // The offset is tested first so that the subtraction after it cannot go below zero.
    if (offset > file.size() || size > file.size() - offset || size == 0) {
        return Fail(error, "a frame's picture runs past its file");
    }
    // The entry's size bytes were good enough to choose by, but the picture's own header decides
    // how much the decoder allocates.
    if (!PictureSizeFits(file.substr(offset, size))) return Fail(error, "a frame is too large");
    // 22 bytes are the 6-byte file header and one 16-byte entry; bytes not written below stay
    // zero.
    QByteArray single(22, '\0');
    single[2] = 1;  // an icon: Qt need not know about hot spots
    // The count: this file has one entry.
    single[4] = 1;
    for (int i = 0; i < 4; ++i) single[6 + i] = file[entry + i];  // width, height, colours
    // Not copied from the entry, because a cursor keeps its hot spot in the bytes where an icon
    // has planes and bit depth.
    single[10] = 1;                                               // planes
    // The picture's length and its offset, directly after the 22 header bytes. They are written
    // low byte first: 4264 becomes A8 10 00 00.
    const uint32_t fields[] = {size, 22};
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 4; ++i)
            single[14 + 4 * f + i] = static_cast<char>(fields[f] >> (8 * i));
    }
    single.append(file.data() + offset, static_cast<qsizetype>(size));
    const QImage image = QImage::fromData(single, "ICO");
    // Tests the decoded size as well, since the check before decoding looked at header fields
    // alone.
    if (image.isNull() || image.width() > CAniCursor::kMaxSide ||
        image.height() > CAniCursor::kMaxSide) {
        return Fail(error, "a frame's picture does not decode");
    }
    frame.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A cursor's hot spot is limited to the last pixel, so x = 40 in a picture 32 wide becomes 31.
    // An icon file has none, so the centre is used: (16, 16) for 32 x 32.
    if (type == 2) {
        frame.hotSpot = QPoint(std::min<int>(U16(file, entry + 4), image.width() - 1),
                               std::min<int>(U16(file, entry + 6), image.height() - 1));
    } else {
        frame.hotSpot = QPoint(image.width() / 2, image.height() / 2);
    }
    return true;
}

}  // namespace

bool CAniCursor::Read(std::string_view bytes, std::string* error) {
    m_frames.clear();
    m_steps.clear();
    std::vector<AniCursorFrame> frames;
    std::vector<AniCursorStep> steps;
    if (bytes.size() > kMaxFileSize) return Fail(error, "the file is too large");
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "ACON") {
        return Fail(error, "not an animated cursor");
    }
    const uint32_t riffSize = U32(bytes, 4);
    // The RIFF size counts from byte 8 and includes the four bytes "ACON". In a 112-byte file it
    // may be at most 104, which leaves 100 bytes of chunks from byte 12. Bytes after the stated
    // size are ignored.
    if (riffSize < 4 || riffSize > bytes.size() - 8) return Fail(error, "the file is truncated");
    const std::optional<std::vector<Chunk>> chunks = SplitChunks(bytes.substr(12, riffSize - 4));
    if (!chunks) return Fail(error, "a chunk runs past the end of the file");

    std::string_view header, rates, sequence;
    std::vector<std::string_view> icons;
    bool framesSeen = false;
    for (const Chunk& chunk : *chunks) {
        if (chunk.id == "anih") {
            // An accepted header is at least 36 bytes long, so a non-empty view also serves as the
            // mark that one was seen.
            if (!header.empty()) return Fail(error, "two headers");
            header = chunk.data;
            // Both the chunk's real length and the size the header states for itself must cover
            // the fields read below.
            if (header.size() < kHeaderSize || U32(header, 0) < kHeaderSize) {
                return Fail(error, "the header is too short");
            }
        } else if (chunk.id == "rate") {
            // If this chunk or the sequence is repeated, the last one counts.
            rates = chunk.data;
        } else if (chunk.id == "seq ") {
            sequence = chunk.data;
        } else if (chunk.id == "LIST" && chunk.data.size() >= 4 &&
                   chunk.data.substr(0, 4) == "fram") {
            if (framesSeen) return Fail(error, "two frame lists");
            framesSeen = true;
            const std::optional<std::vector<Chunk>> list = SplitChunks(chunk.data.substr(4));
            if (!list) return Fail(error, "a frame runs past the end of its list");
            for (const Chunk& icon : *list) {
                if (icon.id == "icon") icons.push_back(icon.data);
            }
        }
        // Other chunks (LIST "INFO" with a title and an author) are not needed.
    }
    if (header.empty()) return Fail(error, "no header");
    const uint32_t frameCount = U32(header, 4);
    const uint32_t stepCount = U32(header, 8);
    const uint32_t defaultRate = U32(header, 28);
    const uint32_t flags = U32(header, 32);
    if ((flags & kIconFlag) == 0) return Fail(error, "frames that are not icons are not read");
    // These limits come before the counts are used, so they bound the products and loops below.
    // With at least one frame and one step, a successful read is never empty.
    if (frameCount == 0 || frameCount > kMaxFrames || stepCount == 0 || stepCount > kMaxSteps) {
        return Fail(error, "bad frame or step count");
    }
    // Surplus icons are allowed; those past the stated count are not decoded.
    if (icons.size() < frameCount) return Fail(error, "fewer frames than the header says");
    // An empty rate chunk counts as none, and each step then takes the header's default rate.
    if (!rates.empty() && rates.size() < std::size_t{4} * stepCount) {
        return Fail(error, "the rate chunk is short");
    }
    // Either sign is enough. A flag without the chunk fails the length check below, and a chunk
    // without the flag is still obeyed.
    const bool sequenced = (flags & kSequenceFlag) != 0 || !sequence.empty();
    if (sequenced && sequence.size() < std::size_t{4} * stepCount) {
        return Fail(error, "the sequence chunk is short");
    }
    // Without a sequence, step i shows frame i, so each step needs a frame of its own.
    if (!sequenced && stepCount > frameCount) return Fail(error, "more steps than frames");

    for (uint32_t i = 0; i < frameCount; ++i) {
        AniCursorFrame frame;
        if (!ReadIconFrame(icons[i], frame, error)) return false;
        frames.push_back(std::move(frame));
    }
    for (uint32_t i = 0; i < stepCount; ++i) {
        // A sequence of 0, 1, 2, 1 plays three frames in four steps, so a frame can appear in more
        // than one step.
        const uint32_t index = sequenced ? U32(sequence, 4 * i) : i;
        if (index >= frameCount) return Fail(error, "a step names a frame that does not exist");
        const uint32_t jiffies = rates.empty() ? defaultRate : U32(rates, 4 * i);
        // The clamp runs on the unsigned value, before the conversion to int, so a huge rate
        // becomes the maximum and not a negative number. A rate of 0 becomes 1, so no step lasts
        // zero time.
        steps.push_back({static_cast<int>(index),
                         static_cast<int>(std::clamp<uint32_t>(jiffies, 1, kMaxJiffies))});
    }
    m_frames = std::move(frames);
    m_steps = std::move(steps);
    return true;
}

bool CAniCursor::Load(std::string_view path) {
    // Read clears these too, but a file that does not open never gets that far, and the previous
    // cursor would remain.
    m_frames.clear();
    m_steps.clear();
    QFile file(QString::fromStdString(FindFileNoCase(path)));
    // A string_view need not end in a zero byte, which the %s in the log calls requires.
    const std::string shown(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogFormat(LOG_WARN, "CAniCursor::Load cannot open %s", shown.c_str());
        return false;
    }
    // One byte more than allowed, so that an oversized file is told apart.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxFileSize) + 1);
    std::string error;
    if (!Read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              &error)) {
        LogFormat(LOG_WARN, "CAniCursor::Load %s: %s", shown.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A step outside the list gives 0. Adding 30, half the divisor, rounds to the nearest millisecond:
// 10 jiffies give 10030 / 60 = 167, where plain division would give 166.
int CAniCursor::StepMilliseconds(int step) const {
    if (step < 0 || step >= static_cast<int>(m_steps.size())) return 0;
    return (m_steps[step].jiffies * 1000 + 30) / 60;
}
