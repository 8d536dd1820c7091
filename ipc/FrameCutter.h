// IPC::FrameCutter: cuts the received byte stream of one channel into whole frames.
//
// Bytes arrive in reads of any size; a frame that spans reads is kept until its last byte has
// come. A frame that lies whole inside one read is handed on in place, without a copy. The input
// held back is capped at kMaxFrameSize: a peer that announces a bigger frame is refused at once.
// Not thread safe: the I/O thread owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ipc/Message.h"

namespace IPC {

class FrameCutter {
  public:
    // Header and payload of the largest frame accepted; the largest update message is 4,128
    // bytes, so this leaves ample room while keeping what a peer can make us hold small.
    static constexpr size_t kMaxFrameSize = 64 * 1024;

    class ISink {
      public:
        virtual ~ISink() = default;
        // A hello frame (routing id -2, type 0xFFFF); pid is the first 32-bit value of its
        // payload, 0 when the payload is shorter.
        virtual void OnHelloFrame(uint32_t pid) = 0;
        // Any other frame, whatever its type; the view is valid only during the call.
        virtual void OnDataFrame(const Message& frame) = 0;
    };

    // Cuts every whole frame out of the pending input and the new bytes, in order. False when a
    // frame announces more than kMaxFrameSize bytes: the pending input is dropped, the frames
    // before it have been delivered, and the stream cannot be read further.
    bool Feed(const uint8_t* data, size_t length, ISink& sink);
    // Bytes of an incomplete frame kept for the next read.
    size_t PendingSize() const { return m_pending.size(); }

  private:
    // Delivers the whole frames at the start of [data, data+length); the bytes consumed, or
    // SIZE_MAX when an oversized frame was met.
    static size_t Cut(const uint8_t* data, size_t length, ISink& sink);

    std::vector<uint8_t> m_pending;
};

}  // namespace IPC
