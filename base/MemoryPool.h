// Base::CMemoryPool_Public<T, N>: a free list of blocks for one pooled type T, used as T's base
// class so that `new T` and `delete` take and return blocks instead of heap memory.
//
// Each thread keeps a plain cache of free blocks in front of one lock-free global list; blocks
// move between a cache and the global list kBatch at a time, with one exchange per batch, and a
// thread's cache goes back to the global list when the thread ends. Alloc and Free may run on any
// thread at once; the common case touches only the calling thread's cache.
//
// The global list's head is a 32-bit block index and a 32-bit pop counter exchanged as one
// 64-bit word. Every pop advances the counter, so a pop that paused between reading the head's
// link and its exchange fails unless 2^32 pops happened meanwhile; that keeps it from taking a
// block whose successor changed (the ABA case). Blocks are numbered through a table of the pool.
//
// The list grows N blocks at a time (taken from the heap under the pool's refill lock, the only
// lock of the pool) and shrinks only through FreeAll.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Base {

template <class T, std::size_t N>
class CMemoryPool_Public {
    static_assert(N > 0, "a pool refills at least one block at a time");

  public:
    // Blocks moved between a thread's cache and the global list at a time.
    static constexpr std::uint32_t kBatch = 32;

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

    // A block for one T; refills when the cache and the global list are empty. Throws
    // std::bad_alloc only when the heap refuses a whole refill.
    static void* Alloc() {
        Cache& cache = t_cache;
        if (unsigned char* block = cache.head) {
            cache.head = LinkOf(block)->next;
            --cache.count;
            return block;
        }
        return AllocSlow(cache);
    }

    static void Free(void* pointer) {
        auto* block = static_cast<unsigned char*>(pointer);
        Cache& cache = t_cache;
        if (cache.state != kCacheActive) {
            FreeSlow(cache, block);
            return;
        }
        LinkOf(block)->next = cache.head;
        cache.head = block;
        if (++cache.count >= 2 * kBatch) GiveBatch(cache, kBatch);
    }

    // Takes N blocks from the heap into the calling thread's cache; false when the heap gave
    // none.
    static bool Refill() {
        Cache& cache = t_cache;
        if (cache.state == kCacheNew) Activate();
        unsigned char* first = nullptr;
        unsigned char* last = nullptr;
        std::uint32_t made = 0;
        {
            std::lock_guard<std::mutex> guard(s_refillLock);
            for (std::size_t i = 0; i < N; ++i) {
                const std::uint32_t index = TakeIndex();
                if (index == 0) break;
                void* raw = ::operator new(kBlockSize, std::align_val_t(kBlockAlign), std::nothrow);
                if (raw == nullptr) {
                    GiveIndex(index);
                    continue;
                }
                auto* block = static_cast<unsigned char*>(raw);
                Link* link = new (LinkOf(block)) Link;
                link->index = index;
                link->next = nullptr;
                SlotOf(index) = block;
                if (last == nullptr) {
                    first = block;
                } else {
                    LinkOf(last)->next = block;
                }
                last = block;
                ++made;
            }
        }
        if (made == 0) return false;
        s_heapBlocks.fetch_add(made, std::memory_order_relaxed);
        if (cache.state == kCacheActive) {
            LinkOf(last)->next = cache.head;
            cache.head = first;
            cache.count += made;
        } else {
            LinkOf(first)->count = made;
            PushBatch(first);
        }
        return true;
    }

