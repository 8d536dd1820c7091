#include "base/IndirPool.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "base/LogThread.h"

using Base::CAutoLock;

namespace {
std::atomic<int> g_engines{0};  // engines alive; the pools' free blocks go when the last ends
}

// ================================================================ CIndirClient

CIndirClient::CIndirClient(CIndirPool* pool, uint64_t id, bool accepted, const char* ip, int port,
                           int retries)
    : m_pool(pool), m_id(id), m_accepted(accepted), m_port(port), m_retries(retries) {
    if (ip != nullptr) std::strncpy(m_ip, ip, sizeof(m_ip) - 1);
}

void CIndirClient::Queue(Notice notice, bool active) {
    // Only an owner that has taken the link hears of a connect or a reconnect; the end waits
    // for it.
    if (!m_attached && notice != Notice::Gone) return;
    if (m_pendingCount == static_cast<int>(std::size(m_pending)))
        return;  // cannot happen: see Deliver
    m_pending[m_pendingCount++] = Pending{notice, active};
}

void CIndirClient::Deliver() {
    std::shared_ptr<CIndirClient> keep = shared_from_this();
    bool gone = false;
    {
        CAutoLock guard(m_sendLock);
        // A thread that is delivering (this one, from inside a callback, or another) delivers
        // what was queued meanwhile after its current notice.
        if (m_notifying || !m_attached) return;
        m_notifying = true;
    }
    for (;;) {
        Pending next;
        ILinkCallback* callback;
        {
            CAutoLock guard(m_sendLock);
            if (m_pendingCount == 0 || m_pool->Stopping()) {
                m_pendingCount = 0;
                m_notifying = false;
                break;
            }
            next = m_pending[0];
            std::copy(m_pending + 1, m_pending + m_pendingCount, m_pending);
            --m_pendingCount;
            callback = m_callback;
        }
        m_pool->NoticeHook();
        if (callback != nullptr) {
            switch (next.notice) {
                case Notice::Connect:
                    callback->OnConnect(true);
                    break;
                case Notice::Reconnect:
                    callback->OnClose(false, true);
                    break;
                case Notice::Gone:
                    callback->OnClose(next.active, false);
                    break;
            }
        }
        if (next.notice == Notice::Gone) {
            CAutoLock guard(m_sendLock);
            m_goneTold = true;
            gone = true;
        }
    }
    if (gone) RemoveIfDone();
}

void CIndirClient::RemoveIfDone() {
    {
        CAutoLock guard(m_sendLock);
        if (GetState() != State::Gone || !m_goneTold || m_dial != Dial::None) return;
    }
    m_pool->DropReconnect(this);
    m_pool->RemoveLink(m_id);
}

void CIndirClient::AttachConnection(Base::IConnect* connection) {
    // Under m_sendLock.
    m_connection = connection;
    m_countdown = kEstablishCountdown;
    SetState(State::Connecting);
    if (m_attached) {
        m_self = shared_from_this();
        connection->SetCallback(this);
    }
}

void CIndirClient::OnConnect() {
    {
        CAutoLock guard(m_sendLock);
        // A link closed while its attach was on the way is not established any more.
        if (GetState() != State::Connecting || m_pool->Stopping()) return;
        SetState(State::Established);
        Queue(Notice::Connect, true);
    }
    Deliver();
}

void CIndirClient::OnClose(bool active) { ConnectionEnded(active, false); }

void CIndirClient::ConnectionEnded(bool active, bool fromPool) {
    std::shared_ptr<CIndirClient> keep = shared_from_this();
    bool reconnect = false;
    bool told;
    int retries;
    {
        CAutoLock guard(m_sendLock);
        DropConnection();
        m_self.reset();
        if (m_pool->Stopping()) return;
        told = m_attached && m_callback != nullptr;
        retries = m_retries;
        switch (GetState()) {
            case State::Gone:
            case State::WaitingReconnect:
                return;  // already ended (the connecting thread closed a connection of no use)
            case State::Closing:
                SetState(State::Gone);
                Queue(Notice::Gone, true);
                break;
            case State::Breaking:
                active = false;  // this side closed it, but the peer ended the link
                [[fallthrough]];
            case State::Connecting:
            case State::Established:
                if (retries == 0 || m_accepted || active) {
                    SetState(State::Gone);
                    Queue(Notice::Gone, active);
                } else {
                    SetState(State::WaitingReconnect);
                    Queue(Notice::Reconnect, false);
                    reconnect = true;
                }
                break;
        }
    }
    if (!told && fromPool) {
        std::fputs(reconnect
                       ? "INFO: CIndirPool::OnClose reconnect encryclient->m_callback == NULL\n"
                       : "INFO: CIndirPool::OnClose no reconnect encryclient->m_callback == NULL\n",
                   stderr);
    }
    if (reconnect) m_pool->QueueReconnect(keep, retries);
    Deliver();
}

