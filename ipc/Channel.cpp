/*
 * Passes framed messages between two processes of one user over a local socket. Creating a channel
 * binds or connects the socket at once and queues a hello with the process id, but bytes move only
 * after Connect posts StartIo to the I/O thread. From there a server accepts one client, reads go
 * through the frame cutter to the listener, and one write at a time empties the queue. Senders on
 * other threads share that queue and its flags under a mutex and leave the sockets to the I/O
 * thread. Closing is final.
 */
#include "ipc/Channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/error.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "base/LogThread.h"
#include "ipc/ByteOrder.h"
#include "ipc/FrameCutter.h"
#include "ipc/IoService.h"
#include "ipc/PipePath.h"

namespace IPC {

namespace {

using Protocol = asio::local::stream_protocol;

// The peer of a connected local socket; false when the kernel does not tell.
bool PeerCredentials(int fd, ucred& cred) {
    socklen_t length = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof(cred);
}

// The listener's error code of a failed completion: 0 for an orderly end of the stream.
int ErrorCode(const asio::error_code& ec) {
    // A peer that closes its end gives 0, while a reset connection gives the system's error
    // number, so a listener can tell the two apart.
    if (!ec || ec == asio::error::eof) return 0;
    return ec.value();
}

}  // namespace

// Pending socket handlers each hold a shared_ptr to the Core, so it can outlive its Channel. After
// CloseNow the owner pointer may dangle, which is why the handlers test closed before they use it.
struct Channel::Core final : IIoClient, FrameCutter::ISink, std::enable_shared_from_this<Core> {
    Core(std::shared_ptr<IoService> io, IChannel* self, IListener* l, int m)
        : service(std::move(io)), owner(self), mode(m), listener(l) {}

    void Open(const std::string& name);
    bool OpenServer();
    bool OpenClient();
    bool QueueHello();

    void StartIo();
    void Accept();
    void OnAccepted(const asio::error_code& ec, Protocol::socket peer);
    void Read();
    void OnRead(const asio::error_code& ec, size_t length);
    void StartWriteLocked();
    void OnWritten(const asio::error_code& ec, size_t length);
    void Fail(int error);
    void CloseNow();
    void Detach() override { CloseNow(); }

    void OnHelloFrame(uint32_t pid) override;
    void OnDataFrame(const Message& frame) override;

    const std::shared_ptr<IoService> service;  // null without an initialised library
    IChannel* const owner;
    const int mode;
    std::string path;
    // Callbacks load this once into a local, so the null test and the call see the same pointer
    // even if SetListener changes it in between.
    std::atomic<IListener*> listener;
    // Set by the peer's hello frame and not by the socket connection, so it stays false for a
    // while after the connect or accept.
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    // Comes from the kernel's credentials, not from the hello, and keeps its value after the
    // channel is closed.
    std::atomic<int> peerPid{0};

    // Sockets and the read side: the I/O thread only, once Connect has handed them over.
    std::optional<Protocol::acceptor> acceptor;
    std::optional<Protocol::socket> socket;
    // Stays -1 in a client, which keeps CloseNow from unlinking the server's socket file.
    int lockFd = -1;
    std::array<uint8_t, 8192> readBuffer{};
    FrameCutter cutter;

