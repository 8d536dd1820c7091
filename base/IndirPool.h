// CIndirPool: the engine of the link pool. It is the socket pool's callback (every frame, close
// and timer reaches it on the dispatcher thread) and runs the reconnect thread. CIndirClient is
// the state of one link, CLink the ILink handed to users, ReConnectPacket one queued reconnect.
//
// Link states are shared: the map, the reconnect queue, the ILink and an attached connection
// each hold one, so none is freed while another thread still works on it. Locks, in order:
// map lock, then a link's send lock; the reconnect lock is only ever taken alone. No lock is held
// across a connect or a user callback (except the receive lock around ILinkCallback::OnMsg).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/ConnectPool.h"
#include "base/LinkPool.h"
#include "base/Lock.h"
#include "base/MemoryPool.h"
#include "base/Thread.h"

class CIndirPool;
class CLink;

class CIndirClient : public Base::IConnectCallback,
                     public Base::CMemoryPool_Public<CIndirClient, 5>,
                     public std::enable_shared_from_this<CIndirClient> {
public:
    static constexpr int kEstablishCountdown = 180;

    CIndirClient(CIndirPool* pool, uint64_t id, bool accepted, const char* ip, int port, int retries);

    // Base::IConnectCallback, dispatcher thread.
    void OnConnect() override;
    void OnClose(bool active) override;
    int OnRecv(const char* data, int len) override;

    bool SendFrame(int type, const void* body, int len, int param1, int param2, int param3,
                   int param4);
    bool SendCheckAct();
    // The close procedure: an active close of the connection, or the end of a link that waits
    // for a reconnect. Any thread.
    void CloseLink();
    void SetCallback(ILinkCallback* callback);
    void SetRetries(int retries);
    std::string GetIP();
    uint32_t GetIPNumber();
    bool Established() const { return m_established.load(std::memory_order_acquire); }

private:
    friend class CIndirPool;

    void OnRecvCheckAct(const char* body, int len);
    // The end of the connection, from the connection itself or from the pool.
    void ConnectionEnded(bool active, bool fromPool);
    ILinkCallback* Callback();

    Base::IConnect* m_connection = nullptr;  // under m_sendLock
    ILinkCallback* m_callback = nullptr;     // under m_sendLock
    CIndirPool* m_pool;
    const uint64_t m_id;
    const bool m_accepted;
    std::atomic<bool> m_established{false};
    Base::CLock m_sendLock;  // the fields marked, and every send
    Base::CLock m_recvLock;  // the cutting of frames
    bool m_attached = false;  // SetCallback was called
    bool m_connectionAttached = false;  // m_connection has this state as its callback
    std::atomic<bool> m_heartbeatReceived{true};
    char m_ip[21] = {};
    int m_port;
    int m_retries;
    int m_countdown = kEstablishCountdown;  // dispatcher thread (timer) and the connectors
    bool m_closed = false;           // the link is closing or gone
    bool m_connecting = false;       // a connect for this link is under way
    bool m_closedEarly = false;      // that connection ended before the connector stored it
    bool m_reconnectQueued = false;
    bool m_zombie = false;       // ended for good before SetCallback; told then
    bool m_endedActive = false;
    std::shared_ptr<CIndirClient> m_self;  // held while a connection has this state as callback
};

class CLink : public ILink, public Base::CMemoryPool_Public<CLink, 5> {
public:
    explicit CLink(std::shared_ptr<CIndirClient> state) : m_state(std::move(state)) {}

    void Close() override;
    bool Send(int type, const void* body, int len, int param1, int param2, int param3,
              int param4) override;
    bool SetCallback(ILinkCallback* callback) override;
    std::string GetIP() override;
    uint32_t GetIPNumber() override;
    void SetRetries(int retries) override;

private:
    std::shared_ptr<CIndirClient> m_state;
    ILinkCallback* m_callback = nullptr;
    Base::CLock m_lock;
};

struct ReConnectPacket : Base::CMemoryPool_Public<ReConnectPacket, 5> {
    const char* ip = nullptr;  // the link state's text
    int port = 0;
    int retries = 0;  // attempts left for this request
    std::shared_ptr<CIndirClient> state;
};

class CIndirPool : public Base::IConnectPoolCallback, public Base::CThread {
public:
    static constexpr int kReconnectPollMs = 100;
    // How often the reconnect thread looks at the clock (tests shorten it).
    void SetReconnectPoll(int ms) { m_pollMs.store(ms > 0 ? ms : kReconnectPollMs); }

    CIndirPool();
    ~CIndirPool() override;

    bool Init();  // makes the socket pool
    void SetCallback(ILinkPoolCallback* callback, int reconnectSeconds);
    void SetTickSource(Base::TickSource ticks);
    void SetListenAddress(const std::string& address);
    bool Start(int listenPort, int acceptCount, int maxConnect);
    void Stop();
    void AddBannedIP(const char* ip);
    void RemoveBannedIP(const char* ip);
    ILink* Connect(const char* ip, int port, int retries);
    int LinkCount();

    // Base::IConnectPoolCallback, dispatcher thread.
    bool OnIdle() override;
    void OnTimer() override;
    void OnAccept(Base::IConnect* connection) override;
    void OnClose(Base::IConnect* connection, bool active) override;

    // From the link states.
    void QueueReconnect(const std::shared_ptr<CIndirClient>& state, int retries);
    void RemoveLink(uint64_t id);
    bool Stopping() const { return m_stopping.load(std::memory_order_acquire); }

protected:
    int Run() override;  // the reconnect thread

private:
    struct Entry {
        std::shared_ptr<CIndirClient> state;
        CLink* link;
    };

    ILink* Register(const std::shared_ptr<CIndirClient>& state);
    std::shared_ptr<CIndirClient> Find(uint64_t id);
    void DoReConnectPacket();
    void Attach(CIndirClient& state, Base::IConnect* connection);
    void EstablishDeadline();
    void SendHeartbeats();
    void CheckHeartbeats();

    uint64_t m_lastPass;
    std::unique_ptr<Base::IConnectPool> m_socketPool;
    ILinkPoolCallback* m_callback = nullptr;
    std::atomic<int> m_interval{30};
    std::atomic<int> m_pollMs{kReconnectPollMs};
    Base::TickSource m_ticks;
    Base::CLock m_mapLock;
    std::map<uint64_t, Entry> m_links;
    uint64_t m_nextId = 0;  // under m_mapLock
    Base::CLock m_reconnectLock;
    std::list<ReConnectPacket*> m_reconnects;
    int m_heartbeatTicks = 0;
    int m_checkTicks = 0;
    int m_establishTicks = 0;
    std::atomic<bool> m_stopping{false};
};
