#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/MemoryPool.h"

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

// Threads allocating and freeing never hold the same block at once. The blocks held are kept in
// a set of the test's own, so that a block handed out twice is seen whatever its contents.
TEST(MemoryPool, ConcurrentThreadsNeverShareABlock) {
    struct Tagged : Base::CMemoryPool_Public<Tagged, 5> {
        int value = 0;
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::mutex heldLock;
    std::set<void*> held;
    std::atomic<int> clashes{0};
    auto take = [&](void* block) {
        std::lock_guard<std::mutex> lock(heldLock);
        if (!held.insert(block).second) ++clashes;
    };
    auto give = [&](void* block) {
        std::lock_guard<std::mutex> lock(heldLock);
        if (held.erase(block) != 1) ++clashes;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Tagged*> mine;
            for (int i = 0; i < kRounds; ++i) {
                Tagged* block = new Tagged;
                take(block);
                block->value = t;
                mine.push_back(block);
                if (mine.size() > 40 || (i + t) % 3 == 0) {
                    Tagged* back = mine.front();
                    mine.erase(mine.begin());
                    if (back->value != t) ++clashes;
                    give(back);
                    delete back;
                }
            }
            for (Tagged* block : mine) {
                give(block);
                delete block;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_TRUE(held.empty());
    Tagged::FreeAll();
    EXPECT_EQ(Tagged::HeapBlocks(), 0u) << "every ended thread gave its free blocks back";
}

struct Wrapped : Base::CMemoryPool_Public<Wrapped, 1> {
    char bytes[32];
};
std::atomic<int> g_pausePhase{0};  // 0 pause the next pop, 1 paused, 2 go on

// A pop that pauses between reading the head's link and its exchange, while this thread pops
// 65,536 times (which wraps a 16-bit pop counter back to the value the paused pop read), must
// not take the stale link and hand out a block that is in use.
TEST(MemoryPool, PausedPopSurvivesACounterWrap) {
    Wrapped::FreeAll();
    void* x = Wrapped::Alloc();
    void* y = Wrapped::Alloc();
    Wrapped::PushGlobalForTest(y);
    Wrapped::PushGlobalForTest(x);  // the global list: x, y
    g_pausePhase = 0;
    Wrapped::SetPopPauseForTest([] {
        int expected = 0;
        if (!g_pausePhase.compare_exchange_strong(expected, 1)) return;
        while (g_pausePhase.load() != 2) std::this_thread::yield();
    });
    void* paused = nullptr;
    std::thread popper([&] { paused = Wrapped::PopGlobalForTest(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_pausePhase.load() != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(g_pausePhase.load(), 1);

    void* first = Wrapped::PopGlobalForTest();
    void* inUse = Wrapped::PopGlobalForTest();  // held from here on
    ASSERT_EQ(first, x);
    ASSERT_EQ(inUse, y);
    Wrapped::PushGlobalForTest(first);
    for (int pops = 2; pops < 65536; ++pops)
        Wrapped::PushGlobalForTest(Wrapped::PopGlobalForTest());
    g_pausePhase = 2;
    popper.join();
    Wrapped::SetPopPauseForTest(nullptr);
    void* after = Wrapped::PopGlobalForTest();

    EXPECT_EQ(paused, x);
    EXPECT_NE(after, inUse) << "the block in use was handed out again";
    EXPECT_EQ(after, nullptr);
    if (after != nullptr && after != inUse) Wrapped::PushGlobalForTest(after);
    if (paused != nullptr) Wrapped::PushGlobalForTest(paused);
    Wrapped::PushGlobalForTest(inUse);
    Wrapped::FreeAll();
}

}  // namespace