    // Returns to the heap every free block of the global list and of the calling thread's
    // cache. Only while no other thread uses this pool; blocks in use (and in the caches of
    // other threads still running) are not affected and go back to the list when released.
    static void FreeAll() {
        Cache& cache = t_cache;
        unsigned char* own = cache.head;
        cache.head = nullptr;
        cache.count = 0;
        std::uint64_t head = s_head.load(std::memory_order_acquire);
        while (!s_head.compare_exchange_weak(head, NextTag(head), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
        }
        std::lock_guard<std::mutex> guard(s_refillLock);
        std::size_t released = DeleteChain(own);
        for (std::uint32_t index = IndexOf(head); index != 0;) {
            unsigned char* batch = SlotOf(index);
            index = LinkOf(batch)->nextBatch.load(std::memory_order_relaxed);
            released += DeleteChain(batch);
        }
        s_heapBlocks.fetch_sub(released, std::memory_order_relaxed);
    }

    // Blocks taken from the heap and not returned to it (in use, cached or on the list).
    static std::size_t HeapBlocks() { return s_heapBlocks.load(std::memory_order_relaxed); }

    // --- Test hooks on the global list itself ---
    // Pops one batch and returns its first block (the rest of the batch goes back).
    static void* PopGlobalForTest() {
        unsigned char* first = PopBatch();
        if (first != nullptr && LinkOf(first)->next != nullptr) {
            unsigned char* rest = LinkOf(first)->next;
            LinkOf(rest)->count = LinkOf(first)->count - 1;
            PushBatch(rest);
        }
        return first;
    }
    // Pushes one block as a batch of its own.
    static void PushGlobalForTest(void* block) {
        auto* b = static_cast<unsigned char*>(block);
        LinkOf(b)->next = nullptr;
        LinkOf(b)->count = 1;
        PushBatch(b);
    }
    // Called by every pop of the global list between reading the head's link and its exchange.
    static void SetPopPauseForTest(void (*pause)()) { s_popPause.store(pause); }

  protected:
    CMemoryPool_Public() = default;
    ~CMemoryPool_Public() = default;

  private:
    // After T's storage in every block. next chains a cache or a batch (its owner only);
    // nextBatch chains the batches of the global list; count is kept on a batch's first block.
    struct Link {
        unsigned char* next;
        std::atomic<std::uint32_t> nextBatch{0};
        std::uint32_t count = 0;
        std::uint32_t index = 0;  // this block's number, fixed while it lives
    };

    enum : std::uint8_t { kCacheNew = 0, kCacheActive = 1, kCacheGone = 2 };
    // A thread's cache: plain, so that it stays usable after the thread's Flusher has run.
    struct Cache {
        unsigned char* head;
        std::uint32_t count;
        std::uint8_t state;
    };
    // Gives the thread's cache back to the global list when the thread ends.
    struct Flusher {
        Flusher() { t_cache.state = kCacheActive; }
        ~Flusher() {
            Cache& cache = t_cache;
            cache.state = kCacheGone;
            while (cache.count > 0) GiveBatch(cache, std::min(cache.count, kBatch));
        }
    };

    static constexpr std::size_t kBlockAlign = std::max(alignof(T), alignof(std::max_align_t));
    static constexpr std::size_t kLinkOffset =
        (sizeof(T) + alignof(Link) - 1) / alignof(Link) * alignof(Link);
    static constexpr std::size_t kBlockSize = kLinkOffset + sizeof(Link);
    // Block numbers: kChunks chunks of kChunkSize table slots, number 0 meaning none.
    static constexpr std::uint32_t kChunkBits = 12;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr std::uint32_t kChunks = 4096;
    static constexpr std::uint64_t kIndexMask = 0xFFFFFFFFu;

    static Link* LinkOf(unsigned char* block) {
        return std::launder(reinterpret_cast<Link*>(block + kLinkOffset));
    }
    static std::uint32_t IndexOf(std::uint64_t word) {
        return static_cast<std::uint32_t>(word & kIndexMask);
    }
    // The head word with the counter advanced and no block.
    static std::uint64_t NextTag(std::uint64_t word) { return ((word >> 32) + 1) << 32; }
    static unsigned char*& SlotOf(std::uint32_t index) {
        return s_chunks[index >> kChunkBits].load(
            std::memory_order_acquire)[index & (kChunkSize - 1)];
    }

    static void Activate() {
        // Constructing the thread's Flusher registers its destructor and marks the cache active.
        static_cast<void>(&t_flusher);
    }

    static void* AllocSlow(Cache& cache) {
        if (cache.state == kCacheNew) Activate();
        for (;;) {
            if (unsigned char* batch = PopBatch()) {
                if (cache.state == kCacheActive) {
                    cache.head = LinkOf(batch)->next;
                    cache.count = LinkOf(batch)->count - 1;
                } else if (unsigned char* rest = LinkOf(batch)->next) {
                    // The thread is ending: the rest of the batch stays on the global list.
                    LinkOf(rest)->count = LinkOf(batch)->count - 1;
                    PushBatch(rest);
                }
                return batch;
            }
            if (!Refill()) throw std::bad_alloc();
            if (cache.state == kCacheActive) return Alloc();
        }
    }

    static void FreeSlow(Cache& cache, unsigned char* block) {
        if (cache.state == kCacheNew) {
            Activate();
            Free(block);
            return;
        }
        LinkOf(block)->next = nullptr;
        LinkOf(block)->count = 1;
        PushBatch(block);
    }

    // Moves the first n blocks of the cache to the global list as one batch.
    static void GiveBatch(Cache& cache, std::uint32_t n) {
        unsigned char* first = cache.head;
        unsigned char* last = first;
        for (std::uint32_t i = 1; i < n; ++i) last = LinkOf(last)->next;
        cache.head = LinkOf(last)->next;
        cache.count -= n;
        LinkOf(last)->next = nullptr;
        LinkOf(first)->count = n;
        PushBatch(first);
    }

    static unsigned char* PopBatch() {
        std::uint64_t head = s_head.load(std::memory_order_acquire);
        for (;;) {
            const std::uint32_t index = IndexOf(head);
            if (index == 0) return nullptr;
            unsigned char* block = SlotOf(index);
            const std::uint32_t next = LinkOf(block)->nextBatch.load(std::memory_order_relaxed);
            if (auto pause = s_popPause.load(std::memory_order_relaxed)) pause();
            if (s_head.compare_exchange_weak(head, NextTag(head) | next, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
                return block;
            }
        }
    }

    static void PushBatch(unsigned char* first) {
        const std::uint32_t index = LinkOf(first)->index;
        std::uint64_t head = s_head.load(std::memory_order_relaxed);
        for (;;) {
            LinkOf(first)->nextBatch.store(IndexOf(head), std::memory_order_relaxed);
            if (s_head.compare_exchange_weak(head, (head & ~kIndexMask) | index,
                                             std::memory_order_release,
                                             std::memory_order_relaxed)) {
                return;
            }
        }
    }

    // Under s_refillLock: deletes a chain of blocks linked through next; returns how many.
    static std::size_t DeleteChain(unsigned char* block) {
        std::size_t n = 0;
        while (block != nullptr) {
            unsigned char* next = LinkOf(block)->next;
            const std::uint32_t index = LinkOf(block)->index;
            SlotOf(index) = nullptr;
            GiveIndex(index);
            LinkOf(block)->~Link();
            ::operator delete(block, std::align_val_t(kBlockAlign));
            block = next;
            ++n;
        }
        return n;
    }

    // Under s_refillLock: a free block number (0 when the table is full).
    static std::uint32_t TakeIndex() {
        if (s_freeCount > 0) return s_freeIndices[--s_freeCount];
        if (s_nextIndex == 0) s_nextIndex = 1;
        const std::uint32_t index = s_nextIndex;
        const std::uint32_t chunk = index >> kChunkBits;
        if (chunk >= kChunks) {
            std::fputs("Error: pool block table full\n", stderr);
            return 0;
        }
        if (s_chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
            auto* table = new (std::nothrow) unsigned char*[kChunkSize]();
            if (table == nullptr) return 0;
            s_chunks[chunk].store(table, std::memory_order_release);
        }
        ++s_nextIndex;
        return index;
    }
    // Under s_refillLock. The stack of free numbers lives to the end of the process.
    static void GiveIndex(std::uint32_t index) {
        if (s_freeCount == s_freeCapacity) {
            const std::uint32_t capacity = s_freeCapacity == 0 ? 64 : s_freeCapacity * 2;
            auto* grown = new std::uint32_t[capacity];
            if (s_freeCount > 0)
                std::memcpy(grown, s_freeIndices, s_freeCount * sizeof(std::uint32_t));
            delete[] s_freeIndices;
            s_freeIndices = grown;
            s_freeCapacity = capacity;
        }
        s_freeIndices[s_freeCount++] = index;
    }

    static inline std::atomic<std::uint64_t> s_head{0};
    static inline std::atomic<std::size_t> s_heapBlocks{0};
    static inline std::atomic<void (*)()> s_popPause{nullptr};
    static inline std::atomic<unsigned char**> s_chunks[kChunks] = {};
    static inline std::mutex s_refillLock;
    static inline std::uint32_t s_nextIndex = 1;  // under s_refillLock
    static inline std::uint32_t* s_freeIndices = nullptr;
    static inline std::uint32_t s_freeCount = 0;
    static inline std::uint32_t s_freeCapacity = 0;
    static inline thread_local Cache t_cache{nullptr, 0, kCacheNew};
    static inline thread_local Flusher t_flusher;
};

}  // namespace Base
