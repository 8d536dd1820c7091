// Testing::CWireReader: reads message-body bytes field by field, the reverse of CWire, with the
// rules of the body tables: a string read into a field of width bytes holds at most width - 1
// bytes. It throws nothing: the first fault is kept (Failure()) and every later read gives
// zero or empty, so a caller reads a whole field list and checks once.
//
//   Testing::CWireReader r(body);
//   int32_t room = r.i32();
//   std::string account = r.str(24);  // GBK bytes
//   if (!r.ok() || r.Left() != 0) ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Testing {

class CWireReader {
  public:
    // The bytes are not copied: they must outlive the reader.
    explicit CWireReader(std::string_view bytes) : m_bytes(bytes) {}

    int32_t i32() { return static_cast<int32_t>(Le(4, "int32")); }
    int16_t i16() { return static_cast<int16_t>(Le(2, "int16")); }
    int64_t i64() { return static_cast<int64_t>(Le(8, "int64")); }
    uint8_t u8() { return static_cast<uint8_t>(Le(1, "byte")); }
    // n raw bytes.
    std::string raw(size_t n) {
        if (!Need(n, "block")) return {};
        std::string out(m_bytes.substr(m_pos, n));
        m_pos += n;
        return out;
    }
    // A length-prefixed string for a field of width bytes; the GBK bytes as they came.
    std::string str(size_t width) {
        if (!ok()) return {};
        const size_t start = m_pos;
        uint64_t length = u8();
        if (length == 0xFF) {
            length = static_cast<uint16_t>(i16());
            if (length >= 0xFFFE) length = static_cast<uint32_t>(i32());
        }
        if (!ok()) return {};
        if (width == 0 || length >= width) {
            m_pos = start;
            Fail("string of " + std::to_string(length) + " bytes for a field of " +
                 std::to_string(width));
            return {};
        }
        std::string out = raw(static_cast<size_t>(length));
        if (!ok()) m_pos = start;
        return out;
    }

    bool ok() const { return m_failure.empty(); }
    // What went wrong first; empty while ok.
    const std::string& Failure() const { return m_failure; }
    size_t Left() const { return m_bytes.size() - m_pos; }
    size_t Position() const { return m_pos; }

  private:
    bool Need(size_t n, const char* what) {
        if (!ok()) return false;
        if (Left() < n) {
            Fail(std::string("short ") + what + ": " + std::to_string(n) + " bytes wanted, " +
                 std::to_string(Left()) + " left");
            return false;
        }
        return true;
    }
    uint64_t Le(size_t n, const char* what) {
        if (!Need(n, what)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= static_cast<uint64_t>(static_cast<uint8_t>(m_bytes[m_pos + i])) << (8 * i);
        }
        m_pos += n;
        return v;
    }
    void Fail(std::string why) {
        if (ok()) m_failure = std::move(why);
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    std::string m_failure;
};

}  // namespace Testing
