// Frames per second from one link to another on loopback (an opened and an accepted link of one
// link pool) against a plain Asio program moving the same frames (writer and reader on one
// io_context thread, same socket options). Up to kWindowBytes of frames are in flight (at least
// kMinWindow frames), so that the sender is held by the transport, not by a window of a few
// frames: the rows give bytes per second too. Arguments: the body size and the sockets' buffer
// size (the pool's 4096 bytes, and 64 KiB on both sides).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/ConnectPool.h"
#include "base/LinkPool.h"
#include "bench/BenchLinkPool.h"
#include "bench/CoalescingWriter.h"
#include "bench/QuietDiagnostics.h"
#include "testing/TcpPeer.h"

namespace {

// Both benchmarks have the same shape: the bench thread sends frames, a counter fed by the
// receiving side holds it inside a window, and the figures are reported once that counter has
// reached the number sent. With the pool the count comes from OnMsg of the accepted link; with
// plain Asio, Reader cuts the byte stream into frames on the io_context thread. Connecting is done
// before the timed loop, and shutdown comes before the objects used by other threads go out of
// scope.
constexpr int kWindowBytes = 256 * 1024;
constexpr int kMinWindow = 64;

// The frames in flight for a body size.
int64_t WindowFor(int bodySize) {
    // Header and body both count against the byte limit. Frames of 4096 bytes get 262144 / 4096 =
    // 64; larger ones still get 64, so the bytes in flight then exceed kWindowBytes.
    return std::max<int64_t>(kMinWindow, kWindowBytes / (LINK_HEADER_SIZE + bodySize));
}

std::string MakeFrame(int bodySize) {
    LinkFrameHeader header;
    header.bodyLen = static_cast<int16_t>(bodySize);
    header.type = 11001;
    std::string frame(LINK_HEADER_SIZE, '\0');
    WriteLinkFrameHeader(header, frame.data());
    return frame + std::string(static_cast<std::size_t>(bodySize), 'b');
}

class Counter : public ILinkCallback {
  public:
    void OnConnect(bool) override { connected.store(true); }
    void OnClose(bool, bool) override {}
    bool OnMsg(int, const char*, int, int, int, int, int) override {
        frames.Add(1);
        return true;
    }
    std::atomic<bool> connected{false};
    BenchCounter frames;
};

class Acceptor : public ILinkPoolCallback {
  public:
    void OnAccept(ILink* link) override { link->SetCallback(&counter); }
    Counter counter;
};

void BM_LinkFrames(benchmark::State& state) {
    const int bodySize = static_cast<int>(state.range(0));
    // Declared before the pool, so it is destroyed after it: the pool is given its address.
    Acceptor acceptor;
    CLinkPool pool;
    const uint16_t port = StartBenchLinkPool(state, pool, &acceptor, 2);
    if (port == 0) return;
    Counter sender;
    ILink* link = pool.Connect("127.0.0.1", port, 0);
    if (link == nullptr) {
        state.SkipWithError("connect failed");
        return;
    }
    link->SetCallback(&sender);
    while (!sender.connected.load() || !acceptor.counter.connected.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string body(static_cast<std::size_t>(bodySize), 'b');
    const int64_t window = WindowFor(bodySize);
    int64_t sent = 0;
    InFlightWindow inFlight(acceptor.counter.frames, window);
    const ProcessCost cost;
    for (auto _ : state) {
        inFlight.Wait(sent);
        link->Send(11001, body.data(), bodySize, 0, 0, 0, 0);
        ++sent;
    }
    // The loop can end with a full window still under way. Waiting here, outside the timed loop,
    // lets the cost report cover those frames too.
    acceptor.counter.frames.WaitAtLeast(sent);
    state.SetItemsProcessed(sent);
    cost.Report(state, sent);
    state.SetBytesProcessed(sent * (LINK_HEADER_SIZE + bodySize));
    state.counters["window_frames"] = static_cast<double>(window);
    // The pool is stopped while sender still exists: sender is declared after it and would
    // otherwise be destroyed first, although the link was given its address.
    pool.Stop();
}
void NetArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"body", "sockbuf"});
    for (int64_t buffer : {4096, 65536}) {
        for (int64_t body : {64, 1024}) b->Args({body, buffer});
    }
    // The transport works on other threads while the bench thread partly waits, so rates based on
    // the bench thread's CPU time would come out too high.
    b->UseRealTime();
}
BENCHMARK(BM_LinkFrames)->Name("link_frames")->Apply(NetArgs);

