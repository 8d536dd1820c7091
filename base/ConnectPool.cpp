#include "base/ConnectPool.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace Base {

namespace {
uint64_t g_poolReferences = 0;  // pools created and not yet destroyed
int g_livePools = 0;  // pools whose dispatcher was started and has not been stopped for good
}  // namespace

CLock& ConnectPoolsLock() {
    static CLock lock;
    return lock;
}

void IConnectPoolCallback::IdleWait() {
    if (CDispatcher* dispatcher = CDispatcher::Current()) {
        dispatcher->WaitForWork();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

IConnectPool* CreateConnectPool() {
    CAutoLock guard(ConnectPoolsLock());
    ++g_poolReferences;
    return new CConnectPool;
}

CConnectPool::CConnectPool() : m_dispatcher(new CDispatcher), m_sockets(new CIOCP) {}

CConnectPool::~CConnectPool() {
    {
        CAutoLock guard(ConnectPoolsLock());
        m_state = STATE_STOPPING;
    }
    // Nothing is freed under a dispatcher that still runs: the wait has no bound once the
    // time-out has passed (see Base::CThread on the shutdown order). The dispatcher closes the
    // sockets as it ends.
    m_sockets->BeginClose();
    m_dispatcher->StopAndWait(1000);
    CAutoLock guard(ConnectPoolsLock());
    if (m_dispatcherLive) FinishStop();
    m_dispatcher.reset();
    m_sockets.reset();
    if (g_poolReferences > 0) --g_poolReferences;
}

void CConnectPool::SetCallback(IConnectPoolCallback* callback) {
    CAutoLock guard(ConnectPoolsLock());
    if (callback != nullptr && m_state == STATE_NONE) {
        m_callback = callback;
        m_state = STATE_CALLBACK;
    }
}

void CConnectPool::SetListenAddress(const std::string& address) {
    CAutoLock guard(ConnectPoolsLock());
    m_listenAddress = address;
}

void CConnectPool::SetTickSource(TickSource ticks) {
    CAutoLock guard(ConnectPoolsLock());
    if (m_state != STATE_STARTED && !m_dispatcher->InRun())
        m_dispatcher->SetTickSource(std::move(ticks));
}

void CConnectPool::SetSocketBuffers(int bytes) { m_sockets->SetSocketBuffer(bytes); }

bool CConnectPool::Start(int listenPort, int acceptCount, int maxConnect) {
    CAutoLock guard(ConnectPoolsLock());
    if (m_state == STATE_STALLED) {
        if (m_dispatcher->InRun()) {
            std::fputs("Warning: CConnectPool::Start dispatcher of the last run still busy\n",
                       stderr);
            return false;
        }
        FinishStop();
        m_state = m_callback != nullptr ? STATE_CALLBACK : STATE_NONE;
    }
    if (m_state != STATE_CALLBACK) return false;
    if (listenPort > 0xFFFF) {
        std::fprintf(stderr, "Error: CConnectPool::Start listen port %d out of range\n",
                     listenPort);
        return false;
    }
    m_sockets->Init(acceptCount, m_dispatcher.get(), maxConnect);
    if (!m_dispatcher->InRun()) {
        m_dispatcher->SetPool(this, m_dispatcher->Ticks());
        m_dispatcher->SetIo(&m_sockets->Io());
        if (!m_dispatcher->StartThread()) {
            m_sockets->BeginClose();
            return false;
        }
        if (!m_dispatcherLive) ++g_livePools;
        m_dispatcherLive = true;
    }
    if (listenPort > 0 && !m_sockets->Listen(m_listenAddress, listenPort)) return false;
    m_state = STATE_STARTED;
    return true;
}

void CConnectPool::AddBannedIP(const char* ip) { m_dispatcher->AddBannedIP(ip); }

void CConnectPool::RemoveBannedIP(const char* ip) { m_dispatcher->RemoveBannedIP(ip); }

void CConnectPool::Stop() {
    {
        // The process-wide lock covers the state changes only: a dispatcher callback that
        // connects meanwhile is refused at once instead of waiting for the time-out.
        CAutoLock guard(ConnectPoolsLock());
        if (m_state != STATE_STARTED) return;
        m_state = STATE_STOPPING;
    }
    // The dispatcher closes the sockets as it ends: it owns them.
    m_sockets->BeginClose();
    m_dispatcher->Stop(500);
    CAutoLock guard(ConnectPoolsLock());
    if (m_dispatcher->InRun()) {
        // Its connections stay until it has ended: a later Start, or the destructor, releases
        // them; Start refuses until then.
        std::fputs("Warning: CConnectPool::Stop dispatcher still busy, connections kept\n", stderr);
        m_state = STATE_STALLED;
        return;
    }
    FinishStop();
    m_state = m_callback != nullptr ? STATE_CALLBACK : STATE_NONE;
}

void CConnectPool::FinishStop() {
    // Already done by the dispatcher unless it never ran.
    m_sockets->CloseAll();
    m_dispatcher->Clear();
    m_dispatcher->SetPool(nullptr, 0);
    if (m_dispatcherLive) --g_livePools;
    m_dispatcherLive = false;
    // The shared packet and connection blocks go back to the heap only while no pool's
    // threads can take one.
    m_sockets->ReleaseAll(g_livePools == 0);
}

IConnect* CConnectPool::Connect(const char* ip, int port, uint64_t tag,
                                const std::atomic<bool>* abort) {
    {
        CAutoLock guard(ConnectPoolsLock());
        if (m_state != STATE_STARTED) return nullptr;
    }
    return m_sockets->Connect(ip, port, tag, abort);
}

void CConnectPool::CloseSockets() { m_sockets->CloseAll(); }

bool CConnectPool::OnIdle() { return m_callback != nullptr && m_callback->OnIdle(); }

void CConnectPool::OnTimer() {
    if (m_callback != nullptr) m_callback->OnTimer();
}

void CConnectPool::IdleWait() {
    if (m_callback != nullptr) {
        m_callback->IdleWait();
    } else {
        m_dispatcher->WaitForWork();
    }
}

void CConnectPool::OnAccept(IConnect* connection) {
    if (m_callback != nullptr) m_callback->OnAccept(connection);
}

void CConnectPool::OnClose(CConnect* connection, bool active, bool notify) {
    if (notify && m_callback != nullptr) m_callback->OnClose(connection, active);
    m_sockets->Remove(connection);
}

}  // namespace Base
