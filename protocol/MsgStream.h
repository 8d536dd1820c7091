// MsgStream: reader and writer of message bodies over memory owned by the caller.
// Integers are little-endian unless reverse is set; strings carry a length prefix (one byte,
// 255 announcing a 16-bit length, a 16-bit 0xFFFE or 0xFFFF announcing a 32-bit one).
// Texts are UTF-8 in memory and GBK on the wire; prefixes and widths count GBK bytes.
// Decoding faults throw biosexception or agproexception, and nothing else; every operation
// leaves cur where it was when it throws. One stream is used by one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol/FixedText.h"

// The data needed is not there (1: bytes, blocks, string characters; 2: integers, or a write
// that does not fit before end).
class biosexception {
  public:
    explicit biosexception(int32_t reason) : m_reason(reason) {}
    int32_t reason() const { return m_reason; }

  private:
    int32_t m_reason;
};

// A value read is outside what its record allows (a string longer than its field, a count out
// of bounds, a field width of 0); the reason is always 2.
class agproexception {
  public:
    explicit agproexception(int32_t reason = 2) : m_reason(reason) {}
    int32_t reason() const { return m_reason; }

  private:
    int32_t m_reason;
};

struct MsgStream {
    enum { kRead = 1, kWrite = 2 };

    uint8_t* start = nullptr;
    uint8_t* cur = nullptr;
    uint8_t* end = nullptr;
    int32_t mode = kRead;
    bool reverse = false;

    // A stream that reads exactly len received bytes; it never writes to them.
    static MsgStream ForReading(const void* body, size_t len);
    // A stream that writes into len bytes that the caller has zeroed (MAX_LINK_BODY for a body
    // to send).
    static MsgStream ForWriting(void* buffer, size_t len);

    size_t Left() const { return static_cast<size_t>(end - cur); }
    // Bytes read or written so far: the body length once writing is done.
    size_t Used() const { return static_cast<size_t>(cur - start); }

    // The integers and bytes are inline: a body is mostly made of them.
    void ReadInt32(int32_t& out) { ReadFixed(out); }
    void ReadInt16(int16_t& out) { ReadFixed(out); }
    void ReadInt64(int64_t& out) { ReadFixed(out); }
    void ReadByte(uint8_t& out) {
        if (cur == end) Fail(1);
        out = *cur++;
    }
    void ReadBlock(void* dst, size_t n);
    // The string's GBK bytes into a field of width bytes: at most width - 1 bytes, the field's
    // last byte set to 0. Bytes behind a shorter string are left as they were.
    void ReadStringN(char* field, size_t width);
    // The same, converted to UTF-8; the width is the field's.
    template <size_t W>
    void ReadString(FixedText<W>& field) {
        const std::string_view gbk = ReadStringView(W);
        field.SetGbk(gbk.substr(0, gbk.find('\0')));
    }
    // The string's GBK bytes where they stand in the body, checked as ReadStringN does.
    std::string_view ReadStringView(size_t width);
    // n raw bytes holding a GBK text, ended by the first zero byte or the block's end.
    void ReadTextBlock(std::string& utf8, size_t n);

    void WriteInt32(int32_t value) { WriteFixed(value); }
    void WriteInt16(int16_t value) { WriteFixed(value); }
    void WriteInt64(int64_t value) { WriteFixed(value); }
    void WriteByte(uint8_t value) { WriteFixed(value); }
    void WriteBlock(const void* src, size_t n);
    // GBK bytes as they stand, behind their length prefix.
    void WriteStringGbk(std::string_view gbk);
    // A UTF-8 text, written as GBK.
    void WriteString(std::string_view utf8);
    // A field's text, at most W - 1 GBK bytes.
    template <size_t W>
    void WriteString(const FixedText<W>& field) {
        const std::string_view text = field.View();
        if (FixedText<W>::IsAscii(text)) {
            WriteStringGbk(text.substr(0, std::min(text.size(), W - 1)));
        } else {
            WriteStringGbk(field.Gbk());
        }
    }
    // A UTF-8 text as n raw GBK bytes: cut without splitting a character, padded with zeros.
    void WriteTextBlock(std::string_view utf8, size_t n);

  private:
    // Throws biosexception(reason); out of line, so that the checks stay small.
    [[noreturn]] static void Fail(int32_t reason);
    template <class T>
    void ReadFixed(T& out) {
        if (Left() < sizeof(T)) Fail(2);
        if (reverse) {
            ReadRaw(&out, sizeof(T), 2);
            return;
        }
        std::memcpy(&out, cur, sizeof(T));
        cur += sizeof(T);
    }
    template <class T>
    void WriteFixed(T value) {
        if (mode != kWrite || Left() < sizeof(T)) Fail(2);
        if (reverse) {
            WriteRaw(&value, sizeof(T));
            return;
        }
        std::memcpy(cur, &value, sizeof(T));
        cur += sizeof(T);
    }
    void Need(size_t n, int32_t reason) const;
    void ReadRaw(void* out, size_t n, int32_t reason);
    void WriteRaw(const void* value, size_t n);
};
