#include "base/Connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/Dispatcher.h"

namespace Base {

namespace {

CPacket* MakePacket(CConnect* connection, int type) {
    auto* packet = new CPacket;
    packet->connection = connection;
    packet->type = type;
    return packet;
}

void Append(CPacket*& head, CPacket*& tail, CPacket* packet) {
    packet->next = nullptr;
    if (tail != nullptr) {
        tail->next = packet;
    } else {
        head = packet;
    }
    tail = packet;
}

CPacket* PopFront(CPacket*& head, CPacket*& tail) {
    CPacket* packet = head;
    if (packet != nullptr) {
        head = packet->next;
        if (head == nullptr) tail = nullptr;
        packet->next = nullptr;
    }
    return packet;
}

// Socket options shared by every socket of a pool; a refused option is only reported.
template <class Socket>
void SetOptions(Socket& socket, const char* where, int bufferSize) {
    asio::error_code ec;
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    if (ec) std::fprintf(stderr, "Error: %s setnodelay failed\n", where);
    socket.set_option(asio::socket_base::receive_buffer_size(bufferSize), ec);
    if (ec) std::fprintf(stderr, "Error: %s setrecvbuffer failed\n", where);
    socket.set_option(asio::socket_base::send_buffer_size(bufferSize), ec);
    if (ec) std::fprintf(stderr, "Error: %s setsendbuffer failed\n", where);
}

// Connects a non-blocking socket within timeoutMs; 0 or the system error.
bool Set(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load(std::memory_order_acquire);
}

int ConnectWithin(int fd, const sockaddr_in& address, int timeoutMs, const std::atomic<bool>* abort,
                  const std::atomic<bool>* callerAbort) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return 0;
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return ETIMEDOUT;
        if (Set(abort) || Set(callerAbort)) return ECANCELED;
        pollfd item{fd, POLLOUT, 0};
        // In slices, so that a pool that stops does not wait for a connect that hangs.
        const int ready = ::poll(&item, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return errno;
        if (ready == 0) continue;
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
        return error;
    }
}

// The ring for sockets with bytes of buffer: a power of two, within bounds.
int32_t RingSizeFor(int socketBuffer) {
    constexpr int64_t kLargest = int64_t{1} << 22;
    const int64_t want = std::min<int64_t>(
        kLargest, std::max<int64_t>(CConnect::kBufferSize,
                                    int64_t{CConnect::kRingSocketBuffers} * socketBuffer));
    int64_t size = 1;
    while (size < want) size <<= 1;
    return static_cast<int32_t>(size);
}

// One write of the ring's front (at most two pieces) that never waits nor raises SIGPIPE; what
// sendmsg returns.
ssize_t SendPieces(int fd, const asio::const_buffer* pieces, int count) {
    iovec vectors[2];
    for (int i = 0; i < count; ++i) {
        vectors[i].iov_base = const_cast<void*>(pieces[i].data());
        vectors[i].iov_len = pieces[i].size();
    }
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = static_cast<std::size_t>(count);
    return ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The bytes of the first count pieces.
std::size_t Total(const asio::const_buffer* pieces, int count) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += pieces[i].size();
    return total;
}

}  // namespace

// The bytes of one Send: up to two pieces, taken from the front.
struct CConnect::Source {
    const char* data[2];
    int left[2];
    int part = 0;

    int Left() const { return left[0] + left[1]; }
    void Take(char* out, int n) {
        while (n > 0) {
            if (left[part] == 0) {
                ++part;
                continue;
            }
            const int take = std::min(n, left[part]);
            std::memcpy(out, data[part], static_cast<std::size_t>(take));
            data[part] += take;
            left[part] -= take;
            out += take;
            n -= take;
        }
    }
};

CConnect::CConnect() : m_ringBase(RingSizeFor(kSocketBufferSize)) {}

void CConnect::SetSocketBuffer(int bytes) {
    m_socketBuffer = bytes > 0 ? bytes : kSocketBufferSize;
    m_ringBase = RingSizeFor(m_socketBuffer);
}

CConnect::~CConnect() {
    CloseAndReset();
    delete m_sendRing.exchange(nullptr);
}

// ---------------------------------------------------------------- opening