    std::mutex lock;                  // guards the output queue and the write state
    std::condition_variable drained;  // the queue emptied, a write failed, or the channel closed
    std::deque<std::unique_ptr<Message>> queue;
    bool hasPipe = false;
    bool writeFailed = false;
    bool started = false;
    bool waitingForClient = false;
    // Keeps a single async_write in flight. Two at once on one stream could mix the bytes of their
    // frames.
    bool writePending = false;
};

// Failure leaves hasPipe false and throws nothing; the Channel still exists, but its Connect and
// Send return 0.
void Channel::Core::Open(const std::string& name) {
    if (!service) {
        LogFormat(LOG_ERROR, "IPC::CreateChannel %s: the library is not initialised", name.c_str());
        return;
    }
    path = SocketPath(name);
    if (path.empty()) {
        LogFormat(LOG_ERROR, "IPC::CreateChannel %s: no socket path", name.c_str());
        return;
    }
    if (!(mode == 0 ? OpenServer() : OpenClient())) return;
    if (!QueueHello()) {
        CloseNow();
        return;
    }
    // Set last, because SendMessage refuses frames until hasPipe is true; the hello is therefore
    // already in the queue before data can join it.
    std::lock_guard<std::mutex> guard(lock);
    hasPipe = true;
    waitingForClient = mode == 0;
}

// The first server of a name holds the lock file beside its socket for as long as it lives, so
// a second server is refused without disturbing the first, and a socket file left by a crash
// (its lock is free) is replaced.
bool Channel::Core::OpenServer() {
    const std::string lockPath = path + ".lock";
    lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        LogFormat(LOG_ERROR, "IPC::Channel::OpenServer %s: %s", lockPath.c_str(),
                  std::strerror(errno));
        return false;
    }
    // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock
    // when the holding process ends, however it ends.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        LogFormat(LOG_WARN, "IPC::Channel::OpenServer %s: another server holds the pipe",
                  path.c_str());
        ::close(lockFd);
        lockFd = -1;
        return false;
    }
    ::unlink(path.c_str());
    asio::error_code ec;
    acceptor.emplace(service->Context());
    acceptor->open(Protocol(), ec);
    if (!ec) acceptor->bind(Protocol::endpoint(path), ec);
    // Done between bind and listen: a connect is refused until listen, so the file has its narrow
    // mode before the first client can get in.
    if (!ec) ::chmod(path.c_str(), 0600);
    if (!ec) acceptor->listen(1, ec);
    if (ec) {
        LogFormat(LOG_ERROR, "IPC::Channel::OpenServer %s: %s", path.c_str(), ec.message().c_str());
        // The socket file goes before the lock is given up; in the other order the unlink could
        // delete the file of a server that took the lock in the meantime.
        acceptor.reset();
        ::unlink(path.c_str());
        ::close(lockFd);
        lockFd = -1;
        return false;
    }
    return true;
}

bool Channel::Core::OpenClient() {
    // Non-blocking, so a connect to a server whose backlog is full fails instead of holding up the
    // caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A local connect is done at once, or refused when no server listens (or its one client
    // is there already).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        LogFormat(LOG_WARN, "IPC::Channel::OpenClient %s: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    ucred cred{};
    if (!PeerCredentials(fd, cred) || cred.uid != ::geteuid()) {
        LogFormat(LOG_ERROR, "IPC::Channel::OpenClient %s: the server is not of this user",
                  path.c_str());
        ::close(fd);
        return false;
    }
    asio::error_code ec;
    socket.emplace(service->Context());
    // Once assign succeeds the socket object owns fd and closes it; until then each failing path
    // has to close it by hand.
    socket->assign(Protocol(), fd, ec);
    if (ec) {
        ::close(fd);
        socket.reset();
        return false;
    }
    peerPid = cred.pid;
    return true;
}

// Puts this process's id, as four payload bytes, at the front of the queue, since the peer counts
// as connected only once it has read a hello.
bool Channel::Core::QueueHello() {
    auto hello =
        std::make_unique<Message>(Message::kRoutingId, Message::kTypeHello, Message::kPriority);
    hello->SetSequence(NextSequence());
    uint8_t pid[4];
    StoreU32(pid, static_cast<uint32_t>(::getpid()));
    if (!hello->Append(pid, sizeof(pid))) return false;
    std::lock_guard<std::mutex> guard(lock);
    queue.push_front(std::move(hello));
    return true;
}

void Channel::Core::StartIo() {
    // The channel may have been closed between Connect's post and this run.
    if (closed) return;
    if (mode == 0) {
        Accept();
        return;
    }
    Read();
    std::lock_guard<std::mutex> guard(lock);
    StartWriteLocked();
}

