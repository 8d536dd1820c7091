#include "base/Dispatcher.h"

#include <asio/post.hpp>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/Connect.h"
#include "base/ConnectPool.h"
#include "base/Lock.h"

namespace Base {

namespace {
thread_local CDispatcher* t_current = nullptr;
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
    m_steadyTicks = !ticks;
    m_ticks = ticks ? std::move(ticks) : SteadySeconds;
}

uint64_t CDispatcher::Ticks() const { return m_ticks(); }

CDispatcher* CDispatcher::Current() { return t_current; }

void CDispatcher::Push(CPacket* head) {
    if (head == nullptr) return;
    CPacket* tail = head;
    while (tail->next != nullptr) tail = tail->next;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_tail != nullptr) {
            m_tail->next = head;
        } else {
            m_head = head;
        }
        m_tail = tail;
        m_queued.store(true);
    }
    // Only a thread that waits in the I/O loop needs waking; it looks at m_queued after it has
    // said so, and this looks at m_waiting after m_queued was set, so one of the two sees the
    // other. A wake that comes late only runs an empty handler.
    if (t_current != this && m_waiting.load() && m_io != nullptr) asio::post(*m_io, [] {});
}

bool CDispatcher::HandSend(CConnect* connection, bool mayWriteHere) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (mayWriteHere && m_away > 0) return false;
        connection->m_nextHanded = nullptr;
        if (m_handedTail != nullptr) {
            m_handedTail->m_nextHanded = connection;
        } else {
            m_handedHead = connection;
        }
        m_handedTail = connection;
        m_handed.store(true);
    }
    // As Push.
    if (t_current != this && m_waiting.load() && m_io != nullptr) asio::post(*m_io, [] {});
    return true;
}

void CDispatcher::StartHandedSends(bool drain) {
    if (!m_handed.load(std::memory_order_acquire)) return;
    CConnect* connection;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        connection = m_handedHead;
        m_handedHead = m_handedTail = nullptr;
        m_handed.store(false, std::memory_order_relaxed);
    }
    // Only those handed over until now: a step that goes on is handed over again, for the next
    // pass.
    while (connection != nullptr) {
        CConnect* next = connection->m_nextHanded;
        connection->m_nextHanded = nullptr;
        connection->StartHanded(drain);
        connection = next;
    }
}

CDispatcher::Away::Away() : m_dispatcher(t_current) {
    if (m_dispatcher == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(m_dispatcher->m_queueLock);
        ++m_dispatcher->m_away;
    }
    // What was handed over before goes out now; what comes later is written by its sender.
    m_dispatcher->StartHandedSends(true);
}

CDispatcher::Away::~Away() {
    if (m_dispatcher == nullptr) return;
    std::lock_guard<std::mutex> guard(m_dispatcher->m_queueLock);
    --m_dispatcher->m_away;
}

