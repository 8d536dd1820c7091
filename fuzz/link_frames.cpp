// The link layer's frame cutter on arbitrary received bytes: it yields whole frames inside the
// input, or stops with a clean "close the link", and never reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/LinkFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that reading past it is caught.
    std::vector<char> bytes(data, data + size);
    const char* begin = bytes.data();
    const int len = static_cast<int>(size);
    int seen = 0;
    const LinkCutResult cut =
        CutLinkFrames(begin, len, [&](const LinkFrameHeader& header, const char* body) {
            if (header.bodyLen < 0 || header.bodyLen > MAX_LINK_BODY) std::abort();
            if (body < begin || body + header.bodyLen > begin + len) std::abort();
            volatile char sink = 0;
            for (int i = 0; i < header.bodyLen; ++i) sink = static_cast<char>(sink ^ body[i]);
            char again[LINK_HEADER_SIZE];
            WriteLinkFrameHeader(header, again);
            if (std::memcmp(again, body - LINK_HEADER_SIZE, LINK_HEADER_SIZE) != 0) std::abort();
            seen += LINK_HEADER_SIZE + header.bodyLen;
            return true;
        });
    if (cut.consumed != seen || cut.consumed > len) std::abort();
    // What is left is a partial frame, unless the cutter asked to close the link.
    if (!cut.bad && len - cut.consumed >= LINK_HEADER_SIZE) {
        const LinkFrameHeader next = ReadLinkFrameHeader(begin + cut.consumed);
        if (len - cut.consumed >= LINK_HEADER_SIZE + next.bodyLen) std::abort();
    }
    return 0;
}
