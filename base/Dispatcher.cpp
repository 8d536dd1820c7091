#include "base/Dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/Connect.h"
#include "base/ConnectPool.h"
#include "base/Lock.h"

namespace Base {

namespace {
thread_local CDispatcher* t_current = nullptr;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

uint64_t SteadySeconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

CDispatcher::CDispatcher() : CThread("dispatcher"), m_ticks(SteadySeconds) {}

CDispatcher::~CDispatcher() {
    StopAndWait(1000);
    Clear();
}

void CDispatcher::SetPool(CConnectPool* pool, uint64_t nowSeconds) {
    m_pool = pool;
    m_lastSecond = nowSeconds;
}

void CDispatcher::SetTickSource(TickSource ticks) {
    m_ticks = ticks ? std::move(ticks) : SteadySeconds;
}

uint64_t CDispatcher::Ticks() const { return m_ticks(); }

CDispatcher* CDispatcher::Current() { return t_current; }

void CDispatcher::Push(CPacket* head) {
    if (head == nullptr) return;
    CPacket* tail = head;
    while (tail->next != nullptr) tail = tail->next;
    bool wake;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_tail != nullptr) {
            m_tail->next = head;
        } else {
            m_head = head;
        }
        m_tail = tail;
        m_queued.store(true, std::memory_order_release);
        wake = m_sleeping;
    }
    // Only a sleeping thread is woken: a busy one finds the packets on its next round.
    if (wake) m_queueSignal.notify_one();
}

CPacket* CDispatcher::PopAll() {
    if (!m_queued.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> guard(m_queueLock);
    CPacket* head = m_head;
    m_head = m_tail = nullptr;
    m_queued.store(false, std::memory_order_relaxed);
    if (head != nullptr) m_recentPackets = true;
    return head;
}

void CDispatcher::Clear() {
    ReleaseChain(PopAll());
    ReleaseChain(m_batch);
    m_batch = nullptr;
}

void CDispatcher::NoteSend() { m_lastSendNs.store(NowNs(), std::memory_order_relaxed); }

void CDispatcher::WaitForPacket(std::chrono::milliseconds limit) {
    // While answers are expected (a connection that is not streaming sent lately) the
    // next packet is often a few microseconds away: look for it briefly before sleeping, which
    // spares both threads a futex wake-up. The look shortens (to half) while it keeps finding
    // nothing, so that it takes less of the processor from the I/O thread when packets come
    // slower.
    const int64_t start = NowNs();
    const bool answerExpected =
        start - m_lastSendNs.load(std::memory_order_relaxed) < kAnswerExpectedNs;
    if (!m_recentPackets || !answerExpected) {
        if (m_recentPackets) {
            // Packets are streaming in: give the processor to a thread that waits for it (the
            // I/O thread, when it shares this one) once, and take what it pushed meanwhile
            // without a sleep and a wake-up.
            std::this_thread::yield();
            if (m_queued.load(std::memory_order_acquire)) return;
            if (IoSaturated(NowNs())) {
                m_recentPackets = false;
                std::unique_lock<std::mutex> lock(m_queueLock);
                if (m_head == nullptr) {
                    m_streamDozes.fetch_add(1, std::memory_order_relaxed);
                    m_queueSignal.wait_for(lock, kStreamDoze);
                }
                return;
            }
        }
        m_recentPackets = false;
        SleepForPacket(limit, false, start);
        return;
    }
    m_recentPackets = false;
    const int64_t look = std::min<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count(),
        (kSpinBeforeSleep.count() * 1000) >> std::min(m_missedLooks, kMaxLookHalvings));
    unsigned rounds = 0;
    for (;;) {
        if (m_queued.load(std::memory_order_acquire)) {
            m_missedLooks = 0;
            return;
        }
        if (NowNs() - start >= look) break;
        // Mostly a pause, sometimes a yield, so that a thread that shares this processor (the
        // I/O thread, or the one that sends) runs meanwhile.
        if ((++rounds & 15) == 0) {
            std::this_thread::yield();
        } else {
            CpuRelax();
        }
    }
    ++m_missedLooks;
    SleepForPacket(limit, true, start);
}