bool CConnect::Connect(const char* ip, CDispatcher* dispatcher, asio::io_context& io, int port,
                       const std::atomic<bool>* abort, const std::atomic<bool>* callerAbort) {
    {
        CAutoLock guard(m_lock);
        m_dispatcher = dispatcher;
        m_io = &io;
        m_kind = KIND_OUTGOING;
        if (m_socket.has_value()) return false;
    }
    asio::error_code ec;
    asio::ip::tcp::socket socket(io);
    socket.open(asio::ip::tcp::v4(), ec);
    if (ec) {
        std::fprintf(stderr, "Error: CConnect::Connect socket创建失败 err=%d\n", ec.value());
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Dotted IPv4 only: host names are not resolved.
    if (ip == nullptr || ::inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        std::fprintf(stderr, "Error: CConnect::Connect socket连接失败 err=%d\n", EINVAL);
        return false;
    }
    SetOptions(socket, "CConnect::Connect", m_socketBuffer);
    socket.non_blocking(true, ec);
    const int error =
        ec ? ec.value()
           : ConnectWithin(socket.native_handle(), address, kConnectTimeoutMs, abort, callerAbort);
    if (error != 0) {
        std::fprintf(stderr, "Error: CConnect::Connect socket连接失败 err=%d\n", error);
        socket.close(ec);
        return false;
    }
    socket.non_blocking(false, ec);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    CAutoLock guard(m_lock);
    m_socket.emplace(std::move(socket));
    m_peerText = text;
    m_peerNumber = address.sin_addr.s_addr;
    return true;
}

void CConnect::Open() {
    bool receive;
    {
        CAutoLock guard(m_lock);
        m_status = STATUS_AWAITING;
        m_outstanding = 0;
        m_sending = m_receiving = m_full = false;
        if (!ModifyRecv(receive)) CloseHandling(true);
    }
    if (receive) LaunchRecv();
}

bool CConnect::Listen(CDispatcher* dispatcher, asio::io_context& io, const char* address,
                      int port) {
    CAutoLock guard(m_lock);
    m_dispatcher = dispatcher;
    m_io = &io;
    m_kind = KIND_LISTEN;
    asio::error_code ec;
    asio::ip::tcp::acceptor acceptor(io);
    acceptor.open(asio::ip::tcp::v4(), ec);
    if (ec) {
        std::fprintf(stderr, "Error: CConnect::Listen socket创建失败 err=%d\n", ec.value());
        return false;
    }
    SetOptions(acceptor, "CConnect::Listen", m_socketBuffer);
    // Set before binding, where it takes effect: a restarted pool may bind its port again.
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (ec) std::fputs("Error: CConnect::Listen setreuseport failed\n", stderr);
    asio::ip::address_v4 bindAddress = asio::ip::make_address_v4(address, ec);
    if (!ec) acceptor.bind(asio::ip::tcp::endpoint(bindAddress, static_cast<uint16_t>(port)), ec);
    if (ec) {
        std::fprintf(stderr, "Error: CConnect::Listen socket绑定失败 err=%d\n", ec.value());
        acceptor.close(ec);
        return false;
    }
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "Error: CConnect::Listen socket监听失败 err=%d\n", ec.value());
        acceptor.close(ec);
        return false;
    }
    m_acceptor.emplace(std::move(acceptor));
    m_status = STATUS_LISTENING;
    return true;
}

bool CConnect::WaitForAccepted(CDispatcher* dispatcher, CConnect* listener) {
    if (listener == nullptr || listener->GetStatus() != STATUS_LISTENING) {
        std::fprintf(stderr, "Error: CConnect::WaitForAccepted 出现异常，错误代码 err = %d\n",
                     EBADF);
        return false;
    }
    CAutoLock guard(m_lock);
    m_dispatcher = dispatcher;
    m_io = listener->m_io;
    SetSocketBuffer(listener->m_socketBuffer);  // an accepted socket has the listener's buffers
    m_kind = KIND_ACCEPTED;
    m_outstanding = 0;
    m_sending = m_receiving = m_full = false;
    m_detached.store(false);
    m_closePosted = m_closePushed = false;
    UpdateControl();
    if (m_socket.has_value() && m_socket->is_open()) return false;
    ++m_outstanding;
    asio::post(*m_io, [this, listener] { StartAccept(listener); });
    return true;
}

void CConnect::StartAccept(CConnect* listener) {
    CAutoLock guard(m_lock);
    if (m_detached) {
        --m_outstanding;
        return;
    }
    m_socket.emplace(*m_io);
    listener->m_acceptor->async_accept(*m_socket, m_acceptPeer,
                                       [this](const asio::error_code& ec) { OnAcceptDone(ec); });
}

