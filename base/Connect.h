// Base::CConnect: one TCP socket of a connection pool, for outgoing connections, accepted
// connections and the listening socket. It buffers outgoing bytes in a ring with at most one send
// in progress, keeps one receive posted, and reassembles received bytes for its
// Base::IConnectCallback on the pool's dispatcher thread. Users see it only as Base::IConnect.
//
// The dispatcher thread runs the pool's I/O loop and owns the sockets: it starts every socket
// operation. A send of another thread that finds no send step under way hands one to the loop,
// except while the dispatcher waits for another thread inside a callback (CDispatcher::Away):
// then Send writes at once on its own thread (never blocking). A receive completion offers its
// bytes to the callback in place when none of the connection's packets waits in the
// dispatcher's queue; otherwise, and for every other event (an accept, an attach, a close), a
// Base::CPacket goes through the queue, so that nothing overtakes what came before it. Send,
// SetCallback, Close and GetIP may be called from any thread; every callback runs on the
// dispatcher thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Lock.h"
#include "base/MemoryPool.h"
#include "base/Packet.h"

namespace Base {

class CDispatcher;

// What happens on a connection; every call comes on the dispatcher thread.
class IConnectCallback {
  public:
    virtual ~IConnectCallback() = default;
    // The callback has just been attached.
    virtual void OnConnect() = 0;
    // The connection has ended; called once. active: it ended through Close.
    virtual void OnClose(bool active) = 0;
    // Returns the number of bytes consumed from the front of data; 0 or less: more are needed,
    // and the same bytes come again, extended, with the next data.
    virtual int OnRecv(const char* data, int len) = 0;
};

class IConnect {
  public:
    virtual ~IConnect() = default;
    // Ends the connection after the bytes already queued; OnClose(true) follows once. Any thread.
    virtual void Close() = 0;
    // Queues len bytes; true means queued, not delivered. Any thread.
    virtual bool Send(const char* data, int len) = 0;
    // Queues head and then body as one run of bytes that no other Send comes between; either may
    // be empty, not both. Any thread.
    virtual bool SendParts(const char* head, int headLen, const char* body, int bodyLen) = 0;
    // Attaches the callback; OnConnect follows on the dispatcher thread. Any thread.
    virtual void SetCallback(IConnectCallback* callback) = 0;
    // The peer's dotted IPv4 address, "0.0.0.0" when unknown. Any thread.
    virtual std::string GetIP() = 0;
    // The peer's address in network byte order, 0 when unknown. Any thread.
    virtual uint32_t GetIPNumber() = 0;
    // The owner's tag given to Connect (0 for accepted connections until set). Any thread.
    virtual uint64_t GetTag() = 0;
    virtual void SetTag(uint64_t tag) = 0;
};

class CConnect : public IConnect, public CMemoryPool_Public<CConnect, 1> {
  public:
    // The reassembly buffer, and the least room of the send ring.
    static constexpr int kBufferSize = 20480;
    // The send ring holds this many socket buffers (rounded up to a power of two), so that the
    // sender fills one while the socket takes another; it doubles while a burst needs more.
    static constexpr int kRingSocketBuffers = 4;
    // The most bytes a connection holds queued for sending.
    static constexpr int kLargestRing = 1 << 30;
    // The sockets' send and receive buffers unless the pool sets others.
    static constexpr int kSocketBufferSize = 4096;
    // How long a connect may block its caller before it gives up.
    static constexpr int kConnectTimeoutMs = 21000;
    // How long a close after the queued bytes waits for the kernel to have them all sent and
    // acknowledged before it closes the socket anyway.
    static constexpr int kCloseDrainMs = 5000;

    enum Kind : int32_t { KIND_NONE = 0, KIND_ACCEPTED = 1, KIND_OUTGOING = 2, KIND_LISTEN = 3 };
    enum Status : int32_t {
        STATUS_CLOSED = 0,
        STATUS_OPEN = 1,      // open, callback attached
        STATUS_AWAITING = 2,  // open, awaiting a callback
        STATUS_LISTENING = 3,
    };

    CConnect();
    ~CConnect() override;

    void Close() override;
    bool Send(const char* data, int len) override;
    bool SendParts(const char* head, int headLen, const char* body, int bodyLen) override;
    void SetCallback(IConnectCallback* callback) override;
    std::string GetIP() override;
    uint32_t GetIPNumber() override;
    uint64_t GetTag() override { return m_tag.load(std::memory_order_acquire); }
    void SetTag(uint64_t tag) override { m_tag.store(tag, std::memory_order_release); }

    // --- Used by the pool ---

