// CIndirPool: the engine of the link pool. It is the socket pool's callback (every frame, close
// and timer reaches it on the dispatcher thread) and runs the reconnect thread. CIndirClient is
// the state of one link, CLink the ILink handed to users, ReConnectPacket one queued reconnect.
//
// Link states are shared: the map, the reconnect queue, the ILink and an attached connection
// each hold one, so none is freed while another thread still works on it. A link stays in the
// map while a connect of it is under way, so that a close of that connection always finds it.
// Locks, in order: map lock, then a link's send lock; the reconnect lock is only ever taken
// alone, or by the reconnect thread under its wake lock. No lock is held across a connect or a
// user callback (except the receive lock around ILinkCallback::OnMsg).
//
// Once the pool is stopping, no thread touches a connection any more: the socket pool releases
// them all. Stop ends the reconnect thread before it stops the socket pool. From then on only a
// link that was never handed out is removed; every other one stays in the map, whatever a later
// connecting thread finds, until the destructor frees it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/ConnectPool.h"
#include "base/LinkPool.h"
#include "base/Lock.h"
#include "base/MemoryPool.h"
#include "base/Thread.h"

class CIndirPool;
class CLink;

// The state of one link. Which thread calls what: OnConnect, OnClose and OnRecv come on the
// dispatcher thread; SendFrame, CloseLink, SetCallback, SetRetries and GetIP on any thread; the
// dialing steps on the thread that connects (the caller of ILinkPool::Connect or the reconnect
// thread). Every change of the state happens under m_sendLock; a frame is sent without it, under
// the connection's lock only.
class CIndirClient : public Base::IConnectCallback,
                     public Base::CMemoryPool_Public<CIndirClient, 5>,
                     public std::enable_shared_from_this<CIndirClient> {
  public:
    static constexpr int kEstablishCountdown = 180;

    // The life of a link.
    enum class State : uint8_t {
        Connecting,        // connected (or the first connect under way), not established yet
        Established,       // the connection's callback is attached and OnConnect ran
        Breaking,          // the peer broke the frames; its connection is being closed, and the end
                           // counts as a loss of the link (passive), retried as one
        WaitingReconnect,  // no connection; a reconnect is queued or being tried
        Closing,           // an active close was asked for; the close of the connection is awaited
        Gone,              // ended for good; the owner is told once it has taken the link,
                           // unless the pool stops first
    };

    CIndirClient(CIndirPool* pool, uint64_t id, bool accepted, const char* ip, int port,
                 int retries);

    // Base::IConnectCallback, dispatcher thread.
    void OnConnect() override;
    void OnClose(bool active) override;
    int OnRecv(const char* data, int len) override;

    bool SendFrame(int type, const void* body, int len, int param1, int param2, int param3,
                   int param4);
    bool SendCheckAct();
    // The close procedure: an active close of the connection, or the end of a link that has
    // none. Any thread.
    void CloseLink();
    // The peer sent what is no frame: the connection is closed as lost, not as closed by this
    // side. Dispatcher thread, from OnRecv.
    void BreakLink();
    void SetCallback(ILinkCallback* callback);
    void SetRetries(int retries);
    std::string GetIP();
    uint32_t GetIPNumber();
    State GetState() const { return m_state.load(std::memory_order_acquire); }
    bool Established() const { return GetState() == State::Established; }

  private:
    friend class CIndirPool;

    // The notices to the owner. They are queued under m_sendLock in the order of the state
    // changes and delivered by one thread at a time, with no lock held, so that an owner is
    // never told of a reconnect after it was told that the link is gone.
    enum class Notice : uint8_t { Connect, Reconnect, Gone };
    struct Pending {
        Notice notice;
        bool active;
    };
    // A connect for this link under way, and whether its connection ended before the connecting
    // thread looked at it (the pool has released it then).
    enum class Dial : uint8_t { None, InFlight, Lost };

    void OnRecvCheckAct(const char* body, int len);
    // The end of the connection, from the connection itself or from the pool.
    void ConnectionEnded(bool active, bool fromPool);
    // Under m_sendLock.
    void SetState(State state) { m_state.store(state, std::memory_order_release); }
    // Under m_sendLock: forgets the connection, once no SendFrame is using it.
    void DropConnection();
    void Queue(Notice notice, bool active);
    void AttachConnection(Base::IConnect* connection);
    // No lock held: delivers the queued notices unless another thread is delivering.
    void Deliver();
    // No lock held: removes the link once it is gone, told and no connect of it is under way.
    void RemoveIfDone();
    // What a connect for this link came to, decided under m_sendLock together with the state
    // it leaves: the connecting thread acts on this, never on a later look at the state, which
    // the dispatcher may have changed meanwhile (a connection that ended at once).
    enum class DialResult : uint8_t {
        Attached,  // the link has the connection (which may have ended since)
        Retry,     // no connection; a reconnect request is to be queued or kept
        Over,      // no connection and no further attempt: the link has ended
    };
    // The result of a connect for this link. reconnect: by the reconnect thread, with the
    // request's attempts left; else the first connect, whose refusal is retried only with
    // attemptsLeft not 0 (a connection made and ended before this look is a loss of the link,
    // retried by the link's own count).
    DialResult Dialed(Base::IConnect* connection, bool reconnect, int attemptsLeft);

    // Changed under m_sendLock. SendFrame reads it without that lock, counted in m_senders, and
    // whoever clears it waits for that count (DropConnection) before the connection can go.
    std::atomic<Base::IConnect*> m_connection{nullptr};
    std::atomic<int> m_senders{0};
    ILinkCallback* m_callback = nullptr;  // under m_sendLock
    CIndirPool* m_pool;
    const uint64_t m_id;
    const bool m_accepted;
    std::atomic<State> m_state{State::Connecting};
    Base::CLock m_sendLock;  // the fields marked and the state
    Base::CLock m_recvLock;  // the cutting of frames
    // The owner called SetCallback; set under m_sendLock, read by SendFrame without it.
    std::atomic<bool> m_attached{false};
    Dial m_dial = Dial::None;  // under m_sendLock
    // The Gone notice was delivered, or there is nobody to tell (a first connect that came to
    // nothing, whose Connect returns null); under m_sendLock.
    bool m_goneTold = false;
    bool m_notifying = false;  // a thread is delivering notices; under m_sendLock
    Pending m_pending[4] = {};
    int m_pendingCount = 0;  // under m_sendLock
    std::atomic<bool> m_heartbeatReceived{true};
    char m_ip[21] = {};
    int m_port;
    int m_retries;
    int m_countdown = kEstablishCountdown;  // under m_sendLock
    std::shared_ptr<CIndirClient> m_self;   // held while the connection has this state as callback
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
    // The least time between two reconnect passes, and how often the reconnect thread looks at
    // a clock of the caller's (tests shorten it). Before Start.
    void SetReconnectPoll(int ms) { m_pollMs.store(ms > 0 ? ms : kReconnectPollMs); }

    CIndirPool();
    ~CIndirPool() override;

    bool Init();  // makes the socket pool
    void SetCallback(ILinkPoolCallback* callback, int reconnectSeconds);
    void SetTickSource(Base::TickSource ticks);
    void SetListenAddress(const std::string& address);
    void SetSocketBuffers(int bytes) { m_socketPool->SetSocketBuffers(bytes); }
    bool Start(int listenPort, int acceptCount, int maxConnect);
    void Stop();
    void AddBannedIP(const char* ip);
    void RemoveBannedIP(const char* ip);
    // retryRefused: a refused first connect is retried as a loss (ILinkPool::Connect), else it
    // gives null (ILinkPool::ConnectRetryingLosses).
    ILink* Connect(const char* ip, int port, int retries, bool retryRefused);
    int LinkCount();
    // Test hooks (see LinkTestHooks). Before Start.
    void SetTestHooks(LinkTestHooks hooks) { m_hooks = std::move(hooks); }
    static void RunHook(const std::function<void()>& hook) {
        if (hook) hook();
    }
    void NoticeHook() const { RunHook(m_hooks.notice); }

    // Base::IConnectPoolCallback, dispatcher thread.
    bool OnIdle() override;
    void OnTimer() override;
    void OnAccept(Base::IConnect* connection) override;
    void OnClose(Base::IConnect* connection, bool active) override;

    // From the link states.
    void QueueReconnect(const std::shared_ptr<CIndirClient>& state, int retries);
    void DropReconnect(const CIndirClient* state);
    void RemoveLink(uint64_t id);
    bool Stopping() const { return m_stopping.load(std::memory_order_acquire); }

  protected:
    // The reconnect thread. With the steady clock it sleeps until a request waits and its pass
    // is due, or the stop; with a clock of the caller's it looks at it every poll.
    int Run() override;
    void WakeToStop() override;

  private:
    struct Entry {
        std::shared_ptr<CIndirClient> state;
        CLink* link;
    };

    ILink* Register(const std::shared_ptr<CIndirClient>& state);
    std::shared_ptr<CIndirClient> Find(uint64_t id);
    // Reconnect thread: waits for the next pass; false once the thread is to end.
    bool WaitForPass();
    bool HasReconnects();
    // Any thread: the reconnect thread looks at its queue and the running flag again.
    void WakeReconnectThread();
    void DoReConnectPacket();
    void EstablishDeadline();
    void SendHeartbeats();
    void CheckHeartbeats();

    uint64_t m_lastPass;  // tick of the last reconnect pass, or of a pass of a quiet time
    std::chrono::steady_clock::time_point m_lastPassAt;  // when the last pass ran
    std::unique_ptr<Base::IConnectPool> m_socketPool;
    ILinkPoolCallback* m_callback = nullptr;
    std::atomic<int> m_interval{30};
    std::atomic<int> m_pollMs{kReconnectPollMs};
    Base::TickSource m_ticks;
    bool m_steadyTicks = true;  // m_ticks is Base::SteadySeconds
    std::mutex m_wakeLock;      // taken alone, or before the reconnect lock
    std::condition_variable m_wake;
    Base::CLock m_mapLock;
    std::map<uint64_t, Entry> m_links;
    uint64_t m_nextId = 0;  // under m_mapLock
    Base::CLock m_reconnectLock;
    std::list<ReConnectPacket*> m_reconnects;
    int m_heartbeatTicks = 0;
    int m_checkTicks = 0;
    int m_establishTicks = 0;
    std::atomic<bool> m_stopping{false};
    LinkTestHooks m_hooks;
};