void Channel::Core::Accept() {
    acceptor->async_accept(
        [self = shared_from_this()](const asio::error_code& ec, Protocol::socket peer) {
            self->OnAccepted(ec, std::move(peer));
        });
}

void Channel::Core::OnAccepted(const asio::error_code& ec, Protocol::socket peer) {
    // Closing the acceptor completes the pending accept with operation_aborted; that is a normal
    // end and not reported to the listener.
    if (closed || ec == asio::error::operation_aborted) return;
    if (ec) {
        LogFormat(LOG_ERROR, "IPC::Channel::OnAccepted %s: %s", path.c_str(), ec.message().c_str());
        Fail(ec.value());
        return;
    }
    ucred cred{};
    if (!PeerCredentials(peer.native_handle(), cred) || cred.uid != ::geteuid()) {
        LogFormat(LOG_WARN, "IPC::Channel::OnAccepted %s: refused a client of uid %u", path.c_str(),
                  static_cast<unsigned>(cred.uid));
        asio::error_code ignored;
        peer.close(ignored);
        // A refused client does not use up the single place: the acceptor is still open and waits
        // for the next one.
        Accept();
        return;
    }
    peerPid = cred.pid;
    socket.emplace(std::move(peer));
    // One client only: later connects are refused while the socket file stays ours.
    asio::error_code ignored;
    acceptor->close(ignored);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Must be cleared before StartWriteLocked, which returns at once while it is set. Frames
        // sent before the client came, the hello first, start to go out here.
        waitingForClient = false;
        StartWriteLocked();
    }
    Read();
}

void Channel::Core::Read() {
    socket->async_read_some(
        asio::buffer(readBuffer),
        [self = shared_from_this()](const asio::error_code& ec, size_t n) { self->OnRead(ec, n); });
}

void Channel::Core::OnRead(const asio::error_code& ec, size_t length) {
    if (closed) return;
    // No new read is started after an error, so the listener hears of a broken read side once.
    if (ec || length == 0) {
        Fail(ErrorCode(ec));
        return;
    }
    if (!cutter.Feed(readBuffer.data(), length, *this)) {
        LogFormat(LOG_ERROR, "IPC::Channel::OnRead %s: the peer sent a frame over %zu bytes",
                  path.c_str(), FrameCutter::kMaxFrameSize);
        Fail(0);
        return;
    }
    // A listener called from within Feed may have closed the channel. The next read starts only
    // here, after Feed is done with readBuffer, because it overwrites the same bytes.
    if (!closed) Read();
}

void Channel::Core::OnHelloFrame(uint32_t pid) {
    if (closed) return;
    // Set before the callback, so a listener that asks IsConnected from inside it gets 1. A hello
    // with a different pid is only logged, and the listener is given the kernel's value.
    connected = true;
    if (static_cast<int>(pid) != peerPid) {
        LogFormat(LOG_WARN, "IPC::Channel hello of %s says pid %u, the socket %d", path.c_str(),
                  pid, peerPid.load());
    }
    if (IListener* l = listener) l->OnChannelConnected(owner, peerPid);
}

void Channel::Core::OnDataFrame(const Message& frame) {
    if (closed) return;
    if (IListener* l = listener) {
        l->OnMessageReceived(owner, reinterpret_cast<const char*>(frame.Payload()),
                             static_cast<int>(frame.PayloadSize()));
    }
}

// Lock held; the I/O thread.
void Channel::Core::StartWriteLocked() {
    if (closed || writePending || waitingForClient || queue.empty() || !socket ||
        !socket->is_open()) {
        return;
    }
    writePending = true;
    // The write reads straight from this frame's bytes, so it must stay at the front of the queue
    // until OnWritten runs.
    const Message& front = *queue.front();
    asio::async_write(*socket, asio::buffer(front.Data(), front.Size()),
                      [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                          self->OnWritten(ec, n);
                      });
}