int CIndirClient::OnRecv(const char* data, int len) {
    CAutoLock guard(m_recvLock);
    ILinkCallback* callback;
    {
        CAutoLock send(m_sendLock);
        if (!m_attached) return 0;
        const State state = GetState();
        // The link is closing: what still arrives is dropped.
        if (state == State::Closing || state == State::Breaking || state == State::Gone) {
            return len;
        }
        callback = m_callback;
    }
    bool closeLink = false;
    const LinkCutResult cut =
        CutLinkFrames(data, len, [&](const LinkFrameHeader& header, const char* body) {
            if (header.type == LINK_CHECKACT) {
                OnRecvCheckAct(body, header.bodyLen);
                return true;
            }
            if (callback == nullptr || !Established()) return true;  // dropped
            if (!callback->OnMsg(header.type, body, header.bodyLen, header.param1, header.param2,
                                 header.param3, header.param4)) {
                Log("m_callback->OnMsg return false, Close连接", LOG_ERROR);
                closeLink = true;
                return false;
            }
            // The callback may have closed the link.
            return Established();
        });
    if (cut.bad) {
        // Waiting for more bytes would only stall the link until its buffer overflows.
        LogFormat(LOG_ERROR, "CIndirClient::OnRecv bad frame length, Close连接, ip = %s", m_ip);
        std::fprintf(stderr, "ERROR: CIndirClient::OnRecv bad frame length, ip = %s\n", m_ip);
        if (!closeLink) {
            BreakLink();
            return len;
        }
    }
    if (closeLink) {
        CloseLink();
        return len;
    }
    return cut.consumed;
}

void CIndirClient::OnRecvCheckAct(const char* body, int len) {
    if (len < 2) {
        std::fputs("ERROR: CIndirClient::OnRecvCheckAct catch\n", stderr);
        return;
    }
    (void)body;  // the value is not examined
    if (m_accepted) {
        m_heartbeatReceived.store(true, std::memory_order_release);
    } else {
        std::fputs("ERROR: CIndirClient::OnRecvCheckAct client recv heart\n", stderr);
    }
}

bool CIndirClient::SendFrame(int type, const void* body, int len, int param1, int param2,
                             int param3, int param4) {
    if (len < 0 || len > MAX_LINK_BODY || (len > 0 && body == nullptr)) return false;
    char head[LINK_HEADER_SIZE];
    LinkFrameHeader header;
    header.bodyLen = static_cast<int16_t>(len);
    header.type = static_cast<int16_t>(type);
    header.param1 = param1;
    header.param2 = param2;
    header.param3 = param3;
    header.param4 = param4;
    WriteLinkFrameHeader(header, head);
    // Counted before the look at the connection, so that one who clears it after that look
    // waits for this send to leave it (both sides are sequentially consistent).
    m_senders.fetch_add(1);
    Base::IConnect* connection = m_connection.load();
    const bool sent =
        connection != nullptr && m_attached.load() &&
        connection->SendParts(head, LINK_HEADER_SIZE, static_cast<const char*>(body), len);
    m_senders.fetch_sub(1, std::memory_order_release);
    return sent;
}

void CIndirClient::DropConnection() {
    m_connection.store(nullptr);
    // A send in the connection never waits for anything this thread holds: it takes only the
    // connection's own lock, which no thread holds while it waits for a link's.
    while (m_senders.load() != 0) std::this_thread::yield();
}

bool CIndirClient::SendCheckAct() {
    const char body[2] = {static_cast<char>(LINK_CHECKACT_VALUE & 0xFF),
                          static_cast<char>((LINK_CHECKACT_VALUE >> 8) & 0xFF)};
    return SendFrame(LINK_CHECKACT, body, 2, 0, 0, 0, 0);
}

