#include "ipc/FrameCutter.h"

#include <algorithm>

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
    size_t at = 0;
    if (!m_pending.empty()) {
        // Complete the split frame with just the bytes it lacks; the rest is cut in place.
        auto take = [&](size_t want) {
            const size_t n = std::min(want, length - at);
            m_pending.insert(m_pending.end(), data + at, data + at + n);
            at += n;
        };
        if (m_pending.size() < Message::kHeaderSize) {
            take(Message::kHeaderSize - m_pending.size());
            if (m_pending.size() < Message::kHeaderSize) return true;
        }
        const uint64_t frameSize = uint64_t{Message::kHeaderSize} + LoadU32(m_pending.data());
        if (frameSize > kMaxFrameSize) {
            m_pending.clear();
            return false;
        }
        take(static_cast<size_t>(frameSize) - m_pending.size());
        if (m_pending.size() < frameSize) return true;
        // The sink may not feed this cutter again, so the vector stays put while it is read.
        Cut(m_pending.data(), m_pending.size(), sink);
        m_pending.clear();
    }
    const size_t used = Cut(data + at, length - at, sink);
    if (used == SIZE_MAX) return false;
    // Only an incomplete frame of at most kMaxFrameSize bytes stays behind.
    m_pending.assign(data + at + used, data + length);
    return true;
}

}  // namespace IPC