void Channel::Core::OnWritten(const asio::error_code& ec, size_t length) {
    {
        std::lock_guard<std::mutex> guard(lock);
        writePending = false;
        // CloseNow has emptied the queue by now, and pop_front on an empty deque is undefined.
        if (closed) return;
        if (!ec && length > 0) {
            // async_write reports success only when the whole buffer is written, so one completion
            // always stands for one complete frame.
            queue.pop_front();
            if (queue.empty()) drained.notify_all();
            StartWriteLocked();
            return;
        }
        // Never reset, so each later Flush returns false. The listener is told after the lock is
        // released, because it may call Send or Flush, which take the same mutex.
        writeFailed = true;
        drained.notify_all();
    }
    // The frame stays queued.
    Fail(ErrorCode(ec));
}

// Only reports: the channel stays open and keeps its pipe until its owner closes it.
void Channel::Core::Fail(int error) {
    if (closed) return;
    if (IListener* l = listener) l->OnChannelError(owner, error);
}

// The I/O thread, or any thread once the I/O thread has ended.
void Channel::Core::CloseNow() {
    // Set before the sockets are closed, so that the handlers this cancels return without
    // reporting an error.
    closed = true;
    listener = nullptr;
    asio::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    if (socket) socket->close(ignored);
    // The file is unlinked while the lock is still held, so it cannot be a successor's. The lock
    // file itself stays on disk; deleting it could let two servers each lock a different file of
    // the same name.
    if (lockFd >= 0) {
        ::unlink(path.c_str());
        ::close(lockFd);
        lockFd = -1;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // A write in flight was cancelled by the close above; nothing refers to its frame now.
        queue.clear();
        hasPipe = false;
        drained.notify_all();
    }
    connected = false;
}

Channel::Channel(std::shared_ptr<IoService> service, const std::string& name, IListener* listener,
                 int mode)
    : m_core(std::make_shared<Core>(std::move(service), this, listener, mode)) {
    m_core->Open(name);
    // Registered even if Open failed; Detach is the service's way to close the Core.
    if (m_core->service) m_core->service->Register(m_core);
}

Channel::~Channel() { Close(); }

// Returns 1 once the start is handed to the I/O thread, which says nothing about a peer;
// IsConnected tells that. A repeated call returns 1 without posting StartIo again.
int Channel::Connect() {
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        if (!m_core->hasPipe) return 0;
        if (m_core->started) return 1;
        m_core->started = true;
    }
    if (!m_core->service->Post([core = m_core] { core->StartIo(); })) return 0;
    return 1;
}

bool Channel::IsServer() const { return m_core->mode == 0; }

void Channel::Close() {
    if (m_core->closed) return;
    if (!m_core->service) {
        m_core->CloseNow();
        return;
    }
    // Runs on the I/O thread because the sockets belong to it and its handlers may be using them.
    m_core->service->RunSync([core = m_core.get()] { core->CloseNow(); });
}

void Channel::SetListener(IListener* listener) { m_core->listener = listener; }

int Channel::IsConnected() const { return m_core->connected ? 1 : 0; }

bool Channel::HasPipe() const {
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->hasPipe;
}

int Channel::PeerPid() const { return m_core->peerPid; }

int Channel::Send(const void* data, int length) {
    // An empty message is allowed, even with a null pointer: it travels as a frame with a header
    // and no payload.
    if (length < 0 || (length > 0 && !data)) return 0;
    if (static_cast<size_t>(length) > FrameCutter::kMaxFrameSize - Message::kHeaderSize) {
        LogFormat(LOG_ERROR, "IPC::Channel::Send %d bytes is more than a peer accepts", length);
        return 0;
    }
    auto frame =
        std::make_unique<Message>(Message::kRoutingId, Message::kTypeData, Message::kPriority);
    if (!frame->Append(data, static_cast<size_t>(length))) {
        LogFormat(LOG_ERROR, "IPC::Channel::Send no memory for %d bytes", length);
        return 0;
    }
    frame->SetSequence(NextSequence());
    return SendMessage(std::move(frame));
}