    // Opens a TCP connection to the dotted IPv4 address ip, blocking the caller until it is
    // made, refused, timed out or aborted (abort or callerAbort set). The connection is not active
    // until Open. Caller's thread, before the connection is shared.
    bool Connect(const char* ip, CDispatcher* dispatcher, asio::io_context& io, int port,
                 const std::atomic<bool>* abort = nullptr,
                 const std::atomic<bool>* callerAbort = nullptr);
    // Makes a connection that Connect made active: awaiting a callback, receive posted.
    void Open();
    // Opens the listening socket on address:port.
    bool Listen(CDispatcher* dispatcher, asio::io_context& io, const char* address, int port);
    // Arms this connection to take the next connection of the listener. Any thread; the accept
    // itself is started on the dispatcher thread.
    bool WaitForAccepted(CDispatcher* dispatcher, CConnect* listener);
    // Closes the socket and clears every field and queue. Only when no operation is outstanding
    // and nothing will reach the dispatcher any more.
    void CloseAndReset();
    // Closes the socket without any further notice; completions still outstanding only count
    // down. On the thread that runs the I/O loop.
    void Detach();
    // Outstanding socket operations (receives, sends, accepts, socket closes) not completed yet.
    int Outstanding();

    int32_t Kind() const { return m_kind; }
    // Before Connect or Listen: the sockets' send and receive buffer size.
    void SetSocketBuffer(int bytes);
    int32_t GetStatus();
    // Test hook: runs on the thread that decided a send step, with the lock left, just before
    // the step is started (on the dispatcher thread) or handed to it.
    static void SetLaunchPauseForTest(void (*pause)(CConnect* connection)) {
        s_launchPause.store(pause);
    }
    // Test hook: the bytes that arrived before a callback and wait for one.
    int EarlyBytesForTest();

    // --- Dispatcher thread ---
    // Starts the send step that was handed to the loop (CDispatcher::StartHandedSends).
    void StartHanded(bool drain);
    // A packet of this connection was taken from the dispatcher's queue.
    void Dequeued() { m_queued.fetch_sub(1, std::memory_order_relaxed); }
    // The bytes of one receive. True when the connection kept the packet (it arrived before a
    // callback); otherwise the caller releases it.
    bool OnData(CPacket* packet);
    void OnAttach(IConnectCallback* callback);
    IConnectCallback* Callback() const { return m_callback; }

  private:
    friend class CDispatcher;  // links the connections whose send step it holds
    enum SendKind { SEND_NONE = -1, SEND_DATA = 0, SEND_ATTACH = 2, SEND_CLOSE = 3 };

    // The calling thread runs the I/O loop of this connection's pool.
    bool OnIoThread() const;
    // All of these run under m_lock; they decide the next step and count it as outstanding,
    // and the caller starts it once the lock is left (LaunchRecv, LaunchSend).
    bool ModifyRecv(bool& start);
    bool ModifySend(int& start);
    // The send ring, under m_lock. Room for need more bytes, the ring grown when it lacks it;
    // false when it would grow beyond kLargestRing.
    bool Reserve(int need);
    // Appends len bytes of the source (room reserved), advancing it.
    struct Source;
    void RingAppend(Source& source, int len);
    // Bytes queued for sending.
    int32_t Queued() const;
    // Under m_lock: whether the send step must take the locked path (see m_control).
    void UpdateControl();
    // Under m_lock, with no send step out: frees the rings that were retired.
    void FreeRetired();
    // The front of the ring up to limit bytes, as at most two pieces, for the write that starts;
    // returns how many. By the send step's holder, with or without m_lock.
    int RingFront(int limit, asio::const_buffer pieces[2]) const;
    // cancel: also cancel the operations still outstanding (closes the socket).
    void CloseHandling(bool cancel);
    void PostSocketClose();
    void PushToDispatcher(CPacket* head);

    // No lock held: start what ModifyRecv or ModifySend decided, in place on the dispatcher
    // thread, else handed to it. Only with a step decided: its outstanding operation keeps the
    // connection from being released, and once the lock is left without one the connection may
    // be gone (its close notice may have been handed on), so nothing touches it any more.
    // mayWriteHere: a data step that Send decided, which it writes itself while the dispatcher
    // is away from the loop.
    void LaunchRecv();
    void LaunchSend(int kind, bool mayWriteHere = false);

    // Dispatcher thread (which runs the I/O loop). Socket operations are started without the
    // lock: the one send step (m_sending) and the receive belong to this thread.
    void StartRecv();
    void StartSend(int kind, bool drain = false);
    // One write of a data step, without waiting: true when the step goes on (bytes queued,
    // nothing else waits); it is then still held. A full socket waits for room in the loop.
    bool WriteStep();
    // The write of a step after the socket was found full: through Asio, which waits for room.
    void WaitForRoom();
    // Send's thread, no lock held, with a data step decided: writes what the socket takes now
    // and completes the step as the dispatcher thread would; a socket that cannot be written
    // here (not open for sending yet, or closing) gets the step handed to the loop instead.
    void WriteHere();
    void WriteNow(int fd, const asio::const_buffer* pieces, int count);
    void OnRecvDone(const asio::error_code& error, std::size_t bytes);
    // The received bytes go to the callback at once, not through the queue.
    bool MayDeliverNow() const;
    // The end of a step; for data, the bytes the socket took. True when a data step goes on (on
    // the I/O loop only), still held.
    bool OnSendDone(int kind, const asio::error_code& error, std::size_t bytes);
    void StartAccept(CConnect* listener);
    void OnAcceptDone(const asio::error_code& error);
    void CloseSocket();
    // The end of a close after the queued bytes, under m_lock: closes the socket once the kernel
    // holds nothing more to send, waiting for that (the drain) when it still does. A socket
    // closed with received bytes unread resets the connection, and the reset throws away what
    // the kernel has not sent yet.
    void FinishClose();
    void WaitDrain();
    void OnDrainTick(const asio::error_code& error);
    // Bytes given to the kernel and not yet acknowledged by the peer; 0 without a live socket.
    int Unsent();

