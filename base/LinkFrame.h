// The frame of the link layer: a 20-byte little-endian LinkFrameHeader, then bodyLen body
// bytes. CutLinkFrames is the one frame cutter of received bytes.
#pragma once

#include <cstdint>
#include <functional>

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
    int consumed = 0;    // bytes of whole frames taken from the front
    bool bad = false;    // a header with a negative or oversized body length: close the link
};

// Calls onFrame for every whole frame at the front of data, in order, while it returns true;
// the frame for which it returns false counts as consumed. A partial frame at the end waits.
LinkCutResult CutLinkFrames(const char* data, int len,
                            const std::function<bool(const LinkFrameHeader&, const char*)>& onFrame);