// Needs a channel made with new, as CreateChannel does; the pointer is dead afterwards.
void Channel::Release() { delete this; }

// Tells whether everything queued has been written, not whether the peer has read it. A server
// still without a client keeps its hello queued, so Flush(200) waits 200 ms and returns false. A
// negative timeout counts as 0, and on the I/O thread the state is reported without waiting.
bool Channel::Flush(int timeoutMs) {
    Core& core = *m_core;
    std::unique_lock<std::mutex> guard(core.lock);
    const auto done = [&core] {
        return core.closed || core.writeFailed || (core.queue.empty() && !core.writePending);
    };
    // The I/O thread writes the queue; it cannot wait for itself.
    if (core.service && !core.service->IsIoThread()) {
        core.drained.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)), done);
    }
    return !core.closed && !core.writeFailed && core.queue.empty() && !core.writePending;
}

int Channel::SendMessage(std::unique_ptr<Message> message) {
    // A view would be written from bytes the caller may free before the write ends.
    if (!message || !message->Data() || !message->OwnsBuffer()) return 0;
    std::lock_guard<std::mutex> guard(m_core->lock);
    if (m_core->closed || !m_core->hasPipe) return 0;
    m_core->queue.push_back(std::move(message));
    // No post is needed in these cases: StartIo, OnAccepted or OnWritten will look at the queue
    // when its turn comes. The result 1 means queued, not delivered.
    if (!m_core->started || m_core->waitingForClient || m_core->writePending) return 1;
    // Posted with the lock held, so Post must not run the function on the spot: it would lock a
    // mutex this thread already holds. Holding it also ensures that the frame popped on failure is
    // the one just pushed.
    const bool posted = m_core->service->Post([core = m_core] {
        std::lock_guard<std::mutex> inner(core->lock);
        core->StartWriteLocked();
    });
    if (posted) return 1;
    // The library is stopping: nothing will write the frame, and a refused frame is not kept.
    m_core->queue.pop_back();
    return 0;
}

// Counts the hello and a frame being written: a new channel with a pipe has 1, and 2 after one
// Send before Connect.
size_t Channel::QueuedFrames() const {
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->queue.size();
}

namespace {

std::mutex g_libraryMutex;
std::shared_ptr<IoService> g_library;

// A process that ends without Shutdown (the lobby never stops its proxy) must not leave the I/O
// thread running into the destruction of statics.
struct LibraryGuard {
    // Declared after the mutex and g_library, so it is destroyed before them and Shutdown can
    // still use both.
    ~LibraryGuard() { Shutdown(); }
} g_libraryGuard;

}  // namespace

int Initialize(const char* name) {
    std::lock_guard<std::mutex> guard(g_libraryMutex);
    // A second call returns 0 and leaves the running library as it is. The mutex is held through
    // Start, so two threads cannot both start one.
    if (g_library) return 0;
    auto service = std::make_shared<IoService>(name ? name : "");
    if (!service->Start()) return 0;
    g_library = std::move(service);
    return 1;
}

Channel* CreateChannel(const char* name, IListener* listener, int mode) {
    std::shared_ptr<IoService> service;
    {
        std::lock_guard<std::mutex> guard(g_libraryMutex);
        service = g_library;
    }
    // Without the library the service is null and the caller still gets a channel, one without a
    // pipe, which it has to release.
    return new Channel(std::move(service), name ? name : "", listener, mode);
}

void Shutdown() {
    std::shared_ptr<IoService> service;
    {
        std::lock_guard<std::mutex> guard(g_libraryMutex);
        // Taken out under the mutex but stopped outside it, so a callback that calls CreateChannel
        // meanwhile does not block on it. A second Shutdown finds null and does nothing.
        service.swap(g_library);
    }
    if (service) service->Stop();
}

}  // namespace IPC