void CConnect::OnAcceptDone(const asio::error_code& error) {
    bool receive = false;
    {
        CAutoLock guard(m_lock);
        --m_outstanding;
        if (m_detached) return;
        if (error) {
            CloseHandling(true);
            return;
        }
        asio::error_code ec;
        m_socket->set_option(asio::ip::tcp::no_delay(true), ec);
        if (ec) std::fputs("Error: CConnect::WaitForAccepted setnodelay failed\n", stderr);
        m_status = STATUS_AWAITING;
        const asio::ip::address address = m_acceptPeer.address();
        if (address.is_v4()) {
            m_peerText = address.to_v4().to_string();
            m_peerNumber = htonl(address.to_v4().to_uint());
        } else {
            m_peerText = "0.0.0.0";
            m_peerNumber = 0;
        }
        if (m_dispatcher->IsBanned(m_peerText)) {
            CloseSocket();
            CloseHandling(true);
            return;
        }
        if (!ModifyRecv(receive)) {
            CloseHandling(true);
            return;
        }
        // Before the first receive can complete, so that the accept comes first.
        PushToDispatcher(MakePacket(this, CPacket::PT_ACCEPT));
    }
    if (receive) StartRecv();
}

// ---------------------------------------------------------------- closing

void CConnect::CloseSocket() {
    // A write of Send's own thread may still use the descriptor: its number must not be reused
    // under it. The write never blocks, so this wait is short.
    while (m_directWrite.load(std::memory_order_acquire)) std::this_thread::yield();
    asio::error_code ec;
    if (m_socket.has_value() && m_socket->is_open()) m_socket->close(ec);
    if (m_acceptor.has_value() && m_acceptor->is_open()) m_acceptor->close(ec);
}

void CConnect::PostSocketClose() {
    if (m_closePosted || m_io == nullptr) return;
    m_closePosted = true;
    ++m_outstanding;
    asio::post(*m_io, [this] {
        CAutoLock guard(m_lock);
        CloseSocket();
        --m_outstanding;
        if (!m_detached) CloseHandling(false);
    });
}

void CConnect::CloseHandling(bool cancel) {
    m_status = STATUS_CLOSED;
    m_control.store(true, std::memory_order_release);
    if (m_outstanding > 0) {
        // Cancel what is still outstanding unless a close after the queued bytes is under way.
        if (cancel || m_closeNotice == nullptr) PostSocketClose();
        return;
    }
    if (m_detached || m_closePushed) return;
    m_closePushed = true;
    CPacket* notice = m_closeNotice;
    m_closeNotice = nullptr;
    if (notice == nullptr) notice = MakePacket(this, CPacket::PT_CLOSE_PASSIVE);
    PushToDispatcher(notice);
}

void CConnect::Close() {
    int next = SEND_NONE;
    {
        CAutoLock guard(m_lock);
        if (m_status == STATUS_CLOSED || m_detached || m_closeNotice != nullptr) return;
        m_closeNotice = MakePacket(this, CPacket::PT_CLOSE_ACTIVE);
        m_control.store(true, std::memory_order_release);
        if (ModifySend(next)) {
            m_status = STATUS_CLOSED;
        } else {
            CloseHandling(true);
        }
    }
    if (next != SEND_NONE) LaunchSend(next);
}

void CConnect::Detach() {
    CAutoLock guard(m_lock);
    m_detached.store(true);
    m_status = STATUS_CLOSED;
    m_control.store(true, std::memory_order_release);
    if (m_drainTimer.has_value()) m_drainTimer->cancel();
    CloseSocket();
}

void CConnect::FinishClose() {
    if (Unsent() > 0) {
        // The end of the stream goes out behind the bytes; the socket is closed once they are
        // all through, or when the peer takes too long.
        asio::error_code ec;
        m_socket->shutdown(asio::socket_base::shutdown_send, ec);
        m_drainUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseDrainMs);
        if (!m_drainTimer.has_value()) m_drainTimer.emplace(*m_io);
        WaitDrain();
        return;
    }
    CloseSocket();
    CloseHandling(false);
}

void CConnect::WaitDrain() {
    ++m_outstanding;
    m_drainTimer->expires_after(std::chrono::milliseconds(2));
    m_drainTimer->async_wait([this](const asio::error_code& error) { OnDrainTick(error); });
}

void CConnect::OnDrainTick(const asio::error_code& error) {
    CAutoLock guard(m_lock);
    --m_outstanding;
    if (m_detached) return;
    if (!error && Unsent() > 0 && std::chrono::steady_clock::now() < m_drainUntil) {
        WaitDrain();
        return;
    }
    CloseSocket();
    CloseHandling(false);
}