void CIndirClient::CloseLink() {
    std::shared_ptr<CIndirClient> keep = shared_from_this();
    {
        CAutoLock guard(m_sendLock);
        if (m_pool->Stopping()) return;
        switch (GetState()) {
            case State::Closing:
            case State::Gone:
                return;
            case State::Breaking:
                // Its connection is closing already; the owner's close makes the end its own.
                SetState(State::Closing);
                return;
            case State::Connecting:
            case State::Established:
                if (Base::IConnect* connection = m_connection.load()) {
                    // The rest follows when the close of the connection arrives.
                    SetState(State::Closing);
                    connection->Close();
                    return;
                }
                // The first connect is under way: its thread closes what it gets.
                [[fallthrough]];
            case State::WaitingReconnect:
                SetState(State::Gone);
                Queue(Notice::Gone, true);
                break;
        }
    }
    m_pool->DropReconnect(this);
    Deliver();
}

void CIndirClient::BreakLink() {
    CAutoLock guard(m_sendLock);
    Base::IConnect* connection = m_connection.load();
    if (m_pool->Stopping() || connection == nullptr) return;
    const State state = GetState();
    if (state != State::Connecting && state != State::Established) return;
    // The rest follows when the close of the connection arrives.
    SetState(State::Breaking);
    connection->Close();
}

void CIndirClient::SetCallback(ILinkCallback* callback) {
    std::shared_ptr<CIndirClient> keep = shared_from_this();
    {
        CAutoLock guard(m_sendLock);
        m_callback = callback;
        if (m_attached) return;
        m_attached = true;
        Base::IConnect* connection = m_connection.load();
        if (connection != nullptr && GetState() == State::Connecting && !m_pool->Stopping()) {
            m_self = shared_from_this();
            connection->SetCallback(this);
        }
    }
    // An end that came before the owner took the link is told now.
    Deliver();
}

CIndirClient::DialResult CIndirClient::Dialed(Base::IConnect* connection, bool reconnect,
                                              int attemptsLeft) {
    DialResult result = DialResult::Over;
    {
        CAutoLock guard(m_sendLock);
        // A connection that ended before this look, or any connection once the pool stops, has
        // been or will be released by the socket pool: it is never touched here.
        const bool lost = m_dial == Dial::Lost && connection != nullptr;
        if (lost || m_pool->Stopping()) connection = nullptr;
        m_dial = Dial::None;
        if (m_pool->Stopping()) {
            // No notice once the pool stops. Only the link of a first connect goes now: Connect
            // returns null, so nobody holds it. A reconnected link is in its owner's hand and
            // stays until the pool is deleted.
            SetState(State::Gone);
            if (!reconnect) m_goneTold = true;
        } else if (GetState() == State::Gone) {
            // Closed by its owner meanwhile.
            if (connection != nullptr) connection->Close();
        } else if (connection != nullptr) {
            AttachConnection(connection);
            result = DialResult::Attached;
        } else if (!reconnect) {
            // Made and lost at once, the link is lost as any other: its retries count from
            // its creation.
            if (m_retries == 0 || (!lost && attemptsLeft == 0)) {
                SetState(State::Gone);
                m_goneTold = true;  // the caller gets no link: nobody to tell
            } else {
                SetState(State::WaitingReconnect);
                result = DialResult::Retry;
            }
        } else if (attemptsLeft != 0) {
            result = DialResult::Retry;
        } else {
            SetState(State::Gone);
            Queue(Notice::Gone, false);
        }
    }
    Deliver();
    RemoveIfDone();
    return result;
}

void CIndirClient::SetRetries(int retries) {
    CAutoLock guard(m_sendLock);
    m_retries = retries;
}

std::string CIndirClient::GetIP() {
    CAutoLock guard(m_sendLock);
    Base::IConnect* connection = m_connection.load();
    return connection != nullptr ? connection->GetIP() : std::string();
}

uint32_t CIndirClient::GetIPNumber() {
    CAutoLock guard(m_sendLock);
    Base::IConnect* connection = m_connection.load();
    return connection != nullptr ? connection->GetIPNumber() : 0;
}

// ================================================================ CLink

void CLink::Close() {
    std::shared_ptr<CIndirClient> state = m_state;  // this object may be released inside
    state->CloseLink();
}