CPacket* CDispatcher::PopAll() {
    if (!m_queued.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> guard(m_queueLock);
    CPacket* head = m_head;
    m_head = m_tail = nullptr;
    m_queued.store(false, std::memory_order_relaxed);
    return head;
}

void CDispatcher::Clear() {
    ReleaseChain(PopAll());
    ReleaseChain(m_batch);
    m_batch = nullptr;
    // The connections are released with the pool's sockets.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_handedHead = m_handedTail = nullptr;
    m_handed.store(false);
}

template <class Step>
std::size_t CDispatcher::RunIo(Step step) {
    try {
        return step();
    } catch (const std::exception&) {
        // A completion handler threw; the loop itself goes on.
        std::fprintf(stderr, "CIOCP::IOCP_IO catch error=%d\n", errno);
        return 1;
    }
}

void CDispatcher::PollIo() {
    if (m_io == nullptr) return;
    StartHandedSends();
    // A bounded batch: under a steady stream more completions are always ready, and the loop
    // must still come back to its flag, the queue and the timer.
    RunIo([this] {
        std::size_t ran = 0;
        while (ran < kPollBatch && m_io->poll_one() > 0) ++ran;
        return ran;
    });
}

template <class WaitOne, class Over>
void CDispatcher::RunUntilWork(WaitOne waitOne, Over over) {
    m_ioWaited = true;
    if (m_io == nullptr) return;
    m_waiting.store(true);
    // Completions call back in place from here on.
    m_delivering = true;
    // What becomes ready runs until the wait is over or a packet waits for the dispatcher; the
    // sends handed over are started between completions, and while some are, the loop only
    // looks at what is ready instead of waiting.
    for (;;) {
        StartHandedSends();
        if (m_queued.load() || m_thrown || m_stopAsked.load(std::memory_order_relaxed)) break;
        if (m_handed.load()) {
            RunIo([&] { return m_io->poll_one(); });
        } else if (RunIo(waitOne) == 0) {
            break;
        }
        if (over()) break;
    }
    m_delivering = false;
    m_waiting.store(false, std::memory_order_relaxed);
    if (m_thrown) std::rethrow_exception(std::exchange(m_thrown, nullptr));
}

void CDispatcher::WaitForPacket(std::chrono::milliseconds limit) {
    if (m_io == nullptr) {
        m_ioWaited = true;
        std::this_thread::sleep_for(limit);
        return;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    RunUntilWork([&] { return m_io->run_one_until(until); },
                 [&] { return std::chrono::steady_clock::now() >= until; });
}

void CDispatcher::WaitForWork() {
    if (!m_steadyTicks || m_second == nullptr) {
        WaitForPacket(std::chrono::milliseconds(1));
        return;
    }
    m_secondDue = false;
    if (!m_secondArmed) {
        // The start of the next whole second, as SteadySeconds counts them: once the timer has
        // run, the next pass calls OnTimer.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        m_second->expires_at(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::seconds>(now) + std::chrono::seconds(1)));
        m_secondArmed = true;
        m_second->async_wait([this](const asio::error_code&) {
            m_secondArmed = false;
            m_secondDue = true;
        });
    }
    RunUntilWork([&] { return m_io->run_one(); }, [&] { return m_secondDue; });
}

void CDispatcher::WakeToStop() {
    m_stopAsked.store(true);
    // The pool's loop outlives the dispatcher's Run; after Run nothing waits in it.
    if (InRun() && m_io != nullptr) asio::post(*m_io, [] {});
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
    m_stopAsked.store(false);
    m_inRun.store(true, std::memory_order_release);
    if (Start()) return true;
    m_inRun.store(false, std::memory_order_release);
    return false;
}

int CDispatcher::Run() {
    t_current = this;
    // Also when a callback throws: the sockets are closed by the thread that owns them, and the
    // pool learns that the thread has ended.
    struct Exit {
        CDispatcher* self;
        ~Exit() {
            self->m_pool->CloseSockets();
            t_current = nullptr;
            std::fputs("Info: dispatcher thread exit\n", stderr);
            self->m_inRun.store(false, std::memory_order_release);
        }
    } exit{this};
    // Gone before the sockets are closed (exit): a wait that is still armed ends there.
    std::optional<asio::steady_timer> second;
    if (m_io != nullptr) second.emplace(*m_io);
    m_second = second ? &*second : nullptr;
    m_secondArmed = false;
    struct SecondGone {
        CDispatcher* self;
        ~SecondGone() { self->m_second = nullptr; }
    } secondGone{this};
    while (IsRunning()) {
        if (m_pool->OnIdle()) {
            PollIo();
            continue;
        }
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
            continue;
        }
        // Nothing queued: the I/O loop makes the next packets. An IdleWait of the callback's own
        // that does not run it is followed by a look at what is ready.
        m_ioWaited = false;
        m_pool->IdleWait();
        if (!m_ioWaited) PollIo();
    }
    return 0;
}

bool CDispatcher::OnPacket(CPacket* packet) {
    CConnect* connection = packet->connection;
    if (connection == nullptr) return false;
    connection->Dequeued();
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
