/*
 * Converts a LinkFrameHeader to and from wire bytes with shifts, so the host's byte order does not
 * matter. Writer and reader share the same field offsets and must change together.
 */
#include "base/LinkFrame.h"

namespace {

void Put16(char* out, int16_t value) {
    // Unsigned, so the shift brings in zeros, not sign bits: -2 becomes 0xFFFE, stored as FE FF.
    const auto v = static_cast<uint16_t>(value);
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
}

void Put32(char* out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

int16_t Get16(const char* in) {
    // Plain char may be signed: 0xFE would widen to -2 and its sign bits would swamp the high
    // byte.
    const auto* b = reinterpret_cast<const unsigned char*>(in);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t Get32(const char* in) {
    const auto* b = reinterpret_cast<const unsigned char*>(in);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) |
                                (static_cast<uint32_t>(b[3]) << 24));
}

}  // namespace

void WriteLinkFrameHeader(const LinkFrameHeader& header, char* out) {
    Put16(out, header.bodyLen);
    Put16(out + 2, header.type);
    Put32(out + 4, header.param1);
    Put32(out + 8, header.param2);
    Put32(out + 12, header.param3);
    Put32(out + 16, header.param4);
}

// Needs 20 readable bytes; bodyLen is returned unchecked and may be negative.
LinkFrameHeader ReadLinkFrameHeader(const char* in) {
    LinkFrameHeader header;
    header.bodyLen = Get16(in);
    header.type = Get16(in + 2);
    header.param1 = Get32(in + 4);
    header.param2 = Get32(in + 8);
    header.param3 = Get32(in + 12);
    header.param4 = Get32(in + 16);
    return header;
}
