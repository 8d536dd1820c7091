/*
 * Runs queued connects on one thread. Callers append to m_incoming under m_queueLock; Run moves
 * the batch to m_work, which it alone touches, so the lock is free while a connect blocks. Results
 * go to the target as posted messages, and m_inRun with m_ended tells a stopping thread when Run
 * is over.
 */
#include "lobby/ConnectSvr.h"

#include <chrono>

#include "base/LinkPool.h"
#include "base/LogThread.h"

namespace {
constexpr auto kIdleWait = std::chrono::milliseconds(100);
constexpr int kStopWaitMs = 1000;
}  // namespace

CConnectSvr::CConnectSvr(ILinkPool* pool, QObject* target)
    : CThread(""), m_pool(pool), m_target(target) {}

CConnectSvr::~CConnectSvr() { StopAndWait(); }

void CConnectSvr::AddConnect(int kind, const std::string& address, int port, int roomId) {
    {
        std::lock_guard lock(m_queueLock);
        m_incoming.push_back(ConnectTask{kind, address, port, roomId});
    }
    m_wake.notify_all();
}

void CConnectSvr::RequestStop() {
    {
        std::lock_guard lock(m_queueLock);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

void CConnectSvr::StopAndWait() {
    RequestStop();
    Stop(kStopWaitMs);
    std::unique_lock lock(m_queueLock);
    if (!m_inRun) return;
    LogFormat(LOG_ERROR, "CConnectSvr did not stop within %d ms; waiting for it", kStopWaitMs);
    m_ended.wait(lock, [this] { return !m_inRun; });
}

int CConnectSvr::Run() {
    {
        std::lock_guard lock(m_queueLock);
        m_inRun = true;
    }
    while (IsRunning()) {
        {
            std::unique_lock lock(m_queueLock);
            // The timeout makes the loop look at IsRunning again even when nobody notifies.
            m_wake.wait_for(lock, kIdleWait,
                            [this] { return m_stopRequested || !m_incoming.empty(); });
            if (m_stopRequested) break;
            for (ConnectTask& task : m_incoming) m_work.push_back(std::move(task));
            m_incoming.clear();
        }
        for (ConnectTask& task : m_work) {
            if (task.kind < kAuthClient || task.kind > kGameReconnect) continue;
            {
                // Tasks left in the batch after a stop request are dropped without a result.
                std::lock_guard lock(m_queueLock);
                if (m_stopRequested) break;
            }
            // Every link starts without reconnects; the lobby and sign-up links get theirs
            // once made, so that a refused first connect is reported at once.
            ILink* link = m_pool->Connect(task.address.c_str(), task.port, 0);
            const int kind = task.kind;
            // A null link is posted too, so that the target learns of the failure. If the post
            // fails, nobody else takes over the link and it is closed here.
            if (!Platform::PostMsg(m_target, WM_LOBBY_CONNECTDONE, static_cast<WPARAM>(kind),
                                   ConnectResult{std::move(task), link}) &&
                link != nullptr) {
                link->Close();
            }
        }
        m_work.clear();
    }
    std::lock_guard lock(m_queueLock);
    m_inRun = false;
    // Notified with the lock held: the waiter cannot go on, and perhaps destroy this object,
    // before the notify is done.
    m_ended.notify_all();
    return 0;
}
