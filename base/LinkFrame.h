// The frame of the link layer: a 20-byte little-endian LinkFrameHeader, then bodyLen body
// bytes. CutLinkFrames is the one frame cutter of received bytes.
#pragma once

#include <cstdint>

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

void WriteLinkFrameHeader(const LinkFrameHeader& header, char* out);
LinkFrameHeader ReadLinkFrameHeader(const char* in);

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