    void Reassemble(const char* data, int len);
    // Offers data to the callback until it needs more; returns the bytes consumed.
    int Feed(const char* data, int len);
    void Abort();

    static inline std::atomic<void (*)(CConnect*)> s_launchPause{nullptr};

    std::atomic<uint64_t> m_tag{0};
    CDispatcher* m_dispatcher = nullptr;
    asio::io_context* m_io = nullptr;
    int m_socketBuffer = kSocketBufferSize;
    int32_t m_ringBase;  // the ring's size for m_socketBuffer, the least it is made
    int32_t m_kind = KIND_NONE;
    std::optional<asio::ip::tcp::socket> m_socket;
    std::optional<asio::ip::tcp::acceptor> m_acceptor;
    asio::ip::tcp::endpoint m_acceptPeer;
    IConnectCallback* m_callback = nullptr;   // dispatcher thread only
    std::unique_ptr<CRecvBlock> m_recvBlock;  // the next receive's buffer; I/O loop only
    // This connection's packets in the dispatcher's queue.
    std::atomic<int> m_queued{0};

    CPacket* m_earlyHead = nullptr;  // data that arrived before a callback
    CPacket* m_earlyTail = nullptr;
    char m_recvData[kBufferSize];  // reassembly buffer, dispatcher thread only
    uint16_t m_recvLength = 0;
    bool m_aborted = false;  // dispatcher thread: the connection was cut after an overflow

    CLock m_lock;  // every field below, unless its comment says otherwise
    int32_t m_status = STATUS_CLOSED;
    // Closed by the pool: completions make no packets. Changed under m_lock; read by the I/O
    // loop's send step without it.
    std::atomic<bool> m_detached{false};
    bool m_closePosted = false;  // a socket close is on its way to the I/O loop
    bool m_closePushed = false;  // the one close packet has been handed on

    std::optional<asio::steady_timer> m_drainTimer;  // dispatcher thread
    std::chrono::steady_clock::time_point m_drainUntil;
    CPacket* m_attachHead = nullptr;
    CPacket* m_attachTail = nullptr;
    CPacket* m_closeNotice = nullptr;
    int32_t m_outstanding = 0;
    // The send ring. Stream position p lives at bytes[p & (size - 1)] of the current ring;
    // [m_sendHead, m_sendTail) is queued. Senders append behind m_sendTail under m_lock; the
    // holder of the send step (m_sending: the I/O loop, or Send's thread for a direct write)
    // reads the front and advances m_sendHead. A step on the I/O loop goes on to the next write
    // without m_lock while bytes are queued and m_control is clear, so that a sender that takes
    // the lock for every frame and the loop that writes them do not wait for each other. A ring
    // that a larger one replaces while a step is out stays in m_retired until the step is over.
    struct SendRing {
        explicit SendRing(int32_t n) : size(n), bytes(new char[static_cast<std::size_t>(n)]) {}
        const int32_t size;  // a power of two
        std::unique_ptr<char[]> bytes;
    };
    std::atomic<SendRing*> m_sendRing{nullptr};  // owned; replaced under m_lock
    std::vector<std::unique_ptr<SendRing>> m_retired;
    std::atomic<int64_t> m_sendTail{0};  // written under m_lock
    std::atomic<int64_t> m_sendHead{0};  // written by the send step's holder
    // Set under m_lock when the send step must look at the locked state before it goes on: an
    // attach or a close is waiting, the connection is closed or detached, a ring was retired.
    std::atomic<bool> m_control{false};
    bool m_sending = false;
    bool m_receiving = false;
    // A write of the I/O loop found the socket full: its writes go through Asio until the ring
    // is empty. The I/O loop's own.
    bool m_full = false;
    // Set under m_lock while Send's thread writes to the socket; CloseSocket waits for it.
    std::atomic<bool> m_directWrite{false};
    // The next connection whose send step the dispatcher holds (its list, its lock), and the
    // kind of this one's step, set before it is handed over.
    CConnect* m_nextHanded = nullptr;
    int m_handedKind = SEND_NONE;
    std::string m_peerText;
    uint32_t m_peerNumber = 0;
};

}  // namespace Base
