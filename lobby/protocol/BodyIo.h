// One field list per message body, walked by a reader or a writer, so that the two sides of a
// body cannot drift apart. Used by the body files of this folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lobby/protocol/MsgStream.h"

namespace Protocol {

// What a list count outside its record's room does when read.
enum class Over { kFail, kCut };    // above max: agproexception 2, or read as max
enum class Under { kFail, kNone };  // below 0: agproexception 2, or read as no entries

// The reader and the writer keep the stream's position in registers of their own while they
// walk a field list (a store into the body cannot move it), and hand it back to the stream for
// every other operation and when they end, also when a field throws: the stream stands after
// the last field done, as if each field had been read or written on it directly.
class BodyReader {
  public:
    static constexpr bool kReading = true;
    explicit BodyReader(MsgStream& s) : m_s(s), m_cur(s.cur), m_end(s.end), m_plain(!s.reverse) {}
    ~BodyReader() { m_s.cur = m_cur; }
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    void Int32(int32_t& v) { Fixed(v); }
    void Int16(int16_t& v) { Fixed(v); }
    void Int64(int64_t& v) { Fixed(v); }
    void Byte(uint8_t& v) { Fixed(v); }
    template <size_t W>
    void Text(FixedText<W>& v) {
        // A one-byte length prefix, the common case, is read here; any other goes to the stream.
        if (m_plain && m_cur != m_end && *m_cur < 0xFF &&
            *m_cur<W&& static_cast<size_t>(m_end - m_cur)> * m_cur) {
            const size_t length = *m_cur;
            const std::string_view gbk(reinterpret_cast<const char*>(m_cur + 1), length);
            m_cur += 1 + length;
            v.SetGbk(gbk.substr(0, gbk.find('\0')));
            return;
        }
        Sync();
        m_s.ReadString(v);
        m_cur = m_s.cur;
    }
    template <size_t N>
    void Block(uint8_t (&v)[N]) {
        Sync();
        m_s.ReadBlock(v, N);
        m_cur = m_s.cur;
    }
    template <size_t N>
    void Int32s(int32_t (&v)[N]) {
        for (int32_t& x : v) Fixed(x);
    }
    // A field the lobby always sends with one value: read and dropped.
    void Const32(int32_t) {
        int32_t ignored;
        Fixed(ignored);
    }
    void Const16(int16_t) {
        int16_t ignored;
        Fixed(ignored);
    }
    // A list count: read, then checked or cut to 0..max as the body says.
    template <class T>
    void Count(T& count, int max, Over over, Under under) {
        Fixed(count);
        if (count > max) {
            if (over == Over::kFail) throw agproexception(2);
            count = static_cast<T>(max);
        } else if (count < 0) {
            if (under == Under::kFail) throw agproexception(2);
            count = 0;
        }
    }

  private:
    void Sync() { m_s.cur = m_cur; }
    template <class T>
    void Fixed(T& v) {
        if (m_plain && static_cast<size_t>(m_end - m_cur) >= sizeof(T)) {
            std::memcpy(&v, m_cur, sizeof(T));
            m_cur += sizeof(T);
            return;
        }
        // Reversed, or not enough bytes: the stream's own read (which throws).
        Sync();
        if constexpr (sizeof(T) == 1) {
            m_s.ReadByte(v);
        } else if constexpr (sizeof(T) == 2) {
            m_s.ReadInt16(v);
        } else if constexpr (sizeof(T) == 4) {
            m_s.ReadInt32(v);
        } else {
            m_s.ReadInt64(v);
        }
        m_cur = m_s.cur;
    }

    MsgStream& m_s;
    uint8_t* m_cur;
    uint8_t* const m_end;
    const bool m_plain;
};

class BodyWriter {
  public:
    static constexpr bool kReading = false;
    explicit BodyWriter(MsgStream& s)
        : m_s(s), m_cur(s.cur), m_end(s.end), m_plain(!s.reverse && s.mode == MsgStream::kWrite) {}
    ~BodyWriter() { m_s.cur = m_cur; }
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;

    void Int32(int32_t v) { Fixed(v); }
    void Int16(int16_t v) { Fixed(v); }
    void Int64(int64_t v) { Fixed(v); }
    void Byte(uint8_t v) { Fixed(v); }
    template <size_t W>
    void Text(const FixedText<W>& v) {
        // An ASCII text behind a one-byte prefix, the common case, is written here.
        if (m_plain) {
            const std::string_view text = v.View();
            const size_t n = std::min(text.size(), W - 1);
            if (n <= 254 && static_cast<size_t>(m_end - m_cur) > n &&
                FixedText<W>::IsAscii(text.substr(0, n))) {
                *m_cur++ = static_cast<uint8_t>(n);
                std::memcpy(m_cur, text.data(), n);
                m_cur += n;
                return;
            }
        }
        Sync();
        m_s.WriteString(v);
        m_cur = m_s.cur;
    }
    template <size_t N>
    void Block(const uint8_t (&v)[N]) {
        Sync();
        m_s.WriteBlock(v, N);
        m_cur = m_s.cur;
    }
    template <size_t N>
    void Int32s(const int32_t (&v)[N]) {
        for (int32_t x : v) Fixed(x);
    }
    void Const32(int32_t v) { Fixed(v); }
    void Const16(int16_t v) { Fixed(v); }
    // A record never holds more entries than its room: a count outside 0..max is refused.
    template <class T>
    void Count(T count, int max, Over, Under) {
        if (count < 0 || count > max) throw agproexception(2);
        Fixed(count);
    }

  private:
    void Sync() { m_s.cur = m_cur; }
    template <class T>
    void Fixed(T v) {
        if (m_plain && static_cast<size_t>(m_end - m_cur) >= sizeof(T)) {
            std::memcpy(m_cur, &v, sizeof(T));
            m_cur += sizeof(T);
            return;
        }
        Sync();
        if constexpr (sizeof(T) == 1) {
            m_s.WriteByte(static_cast<uint8_t>(v));
        } else if constexpr (sizeof(T) == 2) {
            m_s.WriteInt16(static_cast<int16_t>(v));
        } else if constexpr (sizeof(T) == 4) {
            m_s.WriteInt32(static_cast<int32_t>(v));
        } else {
            m_s.WriteInt64(static_cast<int64_t>(v));
        }
        m_cur = m_s.cur;
    }

    MsgStream& m_s;
    uint8_t* m_cur;
    uint8_t* const m_end;
    const bool m_plain;
};

}  // namespace Protocol

// Defines ReadName and WriteName of a record from its field list RecordFields(io, record).
#define LOBBY_BODY_NAMED(Record, Name)                      \
    MsgStream& Read##Name(MsgStream& s, Record& r) {        \
        r = Record{};                                       \
        Protocol::BodyReader io(s);                         \
        Record##Fields(io, r);                              \
        return s;                                           \
    }                                                       \
    MsgStream& Write##Name(MsgStream& s, const Record& r) { \
        Protocol::BodyWriter io(s);                         \
        Record##Fields(io, r);                              \
        return s;                                           \
    }
#define LOBBY_BODY(Record) LOBBY_BODY_NAMED(Record, Record)