int CConnect::Unsent() {
#if defined(__linux__)
    if (!m_socket.has_value() || !m_socket->is_open()) return 0;
    const int fd = m_socket->native_handle();
    tcp_info info{};
    socklen_t size = sizeof(info);
    // A connection the peer has reset keeps its count, but nothing of it will be sent.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state == TCP_CLOSE)
        return 0;
    int pending = 0;
    if (::ioctl(fd, SIOCOUTQ, &pending) != 0) return 0;
    return pending;
#else
    return 0;
#endif
}

void CConnect::CloseAndReset() {
    CPacket* release = nullptr;
    CPacket* releaseTail = nullptr;
    {
        CAutoLock guard(m_lock);
        CloseSocket();
        m_socket.reset();
        m_acceptor.reset();
        m_drainTimer.reset();
        m_callback = nullptr;
        m_tag.store(0);
        m_recvLength = 0;
        m_aborted = false;
        m_recvBlock.reset();
        m_queued.store(0, std::memory_order_relaxed);
        m_status = STATUS_CLOSED;
        m_detached.store(false);
        m_closePosted = m_closePushed = false;
        // A ring that a burst made larger goes; the next connection starts small again.
        SendRing* ring = m_sendRing.load(std::memory_order_relaxed);
        if (ring != nullptr && ring->size > m_ringBase) {
            m_sendRing.store(nullptr, std::memory_order_relaxed);
            delete ring;
        }
        m_retired.clear();
        m_sendHead.store(0, std::memory_order_relaxed);
        m_sendTail.store(0, std::memory_order_relaxed);
        m_outstanding = 0;
        m_sending = m_receiving = m_full = false;
        m_peerText.clear();
        m_peerNumber = 0;
        for (CPacket** list : {&m_attachHead, &m_closeNotice, &m_earlyHead}) {
            while (CPacket* packet = *list) {
                *list = packet->next;
                Append(release, releaseTail, packet);
            }
        }
        m_attachTail = m_earlyTail = nullptr;
        UpdateControl();
    }
    ReleaseChain(release);
}

int CConnect::Outstanding() {
    CAutoLock guard(m_lock);
    return m_outstanding;
}

int32_t CConnect::GetStatus() {
    CAutoLock guard(m_lock);
    return m_status;
}

// ---------------------------------------------------------------- receiving

bool CConnect::OnIoThread() const {
    if (m_dispatcher != nullptr && CDispatcher::Current() == m_dispatcher) return true;
    return m_io != nullptr && m_io->get_executor().running_in_this_thread();
}

bool CConnect::ModifyRecv(bool& start) {
    start = false;
    if (m_status == STATUS_CLOSED || m_detached) return false;
    if (m_receiving) return true;
    ++m_outstanding;
    m_receiving = true;
    start = true;
    return true;
}

void CConnect::LaunchRecv() {
    if (OnIoThread()) {
        StartRecv();
    } else {
        asio::post(*m_io, [this] { StartRecv(); });
    }
}

void CConnect::StartRecv() {
    // The socket and the receive buffer belong to the dispatcher thread: no lock is needed to
    // start an operation on them.
    if (m_recvBlock == nullptr) m_recvBlock.reset(new CRecvBlock);
    m_socket->async_read_some(
        asio::buffer(m_recvBlock->data, sizeof(m_recvBlock->data)),
        [this](const asio::error_code& ec, std::size_t bytes) { OnRecvDone(ec, bytes); });
}

bool CConnect::MayDeliverNow() const {
    // Only with nothing of this connection queued ahead of the bytes, a callback attached (until
    // then they wait on the early-data list), and a dispatcher that runs the loop for its own
    // pass (not after an OnIdle that asked for no packet).
    return m_callback != nullptr && !m_aborted && m_queued.load(std::memory_order_relaxed) == 0 &&
           CDispatcher::Current() == m_dispatcher && m_dispatcher->Delivering();
}

