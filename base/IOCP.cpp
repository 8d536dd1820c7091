/*
 * Owns a pool's listener, accepted and outgoing connections, and the I/O loop that serves them.
 * One lock guards the lists, limits and counts, and is let go while a connect blocks or the
 * closing loop runs. An accepted connection object goes back to waiting for the next peer after
 * its close, while an outgoing one is deleted. Shutdown goes in order: refuse new connects, detach
 * the sockets and run the loop dry, then free the connections.
 */
#include "base/IOCP.h"

#include <algorithm>
#include <asio/post.hpp>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "base/Connect.h"
#include "base/Dispatcher.h"
#include "base/Packet.h"

using Base::CAutoLock;
using Base::CConnect;

CIOCP::CIOCP() = default;

// Frees no shared blocks, since another pool may still be using them.
CIOCP::~CIOCP() {
    BeginClose();
    CloseAll();
    ReleaseAll(false);
}

void CIOCP::Init(int acceptCount, Base::CDispatcher* dispatcher, int maxConnect) {
    CAutoLock guard(m_lock);
    m_dispatcher = dispatcher;
    m_acceptCount = std::clamp(acceptCount, 0, kMaxAccept);
    m_maxOutgoing = std::clamp(maxConnect, 0, kMaxOutgoing);
    m_closing = false;
    m_abortConnects.store(false);
    // A work guard still in place means the loop was never closed, so only the limits change.
    // After CloseAll the loop has stopped and would return at once without the restart.
    if (m_work.has_value()) return;
    m_io.restart();
    m_work.emplace(asio::make_work_guard(m_io));
}

bool CIOCP::Listen(const std::string& address, int port) {
    CAutoLock guard(m_lock);
    if (m_listen != nullptr) return false;
    // Only the low 16 bits count: 65536 gives 0 and succeeds without a listener, as 0 does.
    if ((port & 0xFFFF) == 0) return true;
    if (m_acceptCount < 0 || !m_acceptList.empty()) return false;
    auto* listener = new CConnect;
    listener->SetSocketBuffer(m_socketBuffer);
    if (!listener->Listen(m_dispatcher, m_io, address.c_str(), port)) {
        delete listener;
        return false;
    }
    m_listen = listener;
    for (int i = 0; i < m_acceptCount; ++i) {
        auto* connection = new CConnect;
        // A connection that cannot be armed is dropped and Listen still succeeds, with fewer
        // accepts than asked for.
        if (connection->WaitForAccepted(m_dispatcher, m_listen)) {
            m_acceptList.push_back(connection);
        } else {
            delete connection;
        }
    }
    return true;
}

CConnect* CIOCP::Connect(const char* ip, int port, uint64_t tag, const std::atomic<bool>* abort) {
    if (ip == nullptr || port < 1 || port > 0xFFFF) return nullptr;
    Base::CDispatcher* dispatcher;
    int socketBuffer;
    {
        CAutoLock guard(m_lock);
        // Connects under way count too: with a limit of 10, 8 open and 2 connecting, the next is
        // refused.
        if (m_closing || m_maxOutgoing <= 0 || m_outgoingCount + m_connecting >= m_maxOutgoing) {
            return nullptr;
        }
        ++m_connecting;  // the slot is held while the connect blocks, without the lock
        dispatcher = m_dispatcher;
        socketBuffer = m_socketBuffer;
    }
    auto* connection = new CConnect;
    connection->SetTag(tag);
    connection->SetSocketBuffer(socketBuffer);
    const bool made = connection->Connect(ip, dispatcher, m_io, port, &m_abortConnects, abort);
    {
        CAutoLock guard(m_lock);
        --m_connecting;
        // The pool may have begun to close while the connect blocked. A connection listed now
        // could miss CloseAll, so it is deleted here instead.
        if (made && !m_closing) {
            ++m_outgoingCount;
            m_outgoingList.push_back(connection);
            connection->Open();
            return connection;
        }
    }
    delete connection;
    return nullptr;
}

void CIOCP::Remove(CConnect* connection) {
    CAutoLock guard(m_lock);
    const int kind = connection->Kind();
    connection->CloseAndReset();
    if (kind == CConnect::KIND_OUTGOING) {
        auto it = std::find(m_outgoingList.begin(), m_outgoingList.end(), connection);
        if (it != m_outgoingList.end()) {
            m_outgoingList.erase(it);
            --m_outgoingCount;
            delete connection;
        }
    } else if (kind == CConnect::KIND_ACCEPTED) {
        // The object stays in m_acceptList while it is rearmed, and leaves it only when rearming
        // fails.
        if (m_closing || m_listen == nullptr) return;  // released by ReleaseAll
        if (!connection->WaitForAccepted(m_dispatcher, m_listen)) {
            auto it = std::find(m_acceptList.begin(), m_acceptList.end(), connection);
            if (it != m_acceptList.end()) {
                m_acceptList.erase(it);
                delete connection;
            }
        }
    }
}

void CIOCP::BeginClose() {
    CAutoLock guard(m_lock);
    m_closing = true;
    m_abortConnects.store(true);
    m_acceptCount = 0;
    m_maxOutgoing = 0;
}

void CIOCP::CloseAll() {
    {
        CAutoLock guard(m_lock);
        m_closing = true;
        m_abortConnects.store(true);
        if (m_listen != nullptr) m_listen->Detach();
        for (CConnect* connection : m_acceptList) connection->Detach();
        for (CConnect* connection : m_outgoingList) connection->Detach();
    }
    // The completions of the closed sockets only count down; the loop ends once the last of
    // them has run.
    m_work.reset();
    // An exception leaves run() with completions still pending, so it is entered again until it
    // returns normally.
    for (;;) {
        try {
            m_io.run();
            return;
        } catch (const std::exception&) {
            std::fprintf(stderr, "CIOCP::IOCP_IO catch error=%d\n", errno);
        }
    }
}

void CIOCP::ReleaseAll(bool freeBlocks) {
    CAutoLock guard(m_lock);
    if (m_listen != nullptr) {
        delete m_listen;
        m_listen = nullptr;
    }
    for (CConnect* connection : m_acceptList) delete connection;
    m_acceptList.clear();
    for (CConnect* connection : m_outgoingList) delete connection;
    m_outgoingList.clear();
    // m_connecting is left alone: each Connect still under way gives back its own slot.
    m_outgoingCount = 0;
    // Only while nobody else can take a block: no connect in progress, no other pool running.
    if (freeBlocks && m_connecting == 0) {
        Base::CPacket::FreeAll();
        CConnect::FreeAll();
    }
}

void CIOCP::SetSocketBuffer(int bytes) {
    CAutoLock guard(m_lock);
    m_socketBuffer = bytes > 0 ? bytes : CConnect::kSocketBufferSize;
}

int CIOCP::AcceptCount() {
    CAutoLock guard(m_lock);
    return m_acceptCount;
}

// Counts connections in use as well as those waiting, since both stay in the list.
int CIOCP::ArmedAccepts() {
    CAutoLock guard(m_lock);
    return static_cast<int>(m_acceptList.size());
}

int CIOCP::MaxOutgoing() {
    CAutoLock guard(m_lock);
    return m_maxOutgoing;
}

int CIOCP::OutgoingCount() {
    CAutoLock guard(m_lock);
    return m_outgoingCount;
}
