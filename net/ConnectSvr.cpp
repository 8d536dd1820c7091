/*
 * A mutex-guarded queue feeds one worker thread: AddConnect appends to m_incoming, and Run moves
 * the batch to m_work and handles it with the lock released, so a caller waits only for a short
 * list operation. A task's host becomes a dotted address, the pool connects it, and the outcome is
 * posted to the target, with a null link for a failure. The same mutex guards the stop request and
 * m_inRun, by which StopAndWait knows that Run has ended.
 */
#include "net/ConnectSvr.h"

#include "base/LinkPool.h"
#include "base/LogThread.h"

namespace {
constexpr int kStopWaitMs = 1000;
constexpr int kServerRetries = 5;  // lobby and sign-up links, after each loss
}  // namespace

CConnectSvr::CConnectSvr(ILinkPool* pool, QObject* target, Platform::HostResolver resolve)
    : CThread("connector"),
      m_pool(pool),
      m_target(target),
      m_resolve(resolve ? std::move(resolve) : Platform::HostResolver(Platform::ResolveIpv4Text)) {}

// The wait belongs here: Run uses this class's members, which are gone once the base destructor
// runs.
CConnectSvr::~CConnectSvr() { StopAndWait(); }

void CConnectSvr::AddConnect(int kind, const std::string& host, int port, int roomId) {
    {
        std::lock_guard lock(m_queueLock);
        m_incoming.push_back(ConnectTask{kind, host, port, roomId});
    }
    m_wake.notify_all();
}

bool CConnectSvr::StopRequested() {
    std::lock_guard lock(m_queueLock);
    return m_stopRequested;
}

std::string CConnectSvr::Address(const std::string& host) const {
    if (host.empty() || Platform::IsIpv4Text(host)) return host;
    std::string dotted = m_resolve(host);
    if (dotted.empty()) LogFormat(LOG_ERROR, "CConnectSvr cannot resolve %s", host.c_str());
    return dotted;
}

void CConnectSvr::RequestStop() {
    {
        std::lock_guard lock(m_queueLock);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

void CConnectSvr::WakeToStop() { RequestStop(); }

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
            m_wake.wait(lock, [this] { return m_stopRequested || !m_incoming.empty(); });
            // A stop wins over waiting tasks: what is still in m_incoming is neither connected nor
            // posted.
            if (m_stopRequested) break;
            for (ConnectTask& task : m_incoming) m_work.push_back(std::move(task));
            m_incoming.clear();
        }
        for (ConnectTask& task : m_work) {
            // A kind outside this range is dropped without a result.
            if (task.kind < kAuthClient || task.kind > kGameReconnect) continue;
            if (StopRequested()) break;
            task.address = Address(task.address);
            // A stop asked for during a long look-up connects nothing more.
            if (StopRequested()) break;
            // The lobby and sign-up links are made again after a loss, also one that comes
            // before the main window has the link; a refused connect is reported at once.
            const int retries =
                task.kind == kLobbyClient || task.kind == kSignUpClient ? kServerRetries : 0;
            ILink* link = nullptr;
            if (!task.address.empty()) {
                link = m_pool->ConnectRetryingLosses(task.address.c_str(), task.port, retries);
            }
            // Copied first, because task is moved from within the same call and arguments have no
            // fixed order of evaluation.
            const int kind = task.kind;
            if (!Platform::PostMsg(m_target, WM_LOBBY_CONNECTDONE, static_cast<WPARAM>(kind),
                                   ConnectResult{std::move(task), link}) &&
                link != nullptr) {
                // Nobody received the result, so nobody else would close this link.
                link->Close();
            }
        }
        m_work.clear();
    }
    std::lock_guard lock(m_queueLock);
    m_inRun = false;
    // Notified under the lock: the waiter may destroy m_ended next, so it must not get on before
    // this call is done.
    m_ended.notify_all();
    return 0;
}
