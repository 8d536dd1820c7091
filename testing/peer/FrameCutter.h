// The local platform's own link frames: the 20-byte little-endian header (body length, type,
// four parameters) and the body. Written and cut here without the lobby's link layer, so that a
// fault in the lobby's frames shows; only the header constants are shared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Peer {

struct Frame {
    int type = 0;
    int32_t param[4] = {};
    std::string body;
};

// The frame as bytes on the wire. The body must fit a 16-bit length.
std::string EncodeFrame(const Frame& frame);
std::string EncodeFrame(int type, std::string_view body);

// Cuts a connection's received bytes into frames. A header with a negative body length or one
// above MAX_LINK_BODY makes the cutter bad: nothing more is cut. One connection, one cutter, one
// thread.
class CFrameCutter {
  public:
    void Append(std::string_view bytes);
    // The next whole frame; false when there is none yet, or the stream is bad.
    bool Next(Frame& out);
    bool Bad() const { return !m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }
    // Bytes held that do not make a whole frame yet.
    size_t Pending() const { return m_buffer.size() - m_offset; }

  private:
    std::string m_buffer;
    size_t m_offset = 0;
    std::string m_failure;
};

}  // namespace Peer