void CConnect::OnRecvDone(const asio::error_code& error, std::size_t bytes) {
    const bool data = !error && bytes > 0;
    {
        CAutoLock guard(m_lock);
        if (m_detached || !data) {
            --m_outstanding;
            if (!m_detached) {
                // A peer close is not an error: the receive is over and the connection ends.
                if (error == asio::error::eof || !error) m_receiving = false;
                CloseHandling(true);
            }
            return;
        }
    }
    CPacket* packet = nullptr;
    if (MayDeliverNow()) {
        // The receive stays outstanding meanwhile, so no close notice can be handed on before
        // the callback has seen these bytes, whatever it does with the connection.
        m_dispatcher->Deliver([&] { Reassemble(m_recvBlock->data, static_cast<int>(bytes)); });
    } else {
        packet = MakePacket(this, CPacket::PT_DATA);
        packet->block = m_recvBlock.release();
        packet->length = static_cast<int32_t>(bytes);
    }
    bool next;
    {
        CAutoLock guard(m_lock);
        --m_outstanding;
        m_receiving = false;
        if (m_detached) {
            next = false;
        } else if (!ModifyRecv(next)) {
            // The data goes before the close notice.
            PushToDispatcher(packet);
            packet = nullptr;
            CloseHandling(m_closeNotice == nullptr);
        }
    }
    if (packet != nullptr) {
        if (next) {
            // The next receive keeps an operation outstanding, so no close notice can overtake
            // this packet; the dispatcher is woken with no lock of the connection held.
            PushToDispatcher(packet);
        } else {
            delete packet;
        }
    }
    if (next) StartRecv();
}

bool CConnect::ModifySend(int& start) {
    start = SEND_NONE;
    if (m_detached) return false;
    // After Close the bytes queued before it still go out, then the socket is closed.
    if (m_status == STATUS_CLOSED && m_closeNotice == nullptr) return false;
    if (m_sending) return true;
    int kind;
    if (m_attachHead != nullptr) {
        kind = SEND_ATTACH;
    } else if (Queued() > 0) {
        kind = SEND_DATA;
    } else if (m_closeNotice != nullptr) {
        kind = SEND_CLOSE;
    } else {
        return true;  // nothing to do
    }
    ++m_outstanding;
    m_sending = true;
    start = kind;
    return true;
}

void CConnect::LaunchSend(int kind, bool mayWriteHere) {
    if (auto pause = s_launchPause.load(std::memory_order_relaxed)) pause(this);
    // The thread that owns the socket starts the step in place, with the lock left; any other
    // hands it over, so that what it sends meanwhile goes out behind it in one write.
    if (OnIoThread()) {
        StartSend(kind);
        return;
    }
    m_handedKind = kind;
    if (!m_dispatcher->HandSend(this, mayWriteHere && kind == SEND_DATA)) WriteHere();
}

void CConnect::StartHanded(bool drain) { StartSend(m_handedKind, drain); }

int32_t CConnect::Queued() const {
    return static_cast<int32_t>(m_sendTail.load(std::memory_order_acquire) -
                                m_sendHead.load(std::memory_order_acquire));
}

void CConnect::UpdateControl() {
    m_control.store(m_attachHead != nullptr || m_closeNotice != nullptr || m_detached.load() ||
                        m_status == STATUS_CLOSED || !m_retired.empty(),
                    std::memory_order_release);
}

void CConnect::FreeRetired() {
    if (m_retired.empty()) return;
    m_retired.clear();
    UpdateControl();
}

bool CConnect::Reserve(int need) {
    const int32_t base = m_ringBase;
    SendRing* ring = m_sendRing.load(std::memory_order_relaxed);
    const int64_t head = m_sendHead.load(std::memory_order_acquire);
    const int64_t tail = m_sendTail.load(std::memory_order_relaxed);
    const int64_t queued = tail - head;
    if (queued == 0 && !m_sending && tail != 0) {
        // Nothing queued and no step out: the ring starts at its beginning again, so that the
        // next write is one piece.
        m_sendHead.store(0, std::memory_order_relaxed);
        m_sendTail.store(0, std::memory_order_relaxed);
        return Reserve(need);
    }
    if (ring != nullptr && ring->size - queued >= need && (ring->size >= base || queued > 0))
        return true;
    int64_t size = base;
    while (size - queued < need) size <<= 1;
    if (size > kLargestRing) return false;
    auto larger = std::make_unique<SendRing>(static_cast<int32_t>(size));
    // The queued bytes keep their stream positions in the larger ring. A step that is out reads
    // from the ring it took, whose bytes up to the tail it saw stay as they are.
    for (int64_t at = head; at < tail;) {
        const int64_t from = at & (ring->size - 1);
        const int64_t to = at & (size - 1);
        const int64_t n = std::min({tail - at, ring->size - from, size - to});
        std::memcpy(larger->bytes.get() + to, ring->bytes.get() + from,
                    static_cast<std::size_t>(n));
        at += n;
    }
    // Published before the tail that covers bytes in it (RingAppend), so that a step that sees
    // that tail also sees this ring.
    m_sendRing.store(larger.release(), std::memory_order_release);
    if (ring != nullptr) {
        if (m_sending) {
            m_retired.emplace_back(ring);
            m_control.store(true, std::memory_order_release);
        } else {
            delete ring;
        }
    }
    return true;
}

