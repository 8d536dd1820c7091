// One field list per message body, walked by a reader or a writer, so that the two sides of a
// body cannot drift apart. Used by the body files of this folder only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lobby/protocol/MsgStream.h"

namespace Protocol {

// What a list count outside its record's room does when read.
enum class Over { kFail, kCut };    // above max: agproexception 2, or read as max
enum class Under { kFail, kNone };  // below 0: agproexception 2, or read as no entries

class BodyReader {
  public:
    static constexpr bool kReading = true;
    explicit BodyReader(MsgStream& s) : m_s(s) {}

    void Int32(int32_t& v) { m_s.ReadInt32(v); }
    void Int16(int16_t& v) { m_s.ReadInt16(v); }
    void Int64(int64_t& v) { m_s.ReadInt64(v); }
    void Byte(uint8_t& v) { m_s.ReadByte(v); }
    template <size_t W>
    void Text(FixedText<W>& v) {
        m_s.ReadString(v);
    }
    template <size_t N>
    void Block(uint8_t (&v)[N]) {
        m_s.ReadBlock(v, N);
    }
    template <size_t N>
    void Int32s(int32_t (&v)[N]) {
        for (int32_t& x : v) m_s.ReadInt32(x);
    }
    // A field the lobby always sends with one value: read and dropped.
    void Const32(int32_t) {
        int32_t ignored;
        m_s.ReadInt32(ignored);
    }
    void Const16(int16_t) {
        int16_t ignored;
        m_s.ReadInt16(ignored);
    }
    // A list count: read, then checked or cut to 0..max as the body says.
    template <class T>
    void Count(T& count, int max, Over over, Under under) {
        if constexpr (sizeof(T) == 4) {
            m_s.ReadInt32(count);
        } else {
            m_s.ReadInt16(count);
        }
        if (count > max) {
            if (over == Over::kFail) throw agproexception(2);
            count = static_cast<T>(max);
        } else if (count < 0) {
            if (under == Under::kFail) throw agproexception(2);
            count = 0;
        }
    }

  private:
    MsgStream& m_s;
};

class BodyWriter {
  public:
    static constexpr bool kReading = false;
    explicit BodyWriter(MsgStream& s) : m_s(s) {}

    void Int32(int32_t v) { m_s.WriteInt32(v); }
    void Int16(int16_t v) { m_s.WriteInt16(v); }
    void Int64(int64_t v) { m_s.WriteInt64(v); }
    void Byte(uint8_t v) { m_s.WriteByte(v); }
    template <size_t W>
    void Text(const FixedText<W>& v) {
        m_s.WriteString(v);
    }
    template <size_t N>
    void Block(const uint8_t (&v)[N]) {
        m_s.WriteBlock(v, N);
    }
    template <size_t N>
    void Int32s(const int32_t (&v)[N]) {
        for (int32_t x : v) m_s.WriteInt32(x);
    }
    void Const32(int32_t v) { m_s.WriteInt32(v); }
    void Const16(int16_t v) { m_s.WriteInt16(v); }
    // A record never holds more entries than its room: a count outside 0..max is refused.
    template <class T>
    void Count(T count, int max, Over, Under) {
        if (count < 0 || count > max) throw agproexception(2);
        if constexpr (sizeof(T) == 4) {
            m_s.WriteInt32(count);
        } else {
            m_s.WriteInt16(count);
        }
    }

  private:
    MsgStream& m_s;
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
