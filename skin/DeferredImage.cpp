/*
 * Holds skin pictures by path and header size, and decodes the pixels when get or Frame first
 * asks. m_held says that there is a picture, m_decoded that a decode was tried, and an empty
 * m_path that there is no file to decode again. A strip borrows the whole picture just long enough
 * to copy out one frame.
 */
#include "skin/DeferredImage.h"

#include <QFile>
#include <QImageReader>

#include "base/LogThread.h"
#include "skin/SkinAssets.h"
#include "util/Path.h"

CDeferredImage::CDeferredImage(std::unique_ptr<QImage> image) { *this = std::move(image); }

// The size is read before the move empties image. The cleared path makes Drop leave this picture
// alone.
CDeferredImage& CDeferredImage::operator=(std::unique_ptr<QImage> image) {
    m_path.clear();
    m_held = image != nullptr;
    m_size = m_held ? image->size() : QSize();
    m_decoded = true;
    m_image = std::move(image);
    return *this;
}

// The old picture goes first, so a failure leaves nothing held. The file is not kept open; get
// goes back to it by path.
bool CDeferredImage::Load(const std::string& path) {
    reset();
    const std::string file = FindFileNoCase(path);
    QFile device(QString::fromStdString(file));
    if (!device.open(QIODevice::ReadOnly)) {
        LogFormat(LOG_WARN, "skin image not loaded: %s", path.c_str());
        return false;
    }
    // By content, as the decoder goes; the header alone gives the size.
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        LogFormat(LOG_WARN, "skin image not loaded: %s", path.c_str());
        return false;
    }
    m_path = path;
    m_size = size;
    m_held = true;
    m_decoded = false;
    return true;
}

void CDeferredImage::reset() {
    m_path.clear();
    m_size = QSize();
    m_held = false;
    m_decoded = false;
    m_image.reset();
}

void CDeferredImage::Drop() {
    if (m_path.empty()) return;
    m_image.reset();
    m_decoded = false;
}

const QImage* CDeferredImage::get() const {
    if (m_held && !m_decoded) {
        // Set before decoding, so a body that fails is not tried and logged again at every look,
        // only after Drop or Load.
        m_decoded = true;
        m_image = SkinLoadImage(m_path);  // logs a body that does not decode
        // The image is still handed out; size() goes on giving the header's size.
        if (m_image && m_image->size() != m_size) {
            LogFormat(LOG_WARN, "skin image %s is not the size its header gave", m_path.c_str());
        }
    }
    return m_image.get();
}

const QImage& CDeferredImage::operator*() const {
    static const QImage none;
    const QImage* image = get();
    return image != nullptr ? *image : none;
}

bool CDeferredStrip::Load(const std::string& path) {
    reset();
    return m_strip.Load(path);
}

void CDeferredStrip::reset() {
    m_strip.reset();
    Drop();
}

// A strip 130 wide with 4 frames gives frames of 32; the last 2 columns belong to none.
QSize CDeferredStrip::FrameSize() const {
    return QSize(m_strip.width() / static_cast<int>(m_frames.size()), m_strip.height());
}

const QImage* CDeferredStrip::Frame(int index) const {
    if (!m_strip || index < 0 || index >= static_cast<int>(m_frames.size())) return nullptr;
    const auto at = static_cast<size_t>(index);
    // Drop empties this list, so it is sized again here.
    if (m_tried.empty()) m_tried.assign(m_frames.size(), false);
    if (!m_tried[at]) {
        m_tried[at] = true;
        if (const QImage* whole = m_strip.get(); whole != nullptr) {
            const QSize frame = FrameSize();
            // A deep copy, so it outlives the strip dropped below. With frames 32 wide, frame 2
            // starts at x 64. The pointer returned holds until Drop, Load or reset.
            m_frames[at] = std::make_unique<QImage>(
                whole->copy(QRect(QPoint(frame.width() * index, 0), frame)));
        }
        m_strip.Drop();
    }
    return m_frames[at].get();
}

void CDeferredStrip::Drop() {
    for (auto& frame : m_frames) frame.reset();
    m_tried.clear();
}

int CDeferredStrip::DecodedFrames() const {
    return static_cast<int>(std::count_if(m_frames.begin(), m_frames.end(),
                                          [](const auto& frame) { return frame != nullptr; }));
}