bool CLink::Send(int type, const void* body, int len, int param1, int param2, int param3,
                 int param4) {
    if (len > MAX_LINK_BODY || !m_state->Established()) return false;
    return m_state->SendFrame(type, body, len, param1, param2, param3, param4);
}

bool CLink::SetCallback(ILinkCallback* callback) {
    std::shared_ptr<CIndirClient> state = m_state;  // this object may be released inside
    {
        CAutoLock guard(m_lock);
        m_callback = callback;
    }
    state->SetCallback(callback);
    return true;
}

std::string CLink::GetIP() { return m_state->GetIP(); }

uint32_t CLink::GetIPNumber() { return m_state->GetIPNumber(); }

void CLink::SetRetries(int retries) { m_state->SetRetries(retries); }

// ================================================================ CIndirPool

CIndirPool::CIndirPool() : CThread("reconnect"), m_ticks(Base::SteadySeconds) {
    m_lastPass = m_ticks();
    ++g_engines;
}

CIndirPool::~CIndirPool() {
    Stop();
    // The reconnect thread and then the socket pool's threads are waited for before anything
    // they use is freed (see Base::CThread on the shutdown order).
    StopAndWait(1000);
    m_socketPool.reset();
    std::map<uint64_t, Entry> links;
    {
        CAutoLock guard(m_mapLock);
        links.swap(m_links);
    }
    for (auto& [id, entry] : links) delete entry.link;
    links.clear();
    std::list<ReConnectPacket*> requests;
    {
        CAutoLock guard(m_reconnectLock);
        requests.swap(m_reconnects);
    }
    for (ReConnectPacket* request : requests) delete request;
    if (--g_engines == 0) {
        ReConnectPacket::FreeAll();
        CLink::FreeAll();
        CIndirClient::FreeAll();
    }
}

bool CIndirPool::Init() {
    m_socketPool.reset(Base::CreateConnectPool());
    if (!m_socketPool) return false;
    m_socketPool->SetCallback(this);
    return true;
}

void CIndirPool::SetCallback(ILinkPoolCallback* callback, int reconnectSeconds) {
    m_callback = callback;
    m_interval.store(reconnectSeconds);
}

void CIndirPool::SetTickSource(Base::TickSource ticks) {
    m_steadyTicks = !ticks;
    m_ticks = ticks ? std::move(ticks) : Base::TickSource(Base::SteadySeconds);
    m_lastPass = m_ticks();
    m_socketPool->SetTickSource(m_ticks);
}

void CIndirPool::SetListenAddress(const std::string& address) {
    m_socketPool->SetListenAddress(address);
}

bool CIndirPool::Start(int listenPort, int acceptCount, int maxConnect) {
    if (!m_socketPool || !m_socketPool->Start(listenPort, acceptCount, maxConnect)) return false;
    m_stopping.store(false, std::memory_order_release);
    return CThread::Start();
}

void CIndirPool::Stop() {
    if (!m_socketPool) return;
    // From here on no thread touches a connection, connects under way give up, and no notice
    // reaches the users any more.
    m_stopping.store(true, std::memory_order_release);
    // The reconnect thread first: it must not connect or attach while the socket pool goes.
    CThread::Stop(500);
    {
        // Links keep no connection from here on, so a send in another thread cannot reach one
        // that the socket pool releases. Their owners are not told, so their links stay
        // registered until the pool is deleted.
        CAutoLock guard(m_mapLock);
        for (auto& [id, entry] : m_links) {
            CAutoLock send(entry.state->m_sendLock);
            entry.state->DropConnection();
            entry.state->SetState(CIndirClient::State::Gone);
            entry.state->m_pendingCount = 0;
        }
    }
    m_socketPool->Stop();
    std::list<ReConnectPacket*> requests;
    {
        CAutoLock guard(m_reconnectLock);
        requests.swap(m_reconnects);
    }
    for (ReConnectPacket* request : requests) delete request;
    // The states no connection refers to any more.
    CAutoLock guard(m_mapLock);
    for (auto& [id, entry] : m_links) {
        CAutoLock send(entry.state->m_sendLock);
        entry.state->m_self.reset();
    }
}

void CIndirPool::AddBannedIP(const char* ip) { m_socketPool->AddBannedIP(ip); }

void CIndirPool::RemoveBannedIP(const char* ip) { m_socketPool->RemoveBannedIP(ip); }