void CConnect::RingAppend(Source& source, int len) {
    SendRing* ring = m_sendRing.load(std::memory_order_relaxed);
    const int64_t tail = m_sendTail.load(std::memory_order_relaxed);
    const int32_t at = static_cast<int32_t>(tail & (ring->size - 1));
    const int first = std::min(len, ring->size - at);
    source.Take(ring->bytes.get() + at, first);
    source.Take(ring->bytes.get(), len - first);
    m_sendTail.store(tail + len, std::memory_order_release);
}

int CConnect::RingFront(int limit, asio::const_buffer pieces[2]) const {
    // The tail first: a ring that replaced the one before it is published ahead of any tail
    // that covers bytes in it.
    const int64_t tail = m_sendTail.load(std::memory_order_acquire);
    const SendRing* ring = m_sendRing.load(std::memory_order_acquire);
    const int64_t head = m_sendHead.load(std::memory_order_relaxed);
    const int n = static_cast<int>(std::min<int64_t>(tail - head, limit));
    if (n <= 0 || ring == nullptr) return 0;
    const int32_t at = static_cast<int32_t>(head & (ring->size - 1));
    const int first = std::min(n, ring->size - at);
    pieces[0] = asio::const_buffer(ring->bytes.get() + at, static_cast<std::size_t>(first));
    if (first == n) return 1;
    pieces[1] = asio::const_buffer(ring->bytes.get(), static_cast<std::size_t>(n - first));
    return 2;
}

void CConnect::StartSend(int kind, bool drain) {
    if (kind != SEND_DATA) {
        OnSendDone(kind, asio::error_code(), 0);
        return;
    }
    while (WriteStep()) {
        if (!drain) {
            // One write per pass of the loop: the step waits behind what else is ready.
            m_handedKind = SEND_DATA;
            m_dispatcher->HandSend(this, false);
            return;
        }
    }
}

bool CConnect::WriteStep() {
    if (m_detached.load(std::memory_order_acquire)) {
        CAutoLock guard(m_lock);
        --m_outstanding;
        m_sending = false;
        FreeRetired();
        return false;
    }
    if (m_full) {
        WaitForRoom();
        return false;
    }
    // Without the lock: the socket belongs to this thread, and the front of the ring stays put
    // until the write is over; other threads only append behind the tail. At most one socket
    // buffer per write: a larger write only goes out in part, and the burst of segments it
    // makes is held back by the kernel's pacing.
    asio::const_buffer pieces[2];
    const int count = RingFront(m_socketBuffer, pieces);
    const ssize_t n = SendPieces(m_socket->native_handle(), pieces, count);
    if (n >= 0) {
        // A socket that took the write only in part is full: from here on the writes go through
        // Asio, which keeps track of when the socket has room again, instead of writes of the
        // loop that only fail or make segments of a few bytes.
        m_full = static_cast<std::size_t>(n) < Total(pieces, count);
        if (!OnSendDone(SEND_DATA, asio::error_code(), static_cast<std::size_t>(n))) return false;
        if (!m_full) return true;
        WaitForRoom();
        return false;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        m_full = true;
        WaitForRoom();
        return false;
    }
    const asio::error_code ec =
        error == EINTR ? asio::error_code() : asio::error_code(error, asio::system_category());
    return OnSendDone(SEND_DATA, ec, 0);
}

void CConnect::WaitForRoom() {
    // Asio's own write, of up to one socket buffer from the front of the ring: it writes at once
    // when the socket has room, else waits for room without changing the socket's events.
    asio::const_buffer pieces[2];
    const int count = RingFront(m_socketBuffer, pieces);
    auto done = [this](const asio::error_code& ec, std::size_t bytes) {
        if (OnSendDone(SEND_DATA, ec, bytes)) {
            StartSend(SEND_DATA);
        } else {
            m_full = false;
        }
    };
    if (count == 2) {
        m_socket->async_write_some(std::array<asio::const_buffer, 2>{pieces[0], pieces[1]},
                                   std::move(done));
    } else {
        m_socket->async_write_some(pieces[0], std::move(done));
    }
}

