// The frame of the link layer: a 20-byte little-endian LinkFrameHeader, then bodyLen body
// bytes. CutLinkFrames is the one frame cutter of received bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int MAX_LINK_BODY = 10200;  // the largest body sent or accepted
constexpr int LINK_CHECKACT = 1;      // the heartbeat
constexpr int LINK_HEADER_SIZE = 20;
constexpr int16_t LINK_CHECKACT_VALUE = 180;  // the heartbeat's body

struct LinkFrameHeader {
    int16_t bodyLen = 0;
    int16_t type = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t param4 = 0;
};

namespace LinkFrameBytes {
// Little-endian values of 2 or 4 bytes; on a little-endian host one move each.
inline void Put(char* at, uint32_t value, int bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, static_cast<std::size_t>(bytes));
    } else {
        for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}
inline uint32_t Get(const char* at, int bytes) {
    uint32_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, static_cast<std::size_t>(bytes));
    } else {
        const auto* b = reinterpret_cast<const unsigned char*>(at);
        for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(b[i]) << (8 * i);
    }
    return value;
}
}  // namespace LinkFrameBytes

// The header in its wire order. Inline: every frame sent and received goes through them.
inline void WriteLinkFrameHeader(const LinkFrameHeader& header, char* out) {
    using LinkFrameBytes::Put;
    Put(out, static_cast<uint16_t>(header.bodyLen), 2);
    Put(out + 2, static_cast<uint16_t>(header.type), 2);
    Put(out + 4, static_cast<uint32_t>(header.param1), 4);
    Put(out + 8, static_cast<uint32_t>(header.param2), 4);
    Put(out + 12, static_cast<uint32_t>(header.param3), 4);
    Put(out + 16, static_cast<uint32_t>(header.param4), 4);
}

inline LinkFrameHeader ReadLinkFrameHeader(const char* in) {
    using LinkFrameBytes::Get;
    LinkFrameHeader header;
    header.bodyLen = static_cast<int16_t>(static_cast<uint16_t>(Get(in, 2)));
    header.type = static_cast<int16_t>(static_cast<uint16_t>(Get(in + 2, 2)));
    header.param1 = static_cast<int32_t>(Get(in + 4, 4));
    header.param2 = static_cast<int32_t>(Get(in + 8, 4));
    header.param3 = static_cast<int32_t>(Get(in + 12, 4));
    header.param4 = static_cast<int32_t>(Get(in + 16, 4));
    return header;
}

// What CutLinkFrames found.
struct LinkCutResult {
    int consumed = 0;  // bytes of whole frames taken from the front
    bool bad = false;  // a header with a negative or oversized body length: close the link
};

// Calls onFrame(header, body) for every whole frame at the front of data, in order, while it
// returns true; the frame for which it returns false counts as consumed. A partial frame at the
// end waits. A template, so that the receive path calls its handler without an allocation.
template <class OnFrame>
LinkCutResult CutLinkFrames(const char* data, int len, OnFrame&& onFrame) {
    LinkCutResult result;
    while (len - result.consumed >= LINK_HEADER_SIZE) {
        const char* at = data + result.consumed;
        const LinkFrameHeader header = ReadLinkFrameHeader(at);
        if (header.bodyLen < 0 || header.bodyLen > MAX_LINK_BODY) {
            result.bad = true;
            break;
        }
        if (len - result.consumed < LINK_HEADER_SIZE + header.bodyLen) break;
        result.consumed += LINK_HEADER_SIZE + header.bodyLen;
        if (!onFrame(header, at + LINK_HEADER_SIZE)) break;
    }
    return result;
}
