// Base::IConnectPool: the owner of every TCP connection of one user of the network library. One
// thread per pool, the dispatcher (Base::CDispatcher), runs the I/O loop that moves the bytes and
// delivers everything that happens to the connections through Base::IConnectPoolCallback.
//
// Start and Stop are called by the owner's thread; Connect and the ban operations by any thread;
// the callback's operations come on the dispatcher thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/Connect.h"
#include "base/Dispatcher.h"
#include "base/IOCP.h"
#include "base/Lock.h"

namespace Base {

class IConnectPoolCallback {
  public:
    virtual ~IConnectPoolCallback() = default;
    // True: start the next dispatcher pass at once, with no timer and no packet.
    virtual bool OnIdle() { return false; }
    // About once a second.
    virtual void OnTimer() {}
    // Called when no packet is queued. The default runs the I/O loop until a packet is queued
    // or the next second begins (for OnTimer), without waking in between (CDispatcher::
    // WaitForWork); a callback whose OnIdle must be asked more often gives its own. One that
    // only sleeps delays the sockets by as much.
    virtual void IdleWait();
    virtual void OnAccept(IConnect* connection) = 0;
    // A connection ended that had no callback of its own (or after its callback was told).
    virtual void OnClose(IConnect* connection, bool active) = 0;
};

class IConnectPool {
  public:
    virtual ~IConnectPool() = default;
    // Only once, with a callback that is not null.
    virtual void SetCallback(IConnectPoolCallback* callback) = 0;
    // listenPort 0 (or below): no listening socket; above 65535: fails. acceptCount is clamped
    // to 0..20000, maxConnect to 0..10000. Only once after SetCallback, or again after Stop.
    virtual bool Start(int listenPort, int acceptCount, int maxConnect) = 0;
    virtual void AddBannedIP(const char* ip) = 0;
    // A null ip empties the ban set.
    virtual void RemoveBannedIP(const char* ip) = 0;
    // Closes every connection without notice and stops the dispatcher thread (500 ms), which
    // closes the sockets as it ends. When the dispatcher is still busy in a callback after that,
    // its sockets are closed once the callback returns, its connections are kept and Start
    // refuses until it has ended. Holds the process-wide lock only for the state changes.
    virtual void Stop() = 0;
    // A connection to the dotted IPv4 address ip, or null. Blocks the caller until the
    // connection is made or refused (at most CConnect::kConnectTimeoutMs); other connections
    // go on meanwhile. The tag is set on the connection before anything can happen on it, so
    // that its owner can recognise a close that comes before Connect has returned. Any thread.
    // abort, when given, ends a connect under way as refused once it is set.
    virtual IConnect* Connect(const char* ip, int port, uint64_t tag = 0,
                              const std::atomic<bool>* abort = nullptr) = 0;

    // Before Start: the address the listening socket binds ("0.0.0.0" unless set) and the
    // tick source of the timer (a monotonic clock unless set).
    virtual void SetListenAddress(const std::string& address) = 0;
    virtual void SetTickSource(TickSource ticks) = 0;
    // Before Start: the send and receive buffer size of every socket (CConnect's 4096 bytes
    // unless set).
    virtual void SetSocketBuffers(int bytes) = 0;
};

IConnectPool* CreateConnectPool();

// The process-wide lock of the connection pools; the link pool takes it to release its pool.
CLock& ConnectPoolsLock();

class CConnectPool : public IConnectPool {
  public:
    CConnectPool();
    ~CConnectPool() override;

    void SetCallback(IConnectPoolCallback* callback) override;
    bool Start(int listenPort, int acceptCount, int maxConnect) override;
    void AddBannedIP(const char* ip) override;
    void RemoveBannedIP(const char* ip) override;
    void Stop() override;
    IConnect* Connect(const char* ip, int port, uint64_t tag = 0,
                      const std::atomic<bool>* abort = nullptr) override;
    void SetListenAddress(const std::string& address) override;
    void SetTickSource(TickSource ticks) override;
    void SetSocketBuffers(int bytes) override;

    // Dispatcher thread.
    bool OnIdle();
    // As the dispatcher ends: closes every socket and finishes their completions.
    void CloseSockets();
    void OnTimer();
    void IdleWait();
    void OnAccept(IConnect* connection);
    void OnClose(CConnect* connection, bool active, bool notify);

  private:
    // Under the process-wide lock, once the dispatcher has ended: releases what the last run
    // left.
    void FinishStop();

    enum State {
        STATE_NONE = 0,
        STATE_CALLBACK = 1,
        STATE_STARTED = 2,
        STATE_STOPPING = 3,  // Stop or the destructor is under way
        STATE_STALLED = 4,   // stopped, but the dispatcher had not ended: connections kept
    };

    IConnectPoolCallback* m_callback = nullptr;
    std::unique_ptr<CDispatcher> m_dispatcher;
    std::unique_ptr<CIOCP> m_sockets;
    int m_state = STATE_NONE;       // under the process-wide lock
    bool m_dispatcherLive = false;  // started and not yet finished; under the process-wide lock
    std::string m_listenAddress = "0.0.0.0";
};

}  // namespace Base
