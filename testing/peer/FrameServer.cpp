/*
 * Accepts TCP connections and runs three asynchronous chains: Accept takes the next connection,
 * Read feeds received bytes to the connection's cutter and passes whole frames to the handler, and
 * Write sends an outbox one message at a time. Each completion starts the next step, so a chain
 * ends when a completion returns without doing so. A connection's number is its index in the
 * connections vector, where closed ones stay so that numbers keep their meaning. There are no
 * locks, hence the rule of one I/O thread.
 */
#include "testing/peer/FrameServer.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <deque>
#include <vector>

namespace Peer {

using asio::ip::tcp;

namespace {

struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    CFrameCutter cutter;
    // The front element is the one being written, and it is removed once its write has completed.
    std::deque<std::string> outbox;
    bool open = true;
    // Set by Close while bytes are still queued: further sends are ignored, and the completion
    // that finds the outbox empty drops the connection.
    bool closeWhenSent = false;
    char buffer[16384];
};

}  // namespace

struct CFrameServer::Impl {
    Impl(asio::io_context& context, Handler& h) : io(context), handler(h), acceptor(context) {}

    asio::io_context& io;
    Handler& handler;
    tcp::acceptor acceptor;
    std::vector<std::shared_ptr<Connection>> connections;

    void Accept() {
        auto connection = std::make_shared<Connection>(io);
        // Until the connection joins the vector, the shared_ptr held by this lambda is what keeps
        // it and its socket alive.
        acceptor.async_accept(connection->socket, [this, connection](const asio::error_code& ec) {
            if (ec) return;  // the listener closed
            asio::error_code ignored;
            connection->socket.set_option(tcp::no_delay(true), ignored);
            connections.push_back(connection);
            const int conn = static_cast<int>(connections.size()) - 1;
            // The number is valid before OnOpen runs, so the handler can already send or close. If
            // it closes, the read started next completes with an error and ends at its test of
            // open.
            handler.OnOpen(conn);
            Read(connection, conn);
            Accept();
        });
    }

    void Read(const std::shared_ptr<Connection>& c, int conn) {
        c->socket.async_read_some(asio::buffer(c->buffer),
                                  [this, c, conn](const asio::error_code& ec, size_t n) {
                                      // A close of this side also completes the pending read with
                                      // an error; testing open first keeps OnClosed from being
                                      // called for it.
                                      if (!c->open) return;
                                      if (ec) {
                                          Drop(*c);
                                          handler.OnClosed(conn);
                                          return;
                                      }
                                      c->cutter.Append(std::string_view(c->buffer, n));
                                      Frame frame;
                                      // OnFrame may close or reset the connection, so open is
                                      // tested again before each further frame of the same piece.
                                      while (c->open && c->cutter.Next(frame))
                                          handler.OnFrame(conn, frame);
                                      if (!c->open) return;
                                      if (c->cutter.Bad()) {
                                          handler.OnBadStream(conn, c->cutter.Failure());
                                          return;
                                      }
                                      Read(c, conn);
                                  });
    }

    void Write(const std::shared_ptr<Connection>& c) {
        asio::async_write(c->socket, asio::buffer(c->outbox.front()),
                          [this, c](const asio::error_code& ec, size_t) {
                              if (ec) {
                                  c->outbox.clear();
                                  return;
                              }
                              c->outbox.pop_front();
                              if (!c->outbox.empty()) {
                                  Write(c);
                              } else if (c->closeWhenSent) {
                                  Drop(*c);
                              }
                          });
    }

    static void Drop(Connection& c) {
        c.open = false;
        asio::error_code ignored;
        c.socket.shutdown(tcp::socket::shutdown_both, ignored);
        c.socket.close(ignored);
    }

    Connection* Get(int conn) const {
        if (conn < 0 || conn >= static_cast<int>(connections.size())) return nullptr;
        return connections[static_cast<size_t>(conn)].get();
    }
};

CFrameServer::CFrameServer(asio::io_context& io, Handler& handler)
    : m_impl(std::make_unique<Impl>(io, handler)) {}

CFrameServer::~CFrameServer() = default;

bool CFrameServer::Listen() {
    asio::error_code ec;
    tcp::acceptor& acceptor = m_impl->acceptor;
    acceptor.open(tcp::v4(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    // m_port is 0 on the first call, which lets the system choose a free port; the chosen number
    // is stored afterwards and asked for again when listening resumes.
    if (!ec) acceptor.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), m_port), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        // Leaves the acceptor closed, so that a later call can open it again.
        acceptor.close(ec);
        return false;
    }
    m_port = acceptor.local_endpoint(ec).port();
    m_impl->Accept();
    return true;
}

void CFrameServer::Send(int conn, std::string bytes) {
    Connection* c = m_impl->Get(conn);
    if (!c || !c->open || c->closeWhenSent || bytes.empty()) return;
    c->outbox.push_back(std::move(bytes));
    // A size of 1 means that no write was running. Otherwise the completion of the current write
    // takes the next message, since overlapping async_write calls on one socket could mix their
    // bytes.
    if (c->outbox.size() == 1) m_impl->Write(m_impl->connections[static_cast<size_t>(conn)]);
}

void CFrameServer::Close(int conn) {
    Connection* c = m_impl->Get(conn);
    if (!c || !c->open) return;
    if (c->outbox.empty()) {
        Impl::Drop(*c);
    } else {
        c->closeWhenSent = true;
    }
}

void CFrameServer::Reset(int conn) {
    Connection* c = m_impl->Get(conn);
    if (!c || !c->open) return;
    c->open = false;
    c->outbox.clear();
    asio::error_code ignored;
    // Linger with a timeout of 0 makes the close send a reset instead of an orderly end.
    c->socket.set_option(asio::socket_base::linger(true, 0), ignored);
    c->socket.close(ignored);
}

std::vector<int> CFrameServer::OpenConns() const {
    std::vector<int> open;
    for (size_t i = 0; i < m_impl->connections.size(); ++i) {
        if (IsOpen(static_cast<int>(i))) open.push_back(static_cast<int>(i));
    }
    return open;
}

bool CFrameServer::SetListening(bool listening) {
    asio::error_code ec;
    if (!listening) {
        // Closing cancels the waiting accept, whose completion then returns without starting
        // another.
        m_impl->acceptor.close(ec);
        return true;
    }
    // An open acceptor is left alone, so asking twice does not start a second chain of accepts.
    return m_impl->acceptor.is_open() || Listen();
}

bool CFrameServer::IsOpen(int conn) const {
    const Connection* c = m_impl->Get(conn);
    // A connection that waits for its last bytes counts as closed here, in step with Send, which
    // ignores it.
    return c && c->open && !c->closeWhenSent;
}

void CFrameServer::Shutdown() {
    asio::error_code ignored;
    m_impl->acceptor.close(ignored);
    for (auto& c : m_impl->connections) {
        // Takes in the connections that Close left waiting, so their queued bytes may be lost.
        if (c->open) Impl::Drop(*c);
    }
}

}  // namespace Peer
