#include "ipc/FrameCutter.h"

#include "ipc/ByteOrder.h"

namespace IPC {

size_t FrameCutter::Cut(const uint8_t* data, size_t length, ISink& sink) {
    size_t at = 0;
    while (length - at >= Message::kHeaderSize) {
        const uint64_t frameSize = uint64_t{Message::kHeaderSize} + LoadU32(data + at);
        if (frameSize > kMaxFrameSize) return SIZE_MAX;
        if (length - at < frameSize) break;
        const Message frame(data + at);
        if (frame.RoutingId() == Message::kRoutingId && frame.Type() == Message::kTypeHello) {
            sink.OnHelloFrame(frame.PayloadSize() >= 4 ? LoadU32(frame.Payload()) : 0);
        } else {
            sink.OnDataFrame(frame);
        }
        at += static_cast<size_t>(frameSize);
    }
    return at;
}

bool FrameCutter::Feed(const uint8_t* data, size_t length, ISink& sink) {
    if (m_pending.empty()) {
        const size_t used = Cut(data, length, sink);
        if (used == SIZE_MAX) return false;
        m_pending.assign(data + used, data + length);
    } else {
        m_pending.insert(m_pending.end(), data, data + length);
        // The sink may not feed this cutter again, so the vector stays put while it is cut.
        const size_t used = Cut(m_pending.data(), m_pending.size(), sink);
        if (used == SIZE_MAX) {
            m_pending.clear();
            m_pending.shrink_to_fit();
            return false;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
    }
    // Only an incomplete frame of at most kMaxFrameSize bytes stays behind.
    return true;
}

}  // namespace IPC
