// The link layer: every server connection is a link that carries LinkFrameHeader frames, kept
// alive with heartbeats, closed when it never becomes established, and reconnected when lost.
// ILinkPool starts the layer and opens links; ILink is one link; ILinkCallback hears what
// happens on a link and ILinkPoolCallback the pool-wide events.
//
// ILinkCallback and ILinkPoolCallback are called on the dispatcher thread, except OnClose of a
// reconnect that gave up (reconnect thread) and of ILink::Close on a link that waits for a
// reconnect (the caller's thread). The dispatcher also writes the frames that other threads
// send; a callback that waits for another thread holds a Base::CDispatcher::Away meanwhile, so
// that frames sent then go out at once on their sender's thread.
//
// ILink may be used from any thread until OnClose(_, false), and may be freed as soon as that
// call has returned. A link whose OnClose(_, false) is on its way (queued, or being delivered on
// the dispatcher or another thread) is still valid but has ended: a use from another thread
// meanwhile finds Send false, Close doing nothing and no address. An owner that uses its link from
// other threads therefore ends those uses before its OnClose(_, false) returns, e.g. by clearing
// its pointer under a lock that it holds across every call on the link.
//
// After ILinkPool::Stop no notice comes (one already being delivered may still finish, and its
// link is freed after it as above). A link in hand whose owner was not told that it is gone stays
// valid after Stop until the pool is deleted, which frees it: Send fails and Close does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Dispatcher.h"
#include "base/LinkFrame.h"

class CIndirPool;

// Points where a test can hold or count the threads of a link pool; each may be empty.
struct LinkTestHooks {
    // After every connect returns, before its result is looked at.
    std::function<void()> dialed;
    // After the result of every connect was looked at, before the connecting thread goes on
    // with it (returns from ILinkPool::Connect, keeps or drops the reconnect request).
    std::function<void()> looked;
    // Before every OnClose notice is delivered.
    std::function<void()> notice;
    // After the pool has taken in the end of a connection that no link's owner has taken yet
    // (the link's state has changed, or its connecting thread will find the connect lost).
    std::function<void()> ended;
    // At the end of every round of the reconnect thread, after its look at the clock and any
    // pass that look started.
    std::function<void()> polled;
};

class ILinkCallback {
  public:
    virtual ~ILinkCallback() = default;
    // The link has become established; connected is always true.
    virtual void OnConnect(bool connected) = 0;
    // The connection has ended. reconnect: a reconnect is queued and the link stays usable;
    // otherwise the link is gone and must not be used again.
    virtual void OnClose(bool active, bool reconnect) = 0;
    // A frame other than a heartbeat; returning false closes the link. Called with the link's
    // receive lock held: the callback may send on and close the link.
    virtual bool OnMsg(int type, const char* body, int len, int param1, int param2, int param3,
                       int param4) = 0;
};

class ILink {
  public:
    virtual ~ILink() = default;
    virtual void Close() = 0;
    // One frame; false when len is over MAX_LINK_BODY, the link is not established or has no
    // connection. True means queued, not delivered.
    virtual bool Send(int type, const void* body, int len, int param1, int param2, int param3,
                      int param4) = 0;
    // Attaches the callback; OnConnect follows. Always true.
    virtual bool SetCallback(ILinkCallback* callback) = 0;
    // The peer address text, empty without a connection.
    virtual std::string GetIP() = 0;
    // The peer address in network byte order, 0 without a connection.
    virtual uint32_t GetIPNumber() = 0;
    // Attempts after each later loss: 0 never, n > 0 at most n, negative without limit.
    virtual void SetRetries(int retries) = 0;
};

class ILinkPoolCallback {
  public:
    virtual ~ILinkPoolCallback() = default;
    virtual bool OnIdle() { return false; }
    virtual void OnTimer() {}
    virtual void OnAccept(ILink* link) = 0;
};

class ILinkPool {
  public:
    virtual ~ILinkPool() = default;
    virtual void SetCallback(ILinkPoolCallback* callback, int reconnectSeconds) = 0;
    virtual bool Start(int listenPort, int acceptCount, int maxConnect) = 0;
    virtual void AddBannedIP(const char* ip) = 0;
    virtual void RemoveBannedIP(const char* ip) = 0;
    // Closes everything without notice. Links left in hand stay valid until the pool is deleted
    // and fail every send; Close on them does nothing.
    virtual void Stop() = 0;
    // A link to the dotted IPv4 address ip, or null (ip over 20 characters, negative port, or a
    // refused connect with retries 0). Blocks the caller until the first attempt is made or
    // refused; never holds a lock meanwhile. Any thread.
    virtual ILink* Connect(const char* ip, int port, int retries) = 0;
    // As Connect, but a refused connect gives null whatever retries says: the retries are the
    // link's from the moment it is made, for an end of its connection that comes before its
    // owner has taken the link as for every later loss.
    virtual ILink* ConnectRetryingLosses(const char* ip, int port, int retries) = 0;
};

class CLinkPool : public ILinkPool {
  public:
    CLinkPool();
    ~CLinkPool() override;

    void SetCallback(ILinkPoolCallback* callback, int reconnectSeconds) override;
    bool Start(int listenPort, int acceptCount, int maxConnect) override;
    void AddBannedIP(const char* ip) override;
    void RemoveBannedIP(const char* ip) override;
    void Stop() override;
    ILink* Connect(const char* ip, int port, int retries) override;
    ILink* ConnectRetryingLosses(const char* ip, int port, int retries) override;

    // Before Start: the listening address ("0.0.0.0" unless set) and the tick source of the
    // timer and of the reconnect interval (a monotonic clock unless set).
    void SetListenAddress(const std::string& address);
    void SetTickSource(Base::TickSource ticks);
    // Before Start: the sockets' send and receive buffer size (4096 bytes unless set).
    void SetSocketBuffers(int bytes);
    // How often the reconnect thread wakes to look at the clock: 100 ms unless set.
    void SetReconnectPoll(int ms);
    // Links currently held (tests).
    int LinkCount();
    // Test hooks, before Start.
    void SetTestHooks(LinkTestHooks hooks);

  private:
    friend bool CreateLinkPool(CLinkPool* facade);
    ILinkPoolCallback* m_callback = nullptr;
    std::unique_ptr<CIndirPool> m_engine;
};

// Makes the facade's engine and socket pool; false (and no engine) when that fails.
bool CreateLinkPool(CLinkPool* facade);
