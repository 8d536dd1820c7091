// Base::CDispatcher: the one thread ("dispatcher") of a connection pool. It runs the pool's I/O
// loop (the asio::io_context of its sockets) and every connection callback, the reassembly of
// received bytes and the once-a-second timer. A receive completion hands its bytes to the
// callback in place when nothing of its connection is queued; every other event goes through the
// packet queue, also those that other threads make (a close, an attach), so the events of a
// connection reach their callbacks in order and never concurrently. Send steps that other
// threads (or the loop itself, between two writes) hand over wait in a list of their own, which
// the loop works through on every pass.
//
// Push, HandSend, the ban operations and Current may be called from any thread; SetPool, SetIo,
// SetTickSource, StartThread and Clear by the pool's owner while the thread is stopped;
// WaitForPacket, WaitForWork, StartHandedSends and the Away scope on the dispatcher thread only.
#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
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
    CDispatcher();
    ~CDispatcher() override;

    // Before Start: the pool it serves (null when stopped) and the tick of the first second.
    void SetPool(CConnectPool* pool, uint64_t nowSeconds);
    // Before Start: the I/O loop of the pool's sockets, which this thread runs.
    void SetIo(asio::io_context* io) { m_io = io; }
    void SetTickSource(TickSource ticks);
    uint64_t Ticks() const;
    // Start, marking the thread as in Run from this moment on.
    bool StartThread();

    // Appends a packet or a chain of packets; wakes the thread when it waits for I/O. Any thread.
    void Push(CPacket* head);
    // Hands a connection's send step to the loop, which starts it on its next pass; wakes the
    // thread when it waits for I/O. With mayWriteHere, while the thread is away from the loop
    // (Away), nothing is handed over and the caller writes on its own thread: false. Any thread.
    bool HandSend(CConnect* connection, bool mayWriteHere);
    // Starts the send steps handed over so far. drain: each goes on until its bytes are all
    // written or its socket is full, instead of one write per pass. On the thread that runs the
    // loop.
    void StartHandedSends(bool drain = false);

    // The dispatcher thread, inside a callback, waits for another thread (which may be waiting
    // for a send of its own to be written) from the scope's start to its end. At the start the
    // send steps handed to the loop are written; until the end, sends of other threads that find
    // no step under way are written on their own threads. On other threads it does nothing.
    class Away {
      public:
        Away();
        ~Away();
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;

      private:
        CDispatcher* m_dispatcher;
    };
    // Releases every queued packet. Only while the thread is stopped.
    void Clear();

    void AddBannedIP(const char* ip);
    // A null ip empties the set.
    void RemoveBannedIP(const char* ip);
    bool IsBanned(const std::string& ip);

    // Runs the I/O loop until a packet is pushed, the thread is asked to stop or `limit` has
    // passed. Dispatcher thread.
    void WaitForPacket(std::chrono::milliseconds limit);
    // The default IdleWait: runs the I/O loop until a packet is pushed, the thread is asked to
    // stop or the next second of the steady clock begins (for the timer), waiting without a
    // time-out in between, so that an idle pool does not wake and a busy one arms no timer for
    // each wait. With a tick source of the caller's, which no timer can follow,
    // WaitForPacket(1 ms). Dispatcher thread.
    void WaitForWork();
    // A completion may call back now: the thread runs the loop for its own pass, not after an
    // OnIdle that asked for no packet. Dispatcher thread.
    bool Delivering() const { return m_delivering; }
    // Calls back from inside a completion: what the callback throws leaves the loop afterwards
    // and ends the thread, as it does from a packet. Dispatcher thread.
    template <class Call>
    void Deliver(Call call) {
        try {
            call();
        } catch (...) {
            if (!m_thrown) m_thrown = std::current_exception();
        }
    }
    // The dispatcher whose thread is calling, or null.
    static CDispatcher* Current();
    // Run has been entered and has not returned yet (also after a Stop that timed out).
    bool InRun() const { return m_inRun.load(std::memory_order_acquire); }

  protected:
    int Run() override;
    // Wakes the loop, which looks at the stop flag only between completions.
    void WakeToStop() override;

  private:
    static constexpr std::size_t kPollBatch = 64;
    // True when the packet was kept (by its connection); otherwise the caller releases it.
    bool OnPacket(CPacket* packet);
    CPacket* PopAll();
    // Runs the completions that are ready, up to kPollBatch, without waiting.
    void PollIo();
    // Runs I/O work, reporting what escapes a completion handler.
    template <class Step>
    std::size_t RunIo(Step step);
    // The loop of the two waits: waitOne runs the loop for one completion (0: none came, the
    // wait is over), over tells whether the wait's own end has come.
    template <class WaitOne, class Over>
    void RunUntilWork(WaitOne waitOne, Over over);

    std::atomic<bool> m_inRun{false};
    CConnectPool* m_pool = nullptr;
    asio::io_context* m_io = nullptr;
    CPacket* m_batch = nullptr;  // taken from the queue, not handled yet; dispatcher thread
    uint64_t m_lastSecond = 0;
    TickSource m_ticks;
    bool m_steadyTicks = true;  // m_ticks is SteadySeconds
    // The timer of the next second while Run runs (WaitForWork); dispatcher thread.
    asio::steady_timer* m_second = nullptr;
    bool m_secondArmed = false;
    bool m_secondDue = false;             // the second's timer ran during this WaitForWork
    std::atomic<bool> m_stopAsked{false};  // Stop cleared the running flag since StartThread
    bool m_ioWaited = false;      // a wait of the I/O loop ran in this pass; dispatcher thread
    bool m_delivering = false;    // dispatcher thread
    std::exception_ptr m_thrown;  // what a callback threw inside a completion; dispatcher thread
    std::mutex m_queueLock;       // m_head, m_tail
    CPacket* m_head = nullptr;
    CPacket* m_tail = nullptr;
    std::atomic<bool> m_queued{false};  // m_head is set; read without the lock
    // Connections whose send step waits for the loop, linked through their m_nextHanded; under
    // m_queueLock.
    CConnect* m_handedHead = nullptr;
    CConnect* m_handedTail = nullptr;
    std::atomic<bool> m_handed{false};   // m_handedHead is set; read without the lock
    int m_away = 0;                      // Away scopes open; under m_queueLock
    std::atomic<bool> m_waiting{false};  // the thread waits in the I/O loop
    CLock m_banLock;
    std::set<std::string> m_banned;
};

}  // namespace Base
