// IPC::Message: one pipe frame, a 16-byte little-endian header (payload size, routing id, type,
// priority, sequence number) followed by exactly payload-size bytes.
//
// A message made by the sender owns one growable buffer holding header and payload. A received
// frame is viewed in place: the view owns nothing and lives only as long as the bytes it views.
// Not thread safe; a message belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace IPC {

class Message {
  public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr int32_t kRoutingId = -2;
    static constexpr uint16_t kTypeHello = 0xFFFF;
    static constexpr uint16_t kTypeData = 0xF001;
    static constexpr uint16_t kPriority = 2;
    static constexpr uint32_t kInitialCapacity = 64;
    // Capacity of a view, whose bytes belong to someone else.
    static constexpr uint32_t kNotOwned = 0xFFFFFFFF;

    // A new frame: a 64-byte buffer, payload size 0 and sequence 0. When even that buffer cannot
    // be had the message is empty (Data() is null) and every Append fails.
    Message(int32_t routingId, uint16_t type, uint16_t priority);
    // A view of a whole frame that starts at frame (kHeaderSize + its payload size bytes).
    explicit Message(const uint8_t* frame);
    virtual ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // Pads the payload to a multiple of 4 with zero bytes, then adds length bytes. False, and
    // the message unchanged, when the buffer cannot grow, the size would pass 32 bits, or the
    // message is a view.
    bool Append(const void* data, size_t length);

    const uint8_t* Data() const { return m_buffer; }
    // Bytes on the wire: header and payload, no padding after it.
    uint32_t Size() const { return kHeaderSize + PayloadSize(); }
    const uint8_t* Payload() const { return m_buffer + kHeaderSize; }
    uint32_t PayloadSize() const;
    int32_t RoutingId() const;
    uint16_t Type() const;
    uint16_t Priority() const;
    uint32_t Sequence() const;
    void SetSequence(uint32_t sequence);
    uint32_t Capacity() const { return m_capacity; }
    bool OwnsBuffer() const { return m_capacity != kNotOwned; }

  private:
    uint8_t* m_buffer;
    uint32_t m_headerSize;
    uint32_t m_capacity;
};

// The next value of the process-wide frame counter (first 1). Any thread.
uint32_t NextSequence();

}  // namespace IPC