ILink* CIndirPool::Register(const std::shared_ptr<CIndirClient>& state) {
    auto* link = new CLink(state);
    CAutoLock guard(m_mapLock);
    m_links[state->m_id] = Entry{state, link};
    return link;
}

std::shared_ptr<CIndirClient> CIndirPool::Find(uint64_t id) {
    CAutoLock guard(m_mapLock);
    auto it = m_links.find(id);
    return it != m_links.end() ? it->second.state : nullptr;
}

void CIndirPool::RemoveLink(uint64_t id) {
    CLink* link = nullptr;
    std::shared_ptr<CIndirClient> state;
    {
        CAutoLock guard(m_mapLock);
        auto it = m_links.find(id);
        if (it == m_links.end()) return;
        link = it->second.link;
        state = std::move(it->second.state);
        m_links.erase(it);
    }
    delete link;
}

int CIndirPool::LinkCount() {
    CAutoLock guard(m_mapLock);
    return static_cast<int>(m_links.size());
}

ILink* CIndirPool::Connect(const char* ip, int port, int retries, bool retryRefused) {
    if (ip == nullptr || std::strlen(ip) > 20 || port < 0 || Stopping()) return nullptr;
    uint64_t id;
    {
        CAutoLock guard(m_mapLock);
        id = ++m_nextId;
    }
    auto state =
        std::shared_ptr<CIndirClient>(new CIndirClient(this, id, false, ip, port, retries));
    state->m_dial = CIndirClient::Dial::InFlight;
    // Registered before the connect, so that a close that comes before Connect returns finds it.
    ILink* link = Register(state);
    Base::IConnect* connection = m_socketPool->Connect(ip, port, id, &m_stopping);
    RunHook(m_hooks.dialed);
    const CIndirClient::DialResult result =
        state->Dialed(connection, false, retryRefused ? retries : 0);
    RunHook(m_hooks.looked);
    switch (result) {
        case CIndirClient::DialResult::Over:
            return nullptr;  // removed by Dialed
        case CIndirClient::DialResult::Retry:
            QueueReconnect(state, retries);
            return link;
        case CIndirClient::DialResult::Attached:
            break;
    }
    // Also when its connection has ended meanwhile: the end is told once the owner takes it.
    return link;
}

void CIndirPool::QueueReconnect(const std::shared_ptr<CIndirClient>& state, int retries) {
    if (Stopping()) return;
    auto* request = new ReConnectPacket;
    request->ip = state->m_ip;
    request->port = state->m_port;
    request->retries = retries;
    request->state = state;
    {
        CAutoLock guard(m_reconnectLock);
        m_reconnects.push_back(request);
    }
    WakeReconnectThread();
}

void CIndirPool::DropReconnect(const CIndirClient* state) {
    std::list<ReConnectPacket*> dropped;
    {
        CAutoLock guard(m_reconnectLock);
        for (auto it = m_reconnects.begin(); it != m_reconnects.end();) {
            auto next = std::next(it);
            if ((*it)->state.get() == state) dropped.splice(dropped.end(), m_reconnects, it);
            it = next;
        }
    }
    for (ReConnectPacket* request : dropped) delete request;
}

int CIndirPool::Run() {
    while (WaitForPass()) {
        const int interval = m_interval.load();
        const uint64_t now = m_ticks();
        if (interval >= 0 && now - m_lastPass >= static_cast<uint64_t>(interval)) {
            m_lastPass = now;
            m_lastPassAt = std::chrono::steady_clock::now();
            DoReConnectPacket();
        }
        RunHook(m_hooks.polled);
    }
    return 0;
}

bool CIndirPool::WaitForPass() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_wakeLock);
    const std::chrono::milliseconds poll(m_pollMs.load());
    if (!m_steadyTicks) {
        // No timer can follow a clock of the caller's: it is looked at every poll.
        m_wake.wait_for(lock, poll, [this] { return !IsRunning(); });
        return IsRunning();
    }
    bool idle = false;
    while (IsRunning()) {
        const int interval = m_interval.load();
        // Nothing to try, or no pass ever (a negative interval): woken by a request or the stop.
        if (interval < 0 || !HasReconnects()) {
            idle = true;
            m_wake.wait(lock);
            continue;
        }
        const auto seconds = static_cast<uint64_t>(interval);
        if (idle && seconds > 0) {
            // The passes of the quiet time found nothing: a request waits for the next one after
            // them, as it would have.
            const uint64_t now = m_ticks();
            if (now - m_lastPass >= seconds) m_lastPass += (now - m_lastPass) / seconds * seconds;
        }
        idle = false;
        // A second of the tick count begins with that whole second of the steady clock.
        const Clock::time_point due = std::max(
            Clock::time_point(std::chrono::seconds(m_lastPass + seconds)), m_lastPassAt + poll);
        if (Clock::now() >= due) return true;
        m_wake.wait_until(lock, due);
    }
    return false;
}

