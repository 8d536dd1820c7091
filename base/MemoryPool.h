// Base::CMemoryPool_Public<T, N>: a lock-free free list of blocks for one pooled type T, used as
// T's base class so that `new T` and `delete` take and return blocks instead of heap memory.
//
// The list grows N blocks at a time and shrinks only through FreeAll. Alloc and Free may run on
// any thread at once without a lock. The head is a tagged pointer (a 16-bit pop counter in the
// top bits of a 64-bit word) exchanged as one unit, which keeps a pop from taking a block whose
// successor changed meanwhile (the ABA case) while staying lock-free on every 64-bit machine.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LOBBY_POOL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOBBY_POOL_LSAN 1
#endif
#endif
#ifdef LOBBY_POOL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace Base {

template <class T, std::size_t N>
class CMemoryPool_Public {
    static_assert(N > 0, "a pool refills at least one block at a time");

public:
    // Allocation of T goes through the pool; a larger derived type falls back to the heap.
    static void* operator new(std::size_t size) {
        return size == sizeof(T) ? Alloc() : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) {
        if (block == nullptr) return;
        if (size == sizeof(T)) {
            Free(block);
        } else {
            ::operator delete(block);
        }
    }

    // A block for one T; refills the list when it is empty. Throws std::bad_alloc only when the
    // heap refuses a whole refill.
    static void* Alloc() {
        for (;;) {
            if (void* block = Pop()) return block;
            if (!Refill()) throw std::bad_alloc();
        }
    }

    static void Free(void* block) { Push(static_cast<unsigned char*>(block)); }

    // Takes N blocks from the heap and pushes each; false when the heap gave none.
    static bool Refill() {
        bool any = false;
        for (std::size_t i = 0; i < N; ++i) {
            void* raw = ::operator new(kBlockSize, std::align_val_t(kBlockAlign), std::nothrow);
            if (raw == nullptr) continue;
            if ((reinterpret_cast<std::uintptr_t>(raw) & ~kPointerMask) != 0) {
                std::fputs("Error: pool block outside the 48-bit address space\n", stderr);
                std::abort();
            }
            s_heapBlocks.fetch_add(1, std::memory_order_relaxed);
#ifdef LOBBY_POOL_LSAN
            // The tagged head hides free blocks from the leak checker; they live until FreeAll.
            __lsan_ignore_object(raw);
#endif
            new (LinkOf(static_cast<unsigned char*>(raw))) std::atomic<std::uint64_t>(0);
            Push(static_cast<unsigned char*>(raw));
            any = true;
        }
        return any;
    }

    // Returns every free block to the heap. Only while no other thread uses this pool; blocks
    // in use are not affected and go back to the list when they are released.
    static void FreeAll() {
        while (unsigned char* block = Pop()) {
            ::operator delete(block, std::align_val_t(kBlockAlign));
            s_heapBlocks.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // Blocks taken from the heap and not returned to it (in use or on the list).
    static std::size_t HeapBlocks() { return s_heapBlocks.load(std::memory_order_relaxed); }

protected:
    CMemoryPool_Public() = default;
    ~CMemoryPool_Public() = default;

private:
    static constexpr std::size_t kBlockAlign = std::max(alignof(T), alignof(std::max_align_t));
    static constexpr std::size_t kLinkOffset =
        (sizeof(T) + alignof(std::atomic<std::uint64_t>) - 1) /
        alignof(std::atomic<std::uint64_t>) * alignof(std::atomic<std::uint64_t>);
    static constexpr std::size_t kBlockSize = kLinkOffset + sizeof(std::atomic<std::uint64_t>);
    static constexpr int kTagShift = 48;
    static constexpr std::uint64_t kPointerMask = (std::uint64_t{1} << kTagShift) - 1;

    // The link word after T's storage; a free block's link holds the next free block.
    static std::atomic<std::uint64_t>* LinkOf(unsigned char* block) {
        return std::launder(reinterpret_cast<std::atomic<std::uint64_t>*>(block + kLinkOffset));
    }
    static unsigned char* PointerOf(std::uint64_t word) {
        return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(word & kPointerMask));
    }

    static unsigned char* Pop() {
        std::uint64_t head = s_head.load(std::memory_order_acquire);
        for (;;) {
            unsigned char* block = PointerOf(head);
            if (block == nullptr) return nullptr;
            const std::uint64_t next = LinkOf(block)->load(std::memory_order_relaxed);
            const std::uint64_t tag = ((head >> kTagShift) + 1) << kTagShift;
            if (s_head.compare_exchange_weak(head, tag | (next & kPointerMask),
                                             std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
                return block;
            }
        }
    }

    static void Push(unsigned char* block) {
        std::uint64_t head = s_head.load(std::memory_order_relaxed);
        for (;;) {
            LinkOf(block)->store(head & kPointerMask, std::memory_order_relaxed);
            const std::uint64_t word =
                (head & ~kPointerMask) | static_cast<std::uint64_t>(
                                             reinterpret_cast<std::uintptr_t>(block));
            if (s_head.compare_exchange_weak(head, word, std::memory_order_release,
                                             std::memory_order_relaxed)) {
                return;
            }
        }
    }

    static inline std::atomic<std::uint64_t> s_head{0};
    static inline std::atomic<std::size_t> s_heapBlocks{0};
};

}  // namespace Base
