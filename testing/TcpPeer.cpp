/*
 * A TCP endpoint on loopback whose sockets are worked by one asio thread. Public calls reach the
 * sockets by running or posting work there, while results and settings are shared under a mutex.
 * Accepted and opened connections go into one vector, whose positions are the indexes callers use;
 * entries are not removed, so an index stays valid after a close. Data flows from Read into
 * received and, through the reply callback, to Write and its outbox. A condition variable wakes
 * waiting callers when a connection is added, bytes arrive or a read fails.
 */
#include "testing/TcpPeer.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Testing {

using asio::ip::tcp;

// Handlers capture a plain this, so the object must outlive the I/O thread; the destructor joins
// that thread before the members go.
struct CTcpPeer::Impl {
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        std::string received;            // guarded by Impl::mutex
        bool peerClosed = false;         // guarded by Impl::mutex
        std::deque<std::string> outbox;  // I/O thread only
        char buffer[16384];
    };

    // Declared before the members built on it, so that it is destroyed after them.
    asio::io_context io;
    // Keeps io.run() from returning while no socket operation is pending, as before the first
    // Listen.
    asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
    tcp::acceptor acceptor{io};
    std::thread thread;
    uint16_t port = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Connection>> connections;
    std::string greeting;
    Reply reply;
    bool closeOnAccept = false;

    Impl() {
        thread = std::thread([this] { io.run(); });
    }

    ~Impl() {
        // Sockets are closed on their own thread while it still runs; after stop() the posted step
        // would not run and the wait would not end. The vector needs no lock here because it only
        // changes on this thread.
        RunOnIo([this] {
            asio::error_code ec;
            acceptor.close(ec);
            for (auto& connection : connections) connection->socket.close(ec);
        });
        work.reset();
        io.stop();
        thread.join();
    }

    // Runs f on the I/O thread and waits for it, so f may refer to the caller's locals. It must
    // not be called from a handler or a reply callback: the I/O thread would wait for work that
    // only it can run.
    template <class F>
    void RunOnIo(F f) {
        std::promise<void> done;
        asio::post(io, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

    int Add(const std::shared_ptr<Connection>& connection) {
        std::lock_guard<std::mutex> lock(mutex);
        connections.push_back(connection);
        changed.notify_all();
        return static_cast<int>(connections.size()) - 1;
    }

    std::shared_ptr<Connection> Get(int index) const {
        std::lock_guard<std::mutex> lock(mutex);
        if (index < 0 || index >= static_cast<int>(connections.size())) return nullptr;
        return connections[static_cast<std::size_t>(index)];
    }

    // Takes one connection, then calls itself for the next. An error, such as the one from closing
    // the acceptor, ends the chain, and Listen starts a new one.
    void Accept() {
        auto connection = std::make_shared<Connection>(io);
        acceptor.async_accept(connection->socket, [this, connection](const asio::error_code& ec) {
            if (ec) return;  // closed
            const int index = Add(connection);
            std::string hello;
            bool close;
            {
                std::lock_guard<std::mutex> lock(mutex);
                hello = greeting;
                close = closeOnAccept;
            }
            if (!hello.empty()) Write(connection, std::move(hello));
            // A connection closed here gets no Read, so its received stays empty and its
            // peerClosed stays false.
            if (close) {
                asio::post(io, [connection] {
                    asio::error_code ignored;
                    connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                    connection->socket.close(ignored);
                });
            } else {
                Read(connection, index);
            }
            Accept();
        });
    }

    // Each completed read starts the next, so the buffer serves one read at a time. The captured
    // shared_ptr keeps socket and buffer alive until the handler has run.
    void Read(const std::shared_ptr<Connection>& connection, int index) {
        connection->socket.async_read_some(
            asio::buffer(connection->buffer),
            [this, connection, index](const asio::error_code& ec, std::size_t bytes) {
                if (ec) {
                    std::lock_guard<std::mutex> lock(mutex);
                    connection->peerClosed = true;
                    changed.notify_all();
                    return;
                }
                const std::string_view chunk(connection->buffer, bytes);
                Reply answer;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    connection->received.append(chunk);
                    // Copied so that the callback runs with the mutex released and may itself call
                    // Received or Send, which lock it.
                    answer = reply;
                    changed.notify_all();
                }
                if (answer) {
                    std::string out = answer(index, chunk);
                    if (!out.empty()) Write(connection, std::move(out));
                }
                Read(connection, index);
            });
    }

    // I/O thread.
    void Write(const std::shared_ptr<Connection>& connection, std::string bytes) {
        connection->outbox.push_back(std::move(bytes));
        // A size above 1 means a write is under way, and its completion will send this entry; two
        // async_write calls at once could mix their bytes.
        if (connection->outbox.size() == 1) WriteNext(connection);
    }

    void WriteNext(const std::shared_ptr<Connection>& connection) {
        // asio::buffer only points at the string, so the entry stays at the front until its write
        // completes; push_back on a deque does not move it.
        asio::async_write(connection->socket, asio::buffer(connection->outbox.front()),
                          [this, connection](const asio::error_code& ec, std::size_t) {
                              if (ec) {
                                  connection->outbox.clear();
                                  return;
                              }
                              connection->outbox.pop_front();
                              if (!connection->outbox.empty()) WriteNext(connection);
                          });
    }

    // pred runs with the mutex held, so it reads the fields directly; calling a method that locks,
    // such as Get, would deadlock.
    template <class Pred>
    bool Wait(Pred pred, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, pred);
    }
};