bool CIndirPool::HasReconnects() {
    CAutoLock guard(m_reconnectLock);
    return !m_reconnects.empty();
}

void CIndirPool::WakeReconnectThread() {
    { std::lock_guard<std::mutex> lock(m_wakeLock); }
    m_wake.notify_all();
}

void CIndirPool::WakeToStop() { WakeReconnectThread(); }

void CIndirPool::DoReConnectPacket() {
    std::list<ReConnectPacket*> batch;
    {
        CAutoLock guard(m_reconnectLock);
        batch.swap(m_reconnects);
    }
    std::list<ReConnectPacket*> kept;
    for (ReConnectPacket* request : batch) {
        CIndirClient& state = *request->state;
        {
            CAutoLock guard(state.m_sendLock);
            if (state.GetState() != CIndirClient::State::WaitingReconnect || Stopping()) {
                delete request;
                continue;
            }
            state.m_dial = CIndirClient::Dial::InFlight;
        }
        if (request->retries > 0) --request->retries;
        // No lock is held while the connect blocks.
        Base::IConnect* connection =
            m_socketPool->Connect(request->ip, request->port, state.m_id, &m_stopping);
        RunHook(m_hooks.dialed);
        if (connection == nullptr) {
            std::fprintf(
                stderr,
                "INFO: CIndirPool::DoReConnectPacket Connect return false ip = %s, port = %d\n",
                request->ip, request->port);
        }
        const bool keep =
            state.Dialed(connection, true, request->retries) == CIndirClient::DialResult::Retry;
        RunHook(m_hooks.looked);
        if (keep) {
            kept.push_back(request);
        } else {
            delete request;
        }
    }
    if (Stopping()) {
        for (ReConnectPacket* request : kept) delete request;
        return;
    }
    CAutoLock guard(m_reconnectLock);
    m_reconnects.splice(m_reconnects.begin(), kept);
}

// ---------------------------------------------------------------- dispatcher thread

bool CIndirPool::OnIdle() { return m_callback != nullptr && m_callback->OnIdle(); }

void CIndirPool::OnAccept(Base::IConnect* connection) {
    uint64_t id;
    {
        CAutoLock guard(m_mapLock);
        id = ++m_nextId;
    }
    auto state = std::shared_ptr<CIndirClient>(new CIndirClient(this, id, true, "", 0, 0));
    connection->SetTag(id);
    {
        CAutoLock guard(state->m_sendLock);
        state->m_connection = connection;
    }
    ILink* link = Register(state);
    if (m_callback != nullptr) m_callback->OnAccept(link);
}

void CIndirPool::OnClose(Base::IConnect* connection, bool active) {
    std::shared_ptr<CIndirClient> state = Find(connection->GetTag());
    if (!state) return;
    bool held;
    {
        CAutoLock guard(state->m_sendLock);
        held = state->m_connection.load() == connection;
        // Ended before its connecting thread looked at it: that thread takes it for a lost
        // connect and never touches it, since the socket pool releases it now.
        if (!held && state->m_dial == CIndirClient::Dial::InFlight)
            state->m_dial = CIndirClient::Dial::Lost;
    }
    if (held) state->ConnectionEnded(active, true);
    RunHook(m_hooks.ended);
}

void CIndirPool::OnTimer() {
    if (m_callback != nullptr) m_callback->OnTimer();
    ++m_heartbeatTicks;
    ++m_checkTicks;
    ++m_establishTicks;
    if (m_establishTicks > 5) {
        m_establishTicks = 0;
        EstablishDeadline();
    }
    if (m_heartbeatTicks > 29) {
        m_heartbeatTicks = 0;
        SendHeartbeats();
    }
    if (m_checkTicks > 179) {
        m_checkTicks = 0;
        CheckHeartbeats();
    }
}