bool CDispatcher::IoSaturated(int64_t now) {
    if (now - m_ioSampleNs < kIoSampleNs) return m_ioSaturated;
    const int64_t clock = m_ioClock.load(std::memory_order_relaxed);
    timespec cpu{};
    if (clock == kNoClock || ::clock_gettime(static_cast<clockid_t>(clock), &cpu) != 0) {
        m_ioSampleNs = 0;
        m_ioSaturated = false;
        return false;
    }
    const int64_t cpuNs = static_cast<int64_t>(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    m_ioSaturated = m_ioSampleNs != 0 && (cpuNs - m_ioCpuNs) * 10 >= (now - m_ioSampleNs) * 9;
    m_ioCpuNs = cpuNs;
    m_ioSampleNs = now;
    return m_ioSaturated;
}

void CDispatcher::SleepForPacket(std::chrono::milliseconds limit, bool looked, int64_t start) {
    bool woken;
    {
        std::unique_lock<std::mutex> lock(m_queueLock);
        if (m_head == nullptr) {
            m_sleeping = true;
            m_queueSignal.wait_for(lock, limit);
            m_sleeping = false;
        }
        woken = m_head != nullptr;
    }
    // A packet that came soon after a look gave up says that a longer look would have caught
    // it.
    if (looked && woken && NowNs() - start < kSpinBeforeSleep.count() * 1000) {
        m_missedLooks = std::max(0, m_missedLooks - 2);
    }
}

void CDispatcher::AddBannedIP(const char* ip) {
    if (ip == nullptr) return;
    CAutoLock guard(m_banLock);
    m_banned.insert(ip);
}

void CDispatcher::RemoveBannedIP(const char* ip) {
    CAutoLock guard(m_banLock);
    if (ip == nullptr) {
        m_banned.clear();
    } else {
        m_banned.erase(ip);
    }
}

bool CDispatcher::IsBanned(const std::string& ip) {
    CAutoLock guard(m_banLock);
    return m_banned.count(ip) != 0;
}

bool CDispatcher::StartThread() {
    m_inRun.store(true, std::memory_order_release);
    if (Start()) return true;
    m_inRun.store(false, std::memory_order_release);
    return false;
}

int CDispatcher::Run() {
    t_current = this;
    while (IsRunning()) {
        if (m_pool->OnIdle()) continue;
        const uint64_t now = m_ticks();
        if (now != m_lastSecond) {
            m_pool->OnTimer();
            m_lastSecond = now;
        }
        if (m_batch == nullptr) m_batch = PopAll();
        if (CPacket* packet = m_batch) {
            m_batch = packet->next;
            packet->next = nullptr;
            if (!OnPacket(packet)) delete packet;
        } else {
            m_pool->IdleWait();
        }
    }
    t_current = nullptr;
    std::fputs("Info: dispatcher thread exit\n", stderr);
    m_inRun.store(false, std::memory_order_release);
    return 0;
}

bool CDispatcher::OnPacket(CPacket* packet) {
    CConnect* connection = packet->connection;
    if (connection == nullptr) return false;
    switch (packet->type) {
        case CPacket::PT_DATA:
            return connection->OnData(packet);
        case CPacket::PT_ACCEPT:
            std::fprintf(stderr, "Info: CPacket::PT_ACCEPT, %p\n", static_cast<void*>(connection));
            m_pool->OnAccept(connection);
            break;
        case CPacket::PT_ATTACH:
            connection->OnAttach(static_cast<IConnectCallback*>(packet->parameter));
            break;
        case CPacket::PT_CLOSE_ACTIVE:
        case CPacket::PT_CLOSE_PASSIVE: {
            const bool active = packet->type == CPacket::PT_CLOSE_ACTIVE;
            bool told = false;
            if (IConnectCallback* callback = connection->Callback()) {
                callback->OnClose(active);
                told = true;
            }
            m_pool->OnClose(connection, active, !told);
            std::fprintf(stderr,
                         active ? "Info: CDispatcher::OnPacket delete socket active %p\n"
                                : "Info: CDispatcher::OnPacket delete socket passtive %p\n",
                         static_cast<void*>(connection));
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace Base
