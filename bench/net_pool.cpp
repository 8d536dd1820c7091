// Echo on loopback through the connection pool (listener and client in one pool) against a plain
// Asio echo (both ends on one io_context thread) moving the same messages with the same socket
// options. The bench thread keeps up to kWindow messages in flight; items are messages echoed.
#include <benchmark/benchmark.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "base/ConnectPool.h"
#include "bench/CoalescingWriter.h"
#include "testing/TcpPeer.h"

namespace {

constexpr int kWindow = 32;

void WaitForEchoes(const std::atomic<int64_t>& echoed, int64_t atLeast) {
    while (echoed.load(std::memory_order_acquire) < atLeast) std::this_thread::yield();
}

// ---------------------------------------------------------------- through the pool

class Echo : public Base::IConnectCallback {
public:
    explicit Echo(Base::IConnect* connection) : m_connection(connection) {}
    void OnConnect() override {}
    void OnClose(bool) override {}
    int OnRecv(const char* data, int len) override {
        m_connection->Send(data, len);
        return len;
    }

private:
    Base::IConnect* m_connection;
};

class Counter : public Base::IConnectCallback {
public:
    void OnConnect() override { connected.store(true); }
    void OnClose(bool) override {}
    int OnRecv(const char*, int len) override {
        bytes.fetch_add(len, std::memory_order_acq_rel);
        return len;
    }
    std::atomic<bool> connected{false};
    std::atomic<int64_t> bytes{0};
};

class EchoServer : public Base::IConnectPoolCallback {
public:
    void OnAccept(Base::IConnect* connection) override {
        m_echoes.push_back(std::make_unique<Echo>(connection));
        connection->SetCallback(m_echoes.back().get());
    }
    void OnClose(Base::IConnect*, bool) override {}

private:
    std::deque<std::unique_ptr<Echo>> m_echoes;  // dispatcher thread only
};

void BM_PoolEcho(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    EchoServer server;
    std::unique_ptr<Base::IConnectPool> pool(Base::CreateConnectPool());
    pool->SetCallback(&server);
    pool->SetListenAddress("127.0.0.1");
    const uint16_t port = Testing::FreeLoopbackPort();
    if (!pool->Start(port, 2, 2)) {
        state.SkipWithError("pool start failed");
        return;
    }
    Counter counter;
    Base::IConnect* client = pool->Connect("127.0.0.1", port);
    if (client == nullptr) {
        state.SkipWithError("connect failed");
        return;
    }
    client->SetCallback(&counter);
    while (!counter.connected.load()) std::this_thread::yield();
    const std::string message(static_cast<std::size_t>(size), 'm');
    int64_t sent = 0;
    for (auto _ : state) {
        WaitForEchoes(counter.bytes, (sent - kWindow + 1) * size);
        client->Send(message.data(), size);
        ++sent;
    }
    WaitForEchoes(counter.bytes, sent * size);
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * size);
    pool->Stop();
}
BENCHMARK(BM_PoolEcho)->Name("pool_echo")->Arg(32)->Arg(4096)->UseRealTime();

// ---------------------------------------------------------------- plain Asio

using asio::ip::tcp;

void SetOptions(tcp::socket& socket) {
    socket.set_option(tcp::no_delay(true));
    socket.set_option(asio::socket_base::receive_buffer_size(Base::CConnect::kSocketBufferSize));
    socket.set_option(asio::socket_base::send_buffer_size(Base::CConnect::kSocketBufferSize));
}

struct EchoSession : std::enable_shared_from_this<EchoSession> {
    explicit EchoSession(tcp::socket s) : socket(std::move(s)) {}
    void Read() {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(buffer), [self](asio::error_code ec, std::size_t n) {
            if (ec) return;
            asio::async_write(self->socket, asio::buffer(self->buffer, n),
                              [self](asio::error_code ec2, std::size_t) {
                                  if (!ec2) self->Read();
                              });
        });
    }
    tcp::socket socket;
    char buffer[20480];
};

struct PlainClient : CoalescingWriter {
    using CoalescingWriter::CoalescingWriter;
    void Read() {
        socket.async_read_some(asio::buffer(buffer), [this](asio::error_code ec, std::size_t n) {
            if (ec) return;
            bytes.fetch_add(static_cast<int64_t>(n), std::memory_order_acq_rel);
            Read();
        });
    }
    char buffer[20480];
    std::atomic<int64_t> bytes{0};
};

void BM_PlainAsioEcho(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    acceptor.set_option(asio::socket_base::receive_buffer_size(Base::CConnect::kSocketBufferSize));
    acceptor.set_option(asio::socket_base::send_buffer_size(Base::CConnect::kSocketBufferSize));
    std::shared_ptr<EchoSession> session;
    acceptor.async_accept([&](asio::error_code ec, tcp::socket socket) {
        if (ec) return;
        socket.set_option(tcp::no_delay(true));
        session = std::make_shared<EchoSession>(std::move(socket));
        session->Read();
    });
    PlainClient client(io);
    client.socket.open(tcp::v4());
    SetOptions(client.socket);
    client.socket.connect(acceptor.local_endpoint());
    client.Read();
    std::thread thread([&] { io.run(); });
    const std::string message(static_cast<std::size_t>(size), 'm');
    int64_t sent = 0;
    for (auto _ : state) {
        WaitForEchoes(client.bytes, (sent - kWindow + 1) * size);
        asio::post(io, [&client, &message] { client.Queue(message); });
        ++sent;
    }
    WaitForEchoes(client.bytes, sent * size);
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * size);
    asio::post(io, [&] {
        asio::error_code ec;
        client.socket.close(ec);
        acceptor.close(ec);
        if (session) session->socket.close(ec);
    });
    work.reset();
    thread.join();
}
BENCHMARK(BM_PlainAsioEcho)->Name("plain_asio_echo")->Arg(32)->Arg(4096)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