CTcpPeer::CTcpPeer() : m_impl(std::make_unique<Impl>()) {}

CTcpPeer::~CTcpPeer() = default;

// Returns false when already listening or when the port cannot be taken.
bool CTcpPeer::Listen(uint16_t port) {
    bool ok = false;
    m_impl->RunOnIo([&] {
        asio::error_code ec;
        if (m_impl->acceptor.is_open()) return;
        // After Listen(0) got port 40000, say, a later Listen(0) asks for 40000 again; the very
        // first one passes 0 and the kernel picks.
        const uint16_t wanted = port != 0 ? port : m_impl->port;
        tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), wanted);
        m_impl->acceptor.open(tcp::v4(), ec);
        if (ec) return;
        m_impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        m_impl->acceptor.bind(endpoint, ec);
        if (!ec) m_impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            m_impl->acceptor.close(ec);
            return;
        }
        m_impl->port = m_impl->acceptor.local_endpoint().port();
        m_impl->Accept();
        ok = true;
    });
    return ok;
}

void CTcpPeer::StopListening() {
    m_impl->RunOnIo([&] {
        asio::error_code ec;
        m_impl->acceptor.close(ec);
    });
}

uint16_t CTcpPeer::Port() const { return m_impl->port; }

void CTcpPeer::SetGreeting(std::string bytes) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->greeting = std::move(bytes);
}

void CTcpPeer::SetReply(Reply reply) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->reply = std::move(reply);
}

void CTcpPeer::SetCloseOnAccept(bool close) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->closeOnAccept = close;
}

// The connect blocks the I/O thread, so other connections make no progress until it succeeds or
// fails. The greeting is not sent on connections opened here.
int CTcpPeer::Connect(uint16_t port) {
    auto connection = std::make_shared<Impl::Connection>(m_impl->io);
    int index = -1;
    m_impl->RunOnIo([&] {
        asio::error_code ec;
        connection->socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
        if (ec) return;
        index = m_impl->Add(connection);
        m_impl->Read(connection, index);
    });
    return index;
}

int CTcpPeer::Connections() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<int>(m_impl->connections.size());
}

bool CTcpPeer::WaitForConnections(int count, std::chrono::milliseconds limit) {
    return m_impl->Wait([&] { return static_cast<int>(m_impl->connections.size()) >= count; },
                        limit);
}

// Returns before the bytes are written; an unknown index is ignored. Calls made one after another
// keep their order, as both the posted work and the outbox are first in, first out.
void CTcpPeer::Send(int index, std::string bytes) {
    auto connection = m_impl->Get(index);
    if (!connection) return;
    asio::post(m_impl->io, [this, connection, bytes = std::move(bytes)]() mutable {
        m_impl->Write(connection, std::move(bytes));
    });
}

// Bytes still in the outbox may be lost. The pending read fails too, so PeerClosed becomes true
// after a close from this side as well.
void CTcpPeer::Close(int index) {
    auto connection = m_impl->Get(index);
    if (!connection) return;
    m_impl->RunOnIo([&] {
        asio::error_code ec;
        connection->socket.shutdown(tcp::socket::shutdown_both, ec);
        connection->socket.close(ec);
    });
}

std::string CTcpPeer::Received(int index) const {
    auto connection = m_impl->Get(index);
    if (!connection) return {};
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return connection->received;
}

// Waits first for the connection to exist, then for its bytes. Each stage gets the full limit, so
// with 5 s the call may take nearly 10 s.
bool CTcpPeer::WaitForReceived(int index, std::size_t bytes, std::chrono::milliseconds limit) {
    if (!m_impl->Wait([&] { return static_cast<int>(m_impl->connections.size()) > index; },
                      limit)) {
        return false;
    }
    auto connection = m_impl->Get(index);
    return m_impl->Wait([&] { return connection->received.size() >= bytes; }, limit);
}

bool CTcpPeer::PeerClosed(int index) const {
    auto connection = m_impl->Get(index);
    if (!connection) return false;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return connection->peerClosed;
}

bool CTcpPeer::WaitForPeerClosed(int index, std::chrono::milliseconds limit) {
    if (!m_impl->Wait([&] { return static_cast<int>(m_impl->connections.size()) > index; },
                      limit)) {
        return false;
    }
    auto connection = m_impl->Get(index);
    return m_impl->Wait([&] { return connection->peerClosed; }, limit);
}

// Binding to port 0 makes the kernel choose; the acceptor closes on return, which frees the port
// for the caller.
uint16_t FreeLoopbackPort() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// pred runs on the calling thread without any lock, and is tested before the clock, so a condition
// that already holds succeeds even with a limit of zero.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Testing