bool CConnect::OnSendDone(int kind, const asio::error_code& error, std::size_t bytes) {
    if (kind == SEND_DATA) {
        // The bytes the socket took leave the ring; only this step's holder moves the head.
        m_sendHead.store(m_sendHead.load(std::memory_order_relaxed) + static_cast<int64_t>(bytes),
                         std::memory_order_release);
        // On the I/O loop, with nothing else waiting, the next write goes out without the lock
        // while bytes are queued. The tail is read after the flag: a sender that sets the flag
        // under the lock has appended nothing since that this step would have to look at.
        if (!error && !m_control.load(std::memory_order_acquire) && OnIoThread() && Queued() > 0)
            return true;
    }
    int next = SEND_NONE;
    CPacket* attach = nullptr;
    {
        CAutoLock guard(m_lock);
        --m_outstanding;
        m_sending = false;
        // The step is over: a ring it may still have read while a larger one took its place goes.
        FreeRetired();
        if (m_detached) return false;
        if (error) {
            CloseHandling(true);
            return false;
        }
        switch (kind) {
            case SEND_DATA:
                if (!ModifySend(next)) CloseHandling(true);
                break;
            case SEND_ATTACH:
                // Handed on inside the lock and before the next step is decided: a close
                // notice, also the one that step may hand on at once, must come after it, or
                // the attach would reach a connection the pool has already released.
                attach = PopFront(m_attachHead, m_attachTail);
                if (attach != nullptr) PushToDispatcher(attach);
                UpdateControl();
                if (!ModifySend(next)) CloseHandling(true);
                break;
            case SEND_CLOSE:
                FinishClose();
                break;
            default:
                break;
        }
    }
    if (next != SEND_NONE) LaunchSend(next);
    return false;
}

bool CConnect::Send(const char* data, int len) { return SendParts(data, len, nullptr, 0); }

bool CConnect::SendParts(const char* head, int headLen, const char* body, int bodyLen) {
    if (headLen < 0 || bodyLen < 0 || (headLen > 0 && head == nullptr) ||
        (bodyLen > 0 && body == nullptr) || headLen + bodyLen < 1) {
        return false;
    }
    const int len = headLen + bodyLen;
    Source source{{head, body}, {headLen, bodyLen}};
    int next = SEND_NONE;
    {
        CAutoLock guard(m_lock);
        if (m_status == STATUS_CLOSED || m_detached) {
            std::fputs("Warning: CConnect::Send send message at invalid m_status\n", stderr);
            return false;
        }
        if (m_status == STATUS_LISTENING) {
            std::fprintf(stderr, "Warning: CConnect::Send send message at unknow m_status=%d\n",
                         m_status);
            return false;
        }
        // Behind what is queued; a send in progress only reads the front of the ring, below
        // the tail, so appending is safe, and a ring that must grow keeps the old one for it.
        if (!Reserve(len)) {
            std::fputs("Warning: CConnect::Send send buffer full\n", stderr);
            return false;
        }
        RingAppend(source, len);
        if (!ModifySend(next)) CloseHandling(true);
    }
    if (next != SEND_NONE) LaunchSend(next, true);
    return true;
}

void CConnect::WriteHere() {
    int fd = -1;
    asio::const_buffer pieces[2];
    int count = 0;
    {
        CAutoLock guard(m_lock);
        if (m_status == STATUS_OPEN && !m_detached && !m_closePosted && m_socket.has_value() &&
            m_socket->is_open()) {
            fd = m_socket->native_handle();
            count = RingFront(m_socketBuffer, pieces);
            m_directWrite.store(true, std::memory_order_release);
        }
    }
    if (fd < 0) {
        m_handedKind = SEND_DATA;
        m_dispatcher->HandSend(this, false);
        return;
    }
    WriteNow(fd, pieces, count);
}

