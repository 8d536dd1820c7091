// Base::CDispatcher: the thread ("dispatcher") of a connection pool that runs every connection
// callback, the reassembly of received bytes and the once-a-second timer. The I/O thread only
// pushes packets; the queue is the one hand-over, so the events of a connection reach their
// callbacks in order and never concurrently.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "base/Lock.h"
#include "base/Packet.h"
#include "base/Thread.h"

namespace Base {

class CConnectPool;

// Whole seconds of a monotonic clock; injectable so that tests drive the timers.
using TickSource = std::function<uint64_t()>;
uint64_t SteadySeconds();

class CDispatcher : public CThread {
  public:
    // The longest WaitForPacket looks for a packet before it sleeps, when packets came since
    // the last wait and an answer is expected (a send on the pool within kAnswerExpectedNs).
    static constexpr std::chrono::microseconds kSpinBeforeSleep{50};
    // Halvings of that look while it keeps missing. Below half of it the look missed most
    // answers of a round trip on two processors, and each miss costs two wake-ups.
    static constexpr int kMaxLookHalvings = 1;
    static constexpr int64_t kAnswerExpectedNs = 1000000;
    // While the I/O thread is saturated (busy at least 9/10 of the time between two looks at
    // its processor time, kIoSampleNs apart at least), a dispatcher that has run out of
    // streaming packets sleeps kStreamDoze on its own timer instead of being woken per push:
    // the wake-ups are taken off the thread that limits the stream.
    static constexpr int64_t kIoSampleNs = 500000;
    static constexpr std::chrono::microseconds kStreamDoze{20};

    CDispatcher();
    ~CDispatcher() override;

    // Before Start: the pool it serves (null when stopped) and the tick of the first second.
    void SetPool(CConnectPool* pool, uint64_t nowSeconds);
    void SetTickSource(TickSource ticks);
    uint64_t Ticks() const;
    // Start, marking the thread as in Run from this moment on.
    bool StartThread();

    // Appends a packet or a chain of packets. Any thread.
    void Push(CPacket* head);
    // Releases every queued packet. Only while the thread is stopped.
    void Clear();

    void AddBannedIP(const char* ip);
    // A null ip empties the set.
    void RemoveBannedIP(const char* ip);
    bool IsBanned(const std::string& ip);

    // The processor-time clock of the pool's I/O thread. Any thread.
    void SetIoClock(clockid_t clock) { m_ioClock.store(clock, std::memory_order_relaxed); }
    // The times the thread slept on its own timer because the I/O thread was saturated.
    int64_t StreamDozes() const { return m_streamDozes.load(std::memory_order_relaxed); }
    // A connection of the pool that is not streaming queued bytes to send: an answer may
    // follow. Any thread.
    void NoteSend();
    // Waits at most `limit` for a packet to be pushed. Dispatcher thread (the default IdleWait).
    void WaitForPacket(std::chrono::milliseconds limit);
    // The dispatcher whose thread is calling, or null.
    static CDispatcher* Current();
    // Run has been entered and has not returned yet (also after a Stop that timed out).
    bool InRun() const { return m_inRun.load(std::memory_order_acquire); }

  protected:
    int Run() override;

  private:
    // True when the packet was kept (by its connection); otherwise the caller releases it.
    bool OnPacket(CPacket* packet);
    CPacket* PopAll();
    void SleepForPacket(std::chrono::milliseconds limit, bool looked, int64_t start);
    bool IoSaturated(int64_t now);

    std::atomic<bool> m_inRun{false};
    CConnectPool* m_pool = nullptr;
    CPacket* m_head = nullptr;
    CPacket* m_tail = nullptr;
    CPacket* m_batch = nullptr;  // taken from the queue, not handled yet; dispatcher thread
    uint64_t m_lastSecond = 0;
    TickSource m_ticks;
    std::mutex m_queueLock;  // m_head, m_tail, m_sleeping
    std::condition_variable m_queueSignal;
    bool m_sleeping = false;               // the thread waits on m_queueSignal
    std::atomic<bool> m_queued{false};     // m_head is set; read without the lock
    bool m_recentPackets = false;          // packets came since the last wait; dispatcher thread
    int m_missedLooks = 0;                 // looks in a row that found nothing; dispatcher thread
    std::atomic<int64_t> m_lastSendNs{0};  // steady clock of the last send on the pool
    static constexpr int64_t kNoClock = INT64_MIN;
    std::atomic<int64_t> m_ioClock{kNoClock};
    std::atomic<int64_t> m_streamDozes{0};
    // Dispatcher thread: the last look at the I/O thread's processor time.
    int64_t m_ioSampleNs = 0;
    int64_t m_ioCpuNs = 0;
    bool m_ioSaturated = false;
    CLock m_banLock;
    std::set<std::string> m_banned;
};

}  // namespace Base
