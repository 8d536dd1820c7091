/*
 * Converts link frames to bytes and back, whatever pieces the bytes arrive in. Append stores what
 * was received, and Next is meant to be called until it returns false, as one piece may complete
 * several frames. m_offset marks where the uncut bytes start, and a text in m_failure stops both
 * methods.
 */
#include "testing/peer/FrameCutter.h"

#include "base/LinkFrame.h"

namespace Peer {

namespace {

void PutLe(std::string& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetLe(const char* p, int n) {
    uint32_t v = 0;
    // Without the uint8_t step a byte such as 0xFF could widen as -1 and set all the higher bits
    // too.
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

}  // namespace

std::string EncodeFrame(const Frame& frame) {
    std::string out;
    out.reserve(LINK_HEADER_SIZE + frame.body.size());
    PutLe(out, static_cast<uint32_t>(frame.body.size()), 2);
    PutLe(out, static_cast<uint32_t>(frame.type), 2);
    for (int32_t p : frame.param) PutLe(out, static_cast<uint32_t>(p), 4);
    out += frame.body;
    return out;
}

std::string EncodeFrame(int type, std::string_view body) {
    Frame frame;
    frame.type = type;
    frame.body = std::string(body);
    return EncodeFrame(frame);
}

void CFrameCutter::Append(std::string_view bytes) {
    if (Bad()) return;
    // Drop what was cut before the buffer grows again.
    if (m_offset > 0 && m_offset * 2 >= m_buffer.size()) {
        // Waiting until half is cut means an erase moves no more bytes than were cut: with 60 of
        // 100 cut, it moves 40.
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

bool CFrameCutter::Next(Frame& out) {
    if (Bad() || Pending() < static_cast<size_t>(LINK_HEADER_SIZE)) return false;
    const char* p = m_buffer.data() + m_offset;
    const int bodyLen = static_cast<int16_t>(GetLe(p, 2));
    if (bodyLen < 0 || bodyLen > MAX_LINK_BODY) {
        m_failure = "frame body length " + std::to_string(bodyLen);
        return false;
    }
    // A body of 5 needs 25 bytes. Until they are there the header stays in the buffer to be read
    // again, and out is untouched.
    if (Pending() < static_cast<size_t>(LINK_HEADER_SIZE + bodyLen)) return false;
    out.type = static_cast<int16_t>(GetLe(p + 2, 2));
    for (int i = 0; i < 4; ++i) out.param[i] = static_cast<int32_t>(GetLe(p + 4 + 4 * i, 4));
    out.body.assign(p + LINK_HEADER_SIZE, static_cast<size_t>(bodyLen));
    m_offset += static_cast<size_t>(LINK_HEADER_SIZE + bodyLen);
    return true;
}

}  // namespace Peer
