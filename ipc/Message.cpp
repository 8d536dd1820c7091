/*
 * Builds outgoing frames in a growable heap buffer and views received ones in place, through the
 * same fields. The payload size lives only in the frame's own header, so an append reads it to
 * find the end and stores the new one last. The capacity doubles as the ownership mark: at
 * kNotOwned nothing is written, grown or freed.
 */
#include "ipc/Message.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ipc/ByteOrder.h"

namespace IPC {

namespace {

std::atomic<uint32_t> g_sequence{0};

constexpr uint64_t RoundUp(uint64_t value, uint64_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

uint32_t NextSequence() { return g_sequence.fetch_add(1, std::memory_order_relaxed) + 1; }

Message::Message(int32_t routingId, uint16_t type, uint16_t priority)
    : m_buffer(static_cast<uint8_t*>(std::calloc(1, kInitialCapacity))),
      m_headerSize(kHeaderSize),
      m_capacity(m_buffer ? kInitialCapacity : 0) {
    if (!m_buffer) return;
    StoreU32(m_buffer + 4, static_cast<uint32_t>(routingId));
    StoreU16(m_buffer + 8, type);
    StoreU16(m_buffer + 10, priority);
}

Message::Message(const uint8_t* frame)
    : m_buffer(const_cast<uint8_t*>(frame)), m_headerSize(kHeaderSize), m_capacity(kNotOwned) {}

Message::~Message() {
    if (OwnsBuffer()) std::free(m_buffer);
}

uint32_t Message::PayloadSize() const { return m_buffer ? LoadU32(m_buffer) : 0; }
// Unlike PayloadSize, this and the getters below need a non-null buffer.
int32_t Message::RoutingId() const { return static_cast<int32_t>(LoadU32(m_buffer + 4)); }
uint16_t Message::Type() const { return LoadU16(m_buffer + 8); }
uint16_t Message::Priority() const { return LoadU16(m_buffer + 10); }
uint32_t Message::Sequence() const { return LoadU32(m_buffer + 12); }

void Message::SetSequence(uint32_t sequence) {
    if (m_buffer && OwnsBuffer()) StoreU32(m_buffer + 12, sequence);
}

// Appending 5 bytes and then 3 to an empty message: the second start is 8, the payload becomes 11
// and the padded end 16 + 12 = 28, so the first 64 bytes suffice.
bool Message::Append(const void* data, size_t length) {
    if (!m_buffer || !OwnsBuffer()) return false;
    const uint64_t start = RoundUp(PayloadSize(), 4);
    const uint64_t payload = start + length;
    const uint64_t needed = m_headerSize + payload;
    // The padded end must fit in the buffer, and the payload size in its 32-bit field.
    const uint64_t paddedEnd = m_headerSize + RoundUp(payload, 4);
    // length is tested by itself because a huge one could wrap the 64-bit sums above.
    if (length > UINT32_MAX || paddedEnd > UINT32_MAX) return false;
    if (paddedEnd > m_capacity) {
        // From 64 bytes, a padded end of 216 gives max(128, 216) = 216, rounded up to 256.
        const uint64_t grown = RoundUp(std::max<uint64_t>(2ull * m_capacity, paddedEnd), 64);
        if (grown > UINT32_MAX) return false;
        // A failed realloc keeps the old block, so m_buffer changes only on success.
        auto* bigger = static_cast<uint8_t*>(std::realloc(m_buffer, grown));
        if (!bigger) return false;
        m_buffer = bigger;
        m_capacity = static_cast<uint32_t>(grown);
    }
    // Zero the alignment gap before the new bytes and the one after them.
    std::memset(m_buffer + m_headerSize + PayloadSize(), 0, start - PayloadSize());
    if (length) std::memcpy(m_buffer + m_headerSize + start, data, length);
    std::memset(m_buffer + needed, 0, paddedEnd - needed);
    StoreU32(m_buffer, static_cast<uint32_t>(payload));
    return true;
}

}  // namespace IPC
