// Base::CPacket: the unit that carries connection events to the dispatcher's packet queue, from
// the I/O loop and from any thread: an accept, an attach, a close, and received bytes that must
// wait behind one of them. Pooled. The bytes of one receive stay in the block they were read
// into, which the packet owns, so that they reach the dispatcher without a copy.
#pragma once

#include <cstdint>

#include "base/MemoryPool.h"

namespace Base {

class CConnect;

// The buffer of one receive, up to 20480 bytes. Pooled.
struct CRecvBlock : CMemoryPool_Public<CRecvBlock, 4> {
    static constexpr int kSize = 20480;
    char data[kSize];
};

class CPacket : public CMemoryPool_Public<CPacket, 5> {
  public:
    enum Type : int32_t {
        PT_DATA = 0,           // received bytes, in block
        PT_ACCEPT = 1,         // an accept completed and the peer may stay
        PT_ATTACH = 2,         // SetCallback was called; parameter is the callback
        PT_CLOSE_ACTIVE = 3,   // the connection ended through Close
        PT_CLOSE_PASSIVE = 4,  // the connection ended without Close
    };

    CPacket* next = nullptr;
    CConnect* connection = nullptr;
    int32_t length = 0;
    int32_t type = PT_DATA;
    void* parameter = nullptr;
    CRecvBlock* block = nullptr;  // owned: the received bytes of a data packet

    CPacket() = default;
    ~CPacket() { delete block; }
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    const char* Bytes() const { return block != nullptr ? block->data : nullptr; }
};

// Releases a chain of packets linked through next.
inline void ReleaseChain(CPacket* head) {
    while (head != nullptr) {
        CPacket* next = head->next;
        delete head;
        head = next;
    }
}

}  // namespace Base
