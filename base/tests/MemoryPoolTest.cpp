#include "base/MemoryPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Small : Base::CMemoryPool_Public<Small, 4> {
    int value = 0;
};
struct Single : Base::CMemoryPool_Public<Single, 1> {
    char bytes[20480];
};
struct alignas(64) Wide : Base::CMemoryPool_Public<Wide, 3> {
    double x = 1.5;
};

TEST(MemoryPool, RefillsNBlocksAtATimeAndReusesFreedOnes) {
    Small::FreeAll();
    const std::size_t before = Small::HeapBlocks();
    std::vector<Small*> held;
    for (int i = 0; i < 5; ++i) held.push_back(new Small);
    EXPECT_EQ(Small::HeapBlocks() - before, 8u);  // two refills of 4
    std::set<Small*> distinct(held.begin(), held.end());
    EXPECT_EQ(distinct.size(), held.size());
    Small* last = held.back();
    delete last;
    held.pop_back();
    Small* again = new Small;
    EXPECT_EQ(again, last);  // last freed is first taken
    EXPECT_EQ(again->value, 0);
    held.push_back(again);
    for (Small* s : held) delete s;
    EXPECT_EQ(Small::HeapBlocks() - before, 8u);
}

TEST(MemoryPool, FreeAllReturnsFreeBlocksOnlyAndNextAllocRefills) {
    Small::FreeAll();
    const std::size_t base = Small::HeapBlocks();
    Small* inUse = new Small;
    Small* other = new Small;
    delete other;
    EXPECT_EQ(Small::HeapBlocks() - base, 4u);
    Small::FreeAll();
    EXPECT_EQ(Small::HeapBlocks() - base, 1u);  // the block in use stays
    inUse->value = 7;
    Small* fresh = new Small;
    EXPECT_EQ(Small::HeapBlocks() - base, 5u);
    delete fresh;
    delete inUse;
    Small::FreeAll();
    EXPECT_EQ(Small::HeapBlocks(), base);
}

TEST(MemoryPool, SizeOneTakesOneBlockPerRefillAndAlignmentIsKept) {
    Single::FreeAll();
    const std::size_t base = Single::HeapBlocks();
    Single* a = new Single;
    EXPECT_EQ(Single::HeapBlocks() - base, 1u);
    Single* b = new Single;
    EXPECT_EQ(Single::HeapBlocks() - base, 2u);
    delete a;
    delete b;
    Wide* w = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    EXPECT_EQ(w->x, 1.5);
    delete w;
}

// Two and more threads allocating and freeing never hold the same block at once.
TEST(MemoryPool, ConcurrentThreadsNeverShareABlock) {
    struct Tagged : Base::CMemoryPool_Public<Tagged, 5> {
        std::atomic<int> owner{-1};
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &clashes] {
            std::vector<Tagged*> mine;
            for (int i = 0; i < kRounds; ++i) {
                Tagged* block = new Tagged;
                int expected = -1;
                if (!block->owner.compare_exchange_strong(expected, t)) ++clashes;
                mine.push_back(block);
                if (mine.size() > 3 || i % 2 == 1) {
                    Tagged* back = mine.front();
                    mine.erase(mine.begin());
                    expected = t;
                    if (!back->owner.compare_exchange_strong(expected, -1)) ++clashes;
                    delete back;
                }
            }
            for (Tagged* block : mine) delete block;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(clashes.load(), 0);
    Tagged::FreeAll();
    EXPECT_EQ(Tagged::HeapBlocks(), 0u);
}

}  // namespace
