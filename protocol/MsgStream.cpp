/*
 * Moves cur through memory owned by the caller, copying integers, blocks and GBK strings in or
 * out. The two factories set the bounds and the mode; the single-step calls then test the room
 * left before they touch a byte and advance cur last. String calls take several steps, prefix
 * first and characters after, so they remember cur and put it back when a later step throws.
 * Lengths are counted in GBK bytes, before conversion to UTF-8 or after conversion from it.
 */
#include "protocol/MsgStream.h"

#include <cstring>

#include "util/CodePage.h"

MsgStream MsgStream::ForReading(const void* body, size_t len) {
    MsgStream s;
    // Reading streams never write (every write checks the mode), so the cast is safe.
    s.start = s.cur = const_cast<uint8_t*>(static_cast<const uint8_t*>(body));
    s.end = s.start + len;
    s.mode = kRead;
    return s;
}

MsgStream MsgStream::ForWriting(void* buffer, size_t len) {
    MsgStream s;
    s.start = s.cur = static_cast<uint8_t*>(buffer);
    s.end = s.start + len;
    s.mode = kWrite;
    return s;
}

void MsgStream::Fail(int32_t reason) { throw biosexception(reason); }

// Comparing n with Left(), instead of forming cur + n, keeps a huge n from producing a pointer out
// of range.
void MsgStream::Need(size_t n, int32_t reason) const {
    if (Left() < n) Fail(reason);
}

void MsgStream::ReadRaw(void* out, size_t n, int32_t reason) {
    Need(n, reason);
    auto* dst = static_cast<uint8_t*>(out);
    if (reverse) {
        // Wire bytes 00 00 00 07 become 07 00 00 00 in dst, which is 7 on a little-endian host.
        for (size_t i = 0; i < n; ++i) dst[i] = cur[n - 1 - i];
    } else {
        std::memcpy(dst, cur, n);
    }
    cur += n;
}

void MsgStream::WriteRaw(const void* value, size_t n) {
    if (mode != kWrite) throw biosexception(2);
    Need(n, 2);
    const auto* src = static_cast<const uint8_t*>(value);
    if (reverse) {
        for (size_t i = 0; i < n; ++i) cur[i] = src[n - 1 - i];
    } else {
        std::memcpy(cur, src, n);
    }
    cur += n;
}

void MsgStream::ReadBlock(void* dst, size_t n) {
    Need(n, 1);
    if (n > 0) std::memcpy(dst, cur, n);
    cur += n;
}

void MsgStream::ReadStringN(char* field, size_t width) {
    if (width == 0) throw agproexception(2);
    // ReadStringView returns at most width - 1 bytes, so the copy below cannot overwrite this
    // terminator.
    field[width - 1] = '\0';
    const std::string_view gbk = ReadStringView(width);
    if (!gbk.empty()) std::memcpy(field, gbk.data(), gbk.size());
}

std::string_view MsgStream::ReadStringView(size_t width) {
    if (width == 0) throw agproexception(2);
    uint8_t* const begin = cur;
    try {
        uint8_t first;
        ReadByte(first);
        uint32_t length = first;
        if (first == 0xFF) {
            int16_t length16;
            ReadInt16(length16);
            // The step through uint16_t prevents sign extension: 40000 arrives as the int16 -25536
            // and would otherwise turn into 4294941760.
            length = static_cast<uint16_t>(length16);
            if (length >= 0xFFFE) {
                int32_t length32;
                ReadInt32(length32);
                length = static_cast<uint32_t>(length32);
            }
        }
        if (length >= width) throw agproexception(2);
        Need(length, 1);
        const std::string_view gbk(reinterpret_cast<const char*>(cur), length);
        cur += length;
        return gbk;
    } catch (...) {
        // Part or all of the prefix may be consumed by now, so cur returns to the string's first
        // byte.
        cur = begin;
        throw;
    }
}

void MsgStream::ReadTextBlock(std::string& utf8, size_t n) {
    Need(n, 1);
    const auto* text = reinterpret_cast<const char*>(cur);
    const void* zero = std::memchr(text, 0, n);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n;
    utf8 = AnsiToUtf8(std::string_view(text, length));
    // The whole block is consumed even if the text ended early: with n 10 and a zero at index 4,
    // the text has 4 bytes and cur moves by 10.
    cur += n;
}

void MsgStream::WriteBlock(const void* src, size_t n) {
    // Checked as a whole, so that a block that does not fit leaves cur unchanged.
    if (mode != kWrite) throw biosexception(2);
    Need(n, 2);
    if (n > 0) std::memcpy(cur, src, n);
    cur += n;
}

void MsgStream::WriteStringGbk(std::string_view gbk) {
    uint8_t* const begin = cur;
    try {
        // 254 is the longest one-byte length because 255 is the marker; a length of 300 is written
        // as FF 2C 01 when reverse is off.
        const size_t length = gbk.size();
        if (length <= 254) {
            WriteByte(static_cast<uint8_t>(length));
        } else if (length <= 0xFFFD) {
            WriteByte(0xFF);
            WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(length)));
        } else {
            WriteByte(0xFF);
            WriteInt16(-1);
            WriteInt32(static_cast<int32_t>(length));
        }
        WriteBlock(gbk.data(), length);
    } catch (...) {
        cur = begin;
        throw;
    }
}

void MsgStream::WriteString(std::string_view utf8) { WriteStringGbk(Utf8ToAnsi(utf8)); }

void MsgStream::WriteTextBlock(std::string_view utf8, size_t n) {
    if (mode != kWrite) throw biosexception(2);
    Need(n, 2);
    const std::string gbk = CutGbkBytes(Utf8ToAnsi(utf8), n);
    std::memcpy(cur, gbk.data(), gbk.size());
    std::memset(cur + gbk.size(), 0, n - gbk.size());
    cur += n;
}