using asio::ip::tcp;

struct Reader {
    explicit Reader(asio::io_context& io) : socket(io) {}
    void Read() {
        // New bytes go behind the unfinished frame: with 100 stored, the read may fill the other
        // 20380. A frame must fit in the whole buffer, or no room would be left to complete it.
        socket.async_read_some(asio::buffer(buffer + stored, sizeof(buffer) - stored),
                               [this](asio::error_code ec, std::size_t n) {
                                   if (ec) return;
                                   stored += static_cast<int>(n);
                                   int count = 0;
                                   const LinkCutResult cut = CutLinkFrames(
                                       buffer, stored, [&](const LinkFrameHeader&, const char*) {
                                           ++count;
                                           return true;
                                       });
                                   // Brings the unfinished frame to the front. With 2500 stored
                                   // and 1000 consumed, 1500 bytes move down by 1000; source and
                                   // target overlap, which memcpy does not allow.
                                   std::memmove(buffer, buffer + cut.consumed,
                                                static_cast<std::size_t>(stored - cut.consumed));
                                   stored -= cut.consumed;
                                   frames.Add(count);
                                   Read();
                               });
    }
    tcp::socket socket;
    char buffer[20480];
    int stored = 0;
    BenchCounter frames;
};

using Writer = CoalescingWriter;

void BM_PlainAsioFrames(benchmark::State& state) {
    const std::string frame = MakeFrame(static_cast<int>(state.range(0)));
    const int buffer = static_cast<int>(state.range(1));
    asio::io_context io;
    // Keeps io.run() from returning while no handler is pending; it is released only at shutdown.
    auto work = asio::make_work_guard(io);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    acceptor.set_option(asio::socket_base::receive_buffer_size(buffer));
    acceptor.set_option(asio::socket_base::send_buffer_size(buffer));
    Reader reader(io);
    acceptor.async_accept(reader.socket, [&](asio::error_code ec) {
        if (ec) return;
        reader.socket.set_option(tcp::no_delay(true));
        reader.Read();
    });
    Writer writer(io);
    writer.socket.open(tcp::v4());
    SetBenchOptions(writer.socket, buffer);
    // This blocking connect works before io.run() has started, because the system completes the
    // handshake for a listening socket without the accept handler.
    writer.socket.connect(acceptor.local_endpoint());
    std::thread thread([&] { io.run(); });
    const int64_t window = WindowFor(static_cast<int>(state.range(0)));
    int64_t sent = 0;
    InFlightWindow inFlight(reader.frames, window);
    const ProcessCost cost;
    for (auto _ : state) {
        inFlight.Wait(sent);
        writer.QueueFromAnyThread(frame);
        ++sent;
    }
    reader.frames.WaitAtLeast(sent);
    state.SetItemsProcessed(sent);
    cost.Report(state, sent);
    state.SetBytesProcessed(sent * static_cast<int64_t>(frame.size()));
    state.counters["window_frames"] = static_cast<double>(window);
    // Posted so that the sockets are closed on the thread that uses them. Closing ends the pending
    // read with an error, Reader then starts no new one, and run() can return after work.reset().
    asio::post(io, [&] {
        asio::error_code ec;
        writer.socket.close(ec);
        reader.socket.close(ec);
        acceptor.close(ec);
    });
    work.reset();
    thread.join();
}
BENCHMARK(BM_PlainAsioFrames)->Name("plain_asio_frames")->Apply(NetArgs);

}  // namespace

BENCHMARK_MAIN();
