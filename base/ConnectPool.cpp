#include "base/ConnectPool.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace Base {

namespace {
uint64_t g_poolReferences = 0;  // pools created and not yet destroyed
int g_startedPools = 0;
}  // namespace

CLock& ConnectPoolsLock() {
    static CLock lock;
    return lock;
}

void IConnectPoolCallback::IdleWait() {
    if (CDispatcher* dispatcher = CDispatcher::Current()) {
        dispatcher->WaitForPacket(std::chrono::milliseconds(1));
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
    CAutoLock guard(ConnectPoolsLock());
    if (m_state == STATE_STARTED) {
        Shutdown();
    } else {
        // A failed listen leaves the threads running in state 1.
        m_sockets->CloseAll();
        m_dispatcher->Stop(1000);
    }
    if (m_dispatcher->InRun()) {
        // A callback still blocks the dispatcher: leave it and what it uses behind.
        std::fputs("Warning: CConnectPool dispatcher did not stop, connections left open\n", stderr);
        m_dispatcher.release();
        m_sockets.release();
    } else {
        m_dispatcher.reset();
        m_sockets.reset();
    }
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
    if (m_state != STATE_STARTED) m_dispatcher->SetTickSource(std::move(ticks));
}

bool CConnectPool::Start(int listenPort, int acceptCount, int maxConnect) {
    CAutoLock guard(ConnectPoolsLock());
    if (m_state != STATE_CALLBACK) return false;
    if (listenPort > 0xFFFF) {
        std::fprintf(stderr, "Error: CConnectPool::Start listen port %d out of range\n", listenPort);
        return false;
    }
    if (!m_dispatcher->InRun()) {
        m_dispatcher->SetPool(this, m_dispatcher->Ticks());
        if (!m_dispatcher->StartThread()) return false;
    }
    m_sockets->Init(acceptCount, m_dispatcher.get(), maxConnect);
    if (listenPort > 0 && !m_sockets->Listen(m_listenAddress, listenPort)) return false;
    m_state = STATE_STARTED;
    ++g_startedPools;
    return true;
}

void CConnectPool::AddBannedIP(const char* ip) { m_dispatcher->AddBannedIP(ip); }

void CConnectPool::RemoveBannedIP(const char* ip) { m_dispatcher->RemoveBannedIP(ip); }

void CConnectPool::Stop() {
    CAutoLock guard(ConnectPoolsLock());
    if (m_state != STATE_STARTED) return;
    Shutdown();
    m_state = m_callback != nullptr ? STATE_CALLBACK : STATE_NONE;
}

void CConnectPool::Shutdown() {
    m_sockets->CloseAll();
    m_dispatcher->Stop(500);
    --g_startedPools;
    if (m_dispatcher->InRun()) {
        std::fputs("Warning: CConnectPool::Stop dispatcher still busy, connections kept\n", stderr);
        return;
    }
    m_dispatcher->Clear();
    m_dispatcher->SetPool(nullptr, 0);
    m_sockets->ReleaseAll(g_startedPools == 0);
}

IConnect* CConnectPool::Connect(const char* ip, int port, uint64_t tag) {
    {
        CAutoLock guard(ConnectPoolsLock());
        if (m_state != STATE_STARTED) return nullptr;
    }
    return m_sockets->Connect(ip, port, tag);
}

bool CConnectPool::OnIdle() { return m_callback != nullptr && m_callback->OnIdle(); }

void CConnectPool::OnTimer() {
    if (m_callback != nullptr) m_callback->OnTimer();
}

void CConnectPool::IdleWait() {
    if (m_callback != nullptr) {
        m_callback->IdleWait();
    } else {
        m_dispatcher->WaitForPacket(std::chrono::milliseconds(1));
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
