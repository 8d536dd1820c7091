// One field list per message body, walked by a reader or a writer, so that the two sides of a
// body cannot drift apart. Used by the body files of this folder only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/MsgStream.h"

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

// For the field lists of records read in place (LOBBY_BODY_IN_PLACE): a part of the record that
// this body does not carry, and the entries of a list after its count, cleared when reading; a
// writer leaves them.
template <class Io, class T>
void Absent(Io&, T& part) {
    if constexpr (Io::kReading) part = T{};
}
template <class Io, class T, size_t N>
void ClearAfter(Io&, T (&entries)[N], int count) {
    if constexpr (Io::kReading) {
        std::fill(entries + std::clamp<size_t>(static_cast<size_t>(std::max(count, 0)), 0, N),
                  entries + N, T{});
    }
}

}  // namespace Protocol

// Defines ReadName and WriteName of a record from its field list RecordFields(io, record). Each
// is flattened: the field lists are inlined into it, where the reader's or writer's position
// stays in a register (a field list called on its own reloads it after every field, since a byte
// stored into the body might be the position itself).
#define LOBBY_BODY_READ(Record, Name, Reset)                          \
    [[gnu::flatten]] MsgStream& Read##Name(MsgStream& s, Record& r) { \
        Reset;                                                        \
        Protocol::BodyReader io(s);                                   \
        Record##Fields(io, r);                                        \
        return s;                                                     \
    }
#define LOBBY_BODY_WRITE(Record, Name)                                       \
    [[gnu::flatten]] MsgStream& Write##Name(MsgStream& s, const Record& r) { \
        Protocol::BodyWriter io(s);                                          \
        Record##Fields(io, r);                                               \
        return s;                                                            \
    }
#define LOBBY_BODY_NAMED(Record, Name) \
    LOBBY_BODY_READ(Record, Name, r = Record{}) LOBBY_BODY_WRITE(Record, Name)
#define LOBBY_BODY(Record) LOBBY_BODY_NAMED(Record, Record)
// The same for a record whose field list sets or clears every member (Absent, ClearAfter), so
// that a read leaves what Record{} and the body give without clearing the whole record first:
// a list is not cleared beyond its count twice. A read that throws leaves the record part old,
// part new.
#define LOBBY_BODY_IN_PLACE(Record) \
    LOBBY_BODY_READ(Record, Record, (void)0) LOBBY_BODY_WRITE(Record, Record)
