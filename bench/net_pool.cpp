// Echo on loopback through the connection pool (listener and client in one pool) against a plain
// Asio echo (both ends on one io_context thread) moving the same messages with the same socket
// options. The bench thread keeps up to kWindow messages in flight; items are messages echoed.
// Arguments: the message size and the sockets' buffer size (4096 bytes, and 64 KiB).
#include <benchmark/benchmark.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "base/ConnectPool.h"
#include "bench/CoalescingWriter.h"
#include "bench/QuietDiagnostics.h"
#include "testing/TcpPeer.h"

namespace {

// The bench thread sends messages of one size, the far end sends the bytes back, and the client
// end counts what returns. Progress is kept in bytes, not messages, because TCP may split or join
// messages on the way; the window and the final wait therefore compare against sent * size. In the
// pool an Echo per accepted connection answers and Counter counts; with plain Asio these are
// EchoSession and PlainClient, both driven by one io_context thread. The client end is ready to
// count before the first message is sent.
constexpr int kWindow = 32;

// ---------------------------------------------------------------- through the pool

class Echo : public Base::IConnectCallback {
  public:
    explicit Echo(Base::IConnect* connection) : m_connection(connection) {}
    void OnConnect() override {}
    void OnClose(bool) override {}
    // Sends back whatever piece arrived and reports all of it as taken; message boundaries need no
    // care, since the client counts bytes.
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
        bytes.Add(len);
        return len;
    }
    std::atomic<bool> connected{false};
    BenchCounter bytes;
};

class EchoServer : public Base::IConnectPoolCallback {
  public:
    void OnAccept(Base::IConnect* connection) override {
        // The Echo objects are kept until the server is destroyed, even after a close, so the raw
        // pointer given to the connection stays valid while the pool runs.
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
    pool->SetSocketBuffers(static_cast<int>(state.range(1)));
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
    while (!counter.connected.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string message(static_cast<std::size_t>(size), 'm');
    int64_t sent = 0;
    // The limit is in bytes: 32 messages of 4096 make 131072, while 32 of 32 make just 1024.
    InFlightWindow window(counter.bytes, kWindow * size);
    const ProcessCost cost;
    for (auto _ : state) {
        window.Wait(sent * size);
        client->Send(message.data(), size);
        ++sent;
    }
    counter.bytes.WaitAtLeast(sent * size);
    state.SetItemsProcessed(sent);
    cost.Report(state, sent);
    // Each message is counted once, although its bytes cross loopback twice, out and back.
    state.SetBytesProcessed(sent * size);
    // Stops the pool while counter, declared after it and registered as the client's callback,
    // still exists.
    pool->Stop();
}
void EchoArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "sockbuf"});
    for (int64_t buffer : {4096, 65536}) {
        for (int64_t size : {32, 4096}) b->Args({size, buffer});
    }
    b->UseRealTime();
}
BENCHMARK(BM_PoolEcho)->Name("pool_echo")->Apply(EchoArgs);

// ---------------------------------------------------------------- plain Asio

using asio::ip::tcp;

// Reads and writes take turns on one buffer: the next read starts only when async_write has sent
// all n bytes, so an unsent echo is not overwritten. Each handler holds a shared_ptr to the
// session, which keeps socket and buffer alive while an operation is pending.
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
            bytes.Add(static_cast<int64_t>(n));
            Read();
        });
    }
    char buffer[20480];
    BenchCounter bytes;
};

void BM_PlainAsioEcho(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int buffer = static_cast<int>(state.range(1));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    acceptor.set_option(asio::socket_base::receive_buffer_size(buffer));
    acceptor.set_option(asio::socket_base::send_buffer_size(buffer));
    std::shared_ptr<EchoSession> session;
    acceptor.async_accept([&](asio::error_code ec, tcp::socket socket) {
        if (ec) return;
        // Without this, small echoes such as the 32-byte ones could be held back until earlier
        // data is acknowledged, and the delay would be measured instead of the transport.
        socket.set_option(tcp::no_delay(true));
        session = std::make_shared<EchoSession>(std::move(socket));
        session->Read();
    });
    PlainClient client(io);
    client.socket.open(tcp::v4());
    SetBenchOptions(client.socket, buffer);
    client.socket.connect(acceptor.local_endpoint());
    // The first read is started before the io thread exists, so no two threads touch the socket
    // here; later reads are started from the handler on that thread.
    client.Read();
    std::thread thread([&] { io.run(); });
    const std::string message(static_cast<std::size_t>(size), 'm');
    int64_t sent = 0;
    InFlightWindow window(client.bytes, kWindow * size);
    const ProcessCost cost;
    for (auto _ : state) {
        window.Wait(sent * size);
        client.QueueFromAnyThread(message);
        ++sent;
    }
    client.bytes.WaitAtLeast(sent * size);
    state.SetItemsProcessed(sent);
    cost.Report(state, sent);
    state.SetBytesProcessed(sent * size);
    // Runs on the io thread, the one using these sockets. The captured references stay valid
    // because the bench thread joins before its locals are destroyed.
    asio::post(io, [&] {
        asio::error_code ec;
        client.socket.close(ec);
        acceptor.close(ec);
        // The session is empty if the accept failed.
        if (session) session->socket.close(ec);
    });
    work.reset();
    thread.join();
}
BENCHMARK(BM_PlainAsioEcho)->Name("plain_asio_echo")->Apply(EchoArgs);

}  // namespace

BENCHMARK_MAIN();