void CConnect::WriteNow(int fd, const asio::const_buffer* pieces, int count) {
    // As StartSend: the front of the ring stays put until this write is done; other threads
    // only append behind the tail. The descriptor stays open meanwhile (CloseSocket waits).
    const ssize_t n = SendPieces(fd, pieces, count);
    const int error = n < 0 ? errno : 0;
    m_directWrite.store(false, std::memory_order_release);
    asio::error_code ec;
    // A full socket buffer is no error: the rest goes through the I/O loop.
    if (n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
        ec = asio::error_code(error, asio::system_category());
    }
    OnSendDone(SEND_DATA, ec, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void CConnect::SetCallback(IConnectCallback* callback) {
    int next = SEND_NONE;
    {
        CAutoLock guard(m_lock);
        if (m_status == STATUS_CLOSED || m_detached) {
            std::fputs("Warning: CConnect::SetCallback at socket invalid time\n", stderr);
            return;
        }
        CPacket* packet = MakePacket(this, CPacket::PT_ATTACH);
        packet->parameter = callback;
        Append(m_attachHead, m_attachTail, packet);
        if (!ModifySend(next)) CloseHandling(true);
    }
    if (next != SEND_NONE) LaunchSend(next);
}

std::string CConnect::GetIP() {
    CAutoLock guard(m_lock);
    return m_peerText.empty() ? std::string("0.0.0.0") : m_peerText;
}

uint32_t CConnect::GetIPNumber() {
    CAutoLock guard(m_lock);
    return m_peerNumber;
}

void CConnect::PushToDispatcher(CPacket* head) {
    if (head != nullptr && m_dispatcher != nullptr) {
        int count = 0;
        for (CPacket* packet = head; packet != nullptr; packet = packet->next) ++count;
        m_queued.fetch_add(count, std::memory_order_relaxed);
        m_dispatcher->Push(head);
    } else {
        ReleaseChain(head);
    }
}

// ---------------------------------------------------------------- dispatcher thread

bool CConnect::OnData(CPacket* packet) {
    if (m_aborted) return false;
    if (m_callback == nullptr) {
        // Until the dispatcher has attached a callback the status may still be awaiting one;
        // afterwards it never is again, so the common case takes no lock.
        CAutoLock guard(m_lock);
        if (m_status == STATUS_AWAITING) {
            Append(m_earlyHead, m_earlyTail, packet);
            return true;
        }
        return false;
    }
    Reassemble(packet->Bytes(), packet->length);
    return false;
}

int CConnect::EarlyBytesForTest() {
    CAutoLock guard(m_lock);
    int bytes = 0;
    for (const CPacket* packet = m_earlyHead; packet != nullptr; packet = packet->next)
        bytes += packet->length;
    return bytes;
}

void CConnect::OnAttach(IConnectCallback* callback) {
    CPacket* early;
    {
        CAutoLock guard(m_lock);
        if (m_status == STATUS_AWAITING) m_status = STATUS_OPEN;
        early = m_earlyHead;
        m_earlyHead = m_earlyTail = nullptr;
    }
    m_callback = callback;
    if (m_callback != nullptr) m_callback->OnConnect();
    while (early != nullptr) {
        CPacket* next = early->next;
        if (!m_aborted) Reassemble(early->Bytes(), early->length);
        delete early;
        early = next;
    }
}

int CConnect::Feed(const char* data, int len) {
    int offset = 0;
    while (offset < len && !m_aborted && m_callback != nullptr) {
        const int n = m_callback->OnRecv(data + offset, len - offset);
        if (n <= 0) break;
        offset += std::min(n, len - offset);
    }
    return offset;
}

void CConnect::Reassemble(const char* data, int len) {
    if (m_callback == nullptr) return;
    if (m_recvLength == 0) {
        // Nothing kept from before: the callback reads the received bytes where they are, and
        // only what it leaves is kept (a read is never larger than the buffer).
        const int offset = Feed(data, len);
        if (m_aborted || m_callback == nullptr) return;
        const int rest = len - offset;
        if (rest > kBufferSize) {
            std::fprintf(stderr, "Error: CConnect::OnMsg recv client errmsg, deal errmsglen=%d\n",
                         rest);
            Abort();
            return;
        }
        std::memcpy(m_recvData, data + offset, static_cast<std::size_t>(rest));
        m_recvLength = static_cast<uint16_t>(rest);
        return;
    }
    while (len > 0) {
        const int room = kBufferSize - m_recvLength;
        if (room == 0) {
            // A frame that never fits: resuming in its middle would misread the rest of the
            // stream, so the connection is cut.
            std::fprintf(stderr, "Error: CConnect::OnMsg recv client errmsg, deal errmsglen=%d\n",
                         m_recvLength);
            m_recvLength = 0;
            Abort();
            return;
        }
        const int take = std::min(room, len);
        std::memcpy(m_recvData + m_recvLength, data, static_cast<std::size_t>(take));
        m_recvLength = static_cast<uint16_t>(m_recvLength + take);
        data += take;
        len -= take;
        const int offset = Feed(m_recvData, m_recvLength);
        if (m_aborted || m_callback == nullptr) {
            m_recvLength = 0;
            return;
        }
        if (offset > 0) {
            std::memmove(m_recvData, m_recvData + offset,
                         static_cast<std::size_t>(m_recvLength - offset));
            m_recvLength = static_cast<uint16_t>(m_recvLength - offset);
        }
    }
}

void CConnect::Abort() {
    m_aborted = true;
    CAutoLock guard(m_lock);
    if (m_status == STATUS_CLOSED && m_closeNotice != nullptr) {
        // A close after the queued bytes was waiting: cut it short.
        PostSocketClose();
        return;
    }
    if (m_status != STATUS_CLOSED) CloseHandling(true);
}

}  // namespace Base
