// Testing::CWire: builds message-body bytes field by field, as the body tables give them:
// little-endian integers, raw bytes and length-prefixed GBK strings. It shares no code with the
// lobby's MsgStream, so golden bytes built with it show a fault of either side.
//
//   Testing::CWire().i32(0).str("acc").i16(0).fill(16, 0).String()
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Testing {

class CWire {
  public:
    using Bytes = std::vector<uint8_t>;

    CWire& i32(int64_t v) { return Le(static_cast<uint64_t>(v), 4); }
    CWire& i16(int64_t v) { return Le(static_cast<uint64_t>(v), 2); }
    CWire& i64(int64_t v) { return Le(static_cast<uint64_t>(v), 8); }
    CWire& u8(int v) {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // A string's GBK bytes behind its length prefix: one byte below 255; else 0xFF and 16 bits
    // up to 65,533; else 0xFF, 0xFFFF and 32 bits.
    CWire& str(std::string_view gbk) {
        if (gbk.size() < 255) {
            u8(static_cast<int>(gbk.size()));
        } else if (gbk.size() <= 0xFFFD) {
            u8(0xFF).i16(static_cast<int64_t>(gbk.size()));
        } else {
            u8(0xFF).i16(0xFFFF).i32(static_cast<int64_t>(gbk.size()));
        }
        return raw(gbk);
    }
    CWire& raw(std::string_view bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    CWire& fill(size_t n, uint8_t byte) {
        m_bytes.insert(m_bytes.end(), n, byte);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }
    operator const Bytes&() const { return m_bytes; }
    std::string String() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    size_t size() const { return m_bytes.size(); }

  private:
    CWire& Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

}  // namespace Testing