void CIndirPool::EstablishDeadline() {
    std::vector<std::shared_ptr<CIndirClient>> marked;
    {
        CAutoLock guard(m_mapLock);
        for (auto& [id, entry] : m_links) {
            CIndirClient& state = *entry.state;
            CAutoLock send(state.m_sendLock);
            // Only a connection that waits to become established counts down.
            if (state.GetState() != CIndirClient::State::Connecting ||
                state.m_connection.load() == nullptr) {
                continue;
            }
            if (state.m_countdown > 0) {
                state.m_countdown -= 6;
            } else {
                Log("加密沟通超时,Close连接", LOG_ERROR);
                marked.push_back(entry.state);
            }
        }
    }
    for (auto& state : marked) state->CloseLink();
}

void CIndirPool::SendHeartbeats() {
    std::vector<std::shared_ptr<CIndirClient>> opened;
    {
        CAutoLock guard(m_mapLock);
        for (auto& [id, entry] : m_links) {
            if (!entry.state->m_accepted && entry.state->Established())
                opened.push_back(entry.state);
        }
    }
    for (auto& state : opened) {
        if (!state->SendCheckAct())
            std::fputs("ERROR: CIndirPool::OnTimer send heartpacket\n", stderr);
    }
}

void CIndirPool::CheckHeartbeats() {
    std::vector<std::shared_ptr<CIndirClient>> silent;
    {
        CAutoLock guard(m_mapLock);
        for (auto& [id, entry] : m_links) {
            CIndirClient& state = *entry.state;
            if (!state.m_accepted || !state.Established()) continue;
            if (state.m_heartbeatReceived.exchange(false)) continue;
            silent.push_back(entry.state);
        }
    }
    for (auto& state : silent) {
        LogFormat(LOG_ERROR, "心跳检测超时,Close连接, ip = %s", state->GetIP().c_str());
        state->CloseLink();
    }
}

// ================================================================ CLinkPool

CLinkPool::CLinkPool() = default;

CLinkPool::~CLinkPool() { m_engine.reset(); }

bool CreateLinkPool(CLinkPool* facade) {
    if (facade == nullptr) return false;
    auto engine = std::make_unique<CIndirPool>();
    if (!engine->Init()) return false;
    facade->m_engine = std::move(engine);
    return true;
}

void CLinkPool::SetCallback(ILinkPoolCallback* callback, int reconnectSeconds) {
    m_callback = callback;
    if (m_engine) m_engine->SetCallback(callback, reconnectSeconds);
}

bool CLinkPool::Start(int listenPort, int acceptCount, int maxConnect) {
    return m_engine && m_engine->Start(listenPort, acceptCount, maxConnect);
}

void CLinkPool::AddBannedIP(const char* ip) {
    if (m_engine) m_engine->AddBannedIP(ip);
}

void CLinkPool::RemoveBannedIP(const char* ip) {
    if (m_engine) m_engine->RemoveBannedIP(ip);
}

void CLinkPool::Stop() {
    if (m_engine) m_engine->Stop();
}

ILink* CLinkPool::Connect(const char* ip, int port, int retries) {
    return m_engine ? m_engine->Connect(ip, port, retries, true) : nullptr;
}

ILink* CLinkPool::ConnectRetryingLosses(const char* ip, int port, int retries) {
    return m_engine ? m_engine->Connect(ip, port, retries, false) : nullptr;
}

void CLinkPool::SetListenAddress(const std::string& address) {
    if (m_engine) m_engine->SetListenAddress(address);
}

void CLinkPool::SetTickSource(Base::TickSource ticks) {
    if (m_engine) m_engine->SetTickSource(std::move(ticks));
}

void CLinkPool::SetSocketBuffers(int bytes) {
    if (m_engine) m_engine->SetSocketBuffers(bytes);
}

void CLinkPool::SetReconnectPoll(int ms) {
    if (m_engine) m_engine->SetReconnectPoll(ms);
}

void CLinkPool::SetTestHooks(LinkTestHooks hooks) {
    if (m_engine) m_engine->SetTestHooks(std::move(hooks));
}

int CLinkPool::LinkCount() { return m_engine ? m_engine->LinkCount() : 0; }
