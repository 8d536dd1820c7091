// One request and its answer: the benchmark thread sends a 64-byte frame on each of L links at
// once and waits for every answer, which an echo on the accepted side of the same process sends
// back. Through the link pool against plain Asio (both ends on one io_context thread, same
// socket options). Counters: the median and 99th percentile of a round, in microseconds.
// Arguments: the number of links and the sockets' buffer size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/LinkPool.h"
#include "bench/BenchLinkPool.h"
#include "bench/CoalescingWriter.h"
#include "bench/QuietDiagnostics.h"
#include "testing/TcpPeer.h"

namespace {

constexpr int kBody = 64;
using Clock = std::chrono::steady_clock;

// Median and 99th percentile of the rounds, in microseconds.
void Report(benchmark::State& state, std::vector<double>& rounds) {
    // With no rounds, size() - 1 below would wrap around and the index would fall outside the
    // vector.
    if (rounds.empty()) return;
    std::sort(rounds.begin(), rounds.end());
    auto at = [&](double q) {
        // The index is truncated and then capped at the last element: 150 rounds give 75 for the
        // median and 148 for the 99th percentile. A single round gives index 0 for both.
        return rounds[std::min(rounds.size() - 1, static_cast<std::size_t>(q * rounds.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// The double representation keeps fractions of a microsecond: 12345 ns becomes 12.345.
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// ---------------------------------------------------------------- through the link pool

class Answers : public ILinkCallback {
  public:
    // Atomic because the benchmark thread polls this flag while the callback sets it.
    void OnConnect(bool) override { connected.store(true); }
    void OnClose(bool, bool) override {}
    bool OnMsg(int, const char*, int, int, int, int, int) override {
        counter->Add(1);
        return true;
    }
    std::atomic<bool> connected{false};
    // Shared by the callbacks of all client links and not owned. It must be set before the first
    // send, since OnMsg uses it unchecked.
    BenchCounter* counter = nullptr;
};

class Echo : public ILinkCallback {
  public:
    explicit Echo(ILink* link) : m_link(link) {}
    void OnConnect(bool) override {}
    void OnClose(bool, bool) override {}
    bool OnMsg(int type, const char* body, int len, int p1, int p2, int p3, int p4) override {
        // Sends type, body and the four parameters back unchanged on the link they came from, and
        // passes on the result of Send as its own.
        return m_link->Send(type, body, len, p1, p2, p3, p4);
    }

  private:
    ILink* m_link;
};

class EchoServer : public ILinkPoolCallback {
  public:
    void OnAccept(ILink* link) override {
        m_echoes.push_back(std::make_unique<Echo>(link));
        // Installed before the count is raised, so once the benchmark has seen all links accepted,
        // each has its echo. The link is given a raw pointer, so the Echo stays owned by m_echoes.
        link->SetCallback(m_echoes.back().get());
        accepted.Add(1);
    }
    BenchCounter accepted;

  private:
    std::deque<std::unique_ptr<Echo>> m_echoes;  // dispatcher thread only
};

void BM_LinkRoundTrip(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    EchoServer server;
    CLinkPool pool;
    const uint16_t port = StartBenchLinkPool(state, pool, &server, links);
    if (port == 0) return;
    BenchCounter answers;
    std::vector<std::unique_ptr<Answers>> callbacks;
    std::vector<ILink*> clients;
    for (int i = 0; i < links; ++i) {
        ILink* link = pool.Connect("127.0.0.1", port, 0);
        if (link == nullptr) {
            state.SkipWithError("connect failed");
            return;
        }
        callbacks.push_back(std::make_unique<Answers>());
        callbacks.back()->counter = &answers;
        link->SetCallback(callbacks.back().get());
        clients.push_back(link);
    }
    // Waits for the accepting side, then for each client's connect callback, so the first timed
    // round contains no connection setup.
    server.accepted.WaitAtLeast(links);
    for (auto& callback : callbacks) {
        while (!callback->connected.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string body(kBody, 'q');
    std::vector<double> rounds;
    // The answer counter is not reset between rounds, so the target grows with it: with 10 links
    // the third round waits for 30.
    int64_t expected = 0;
    const ProcessCost cost;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (ILink* link : clients) link->Send(11001, body.data(), kBody, 0, 0, 0, 0);
        expected += links;
        answers.WaitAtLeast(expected);
        // A round lasts until the slowest link has answered, so with 10 links this is the time of
        // the last answer, not an average.
        rounds.push_back(Micros(Clock::now() - start));
    }
    Report(state, rounds);
    cost.Report(state, static_cast<int64_t>(rounds.size()));
    // Stopped explicitly because callbacks and answers are declared after pool and are destroyed
    // before it, while the links were given raw pointers to them.
    pool.Stop();
}

// ---------------------------------------------------------------- plain Asio

using asio::ip::tcp;

// Built once before the timed loop. bodyLen counts the body without the header, which is why the
// echo adds LINK_HEADER_SIZE when it cuts a frame out again.
std::string MakeFrame() {
    LinkFrameHeader header;
    header.bodyLen = kBody;
    header.type = 11001;
    std::string frame(LINK_HEADER_SIZE, '\0');
    WriteLinkFrameHeader(header, frame.data());
    return frame + std::string(kBody, 'q');
}

// Reads frames; an echo writes each back, a client counts them.
struct FrameSocket : CoalescingWriter {
    FrameSocket(asio::io_context& io, bool echo, BenchCounter* counter)
        : CoalescingWriter(io), m_echo(echo), m_counter(counter) {}
    // Appends to the bytes left from the last read, hands out the complete frames, moves the rest
    // to the front and starts the next read. After two and a half frames, two are handled and the
    // half waits at the start of m_buffer.
    void Read() {
        socket.async_read_some(
            asio::buffer(m_buffer + m_stored, sizeof(m_buffer) - m_stored),
            [this](asio::error_code ec, std::size_t n) {
                // An error starts no further read, so closing the socket ends this chain and lets
                // io.run() finish.
                if (ec) return;
                m_stored += static_cast<int>(n);
                int frames = 0;
                const LinkCutResult cut = CutLinkFrames(
                    m_buffer, m_stored, [&](const LinkFrameHeader& h, const char* body) {
                        if (m_echo) {
                            // body points into m_buffer directly behind its header, so stepping
                            // back gives the whole frame as one view, without rebuilding the
                            // header.
                            Queue(std::string_view(body - LINK_HEADER_SIZE,
                                                   LINK_HEADER_SIZE + h.bodyLen));
                        }
                        ++frames;
                        return true;
                    });
                // memmove, because the remainder can overlap its new place at the front.
                std::memmove(m_buffer, m_buffer + cut.consumed,
                             static_cast<std::size_t>(m_stored - cut.consumed));
                m_stored -= cut.consumed;
                if (!m_echo && frames > 0) m_counter->Add(frames);
                // Only after m_stored is updated, as the next read takes its start and free space
                // from it.
                Read();
            });
    }

  private:
    bool m_echo;
    BenchCounter* m_counter;
    char m_buffer[20480];
    int m_stored = 0;
};

void BM_PlainAsioRoundTrip(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const int buffer = static_cast<int>(state.range(1));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    // Port 0 lets the system pick a free port; the clients get it from local_endpoint().
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    // Set on the listening socket so that accepted sockets start with these sizes; each client
    // sets its own before connecting.
    acceptor.set_option(asio::socket_base::receive_buffer_size(buffer));
    acceptor.set_option(asio::socket_base::send_buffer_size(buffer));
    BenchCounter answers;
    std::vector<std::unique_ptr<FrameSocket>> echoes;
    std::vector<std::unique_ptr<FrameSocket>> clients;
    for (int i = 0; i < links; ++i) {
        echoes.push_back(std::make_unique<FrameSocket>(io, true, nullptr));
        clients.push_back(std::make_unique<FrameSocket>(io, false, &answers));
        FrameSocket& client = *clients.back();
        client.socket.open(tcp::v4());
        SetBenchOptions(client.socket, buffer);
        // Connecting before accepting works on one thread because the kernel completes the
        // handshake for a listening socket. Doing one pair at a time keeps each client matched
        // with the echo at the same index.
        client.socket.connect(acceptor.local_endpoint());
        acceptor.accept(echoes.back()->socket);
        echoes.back()->socket.set_option(tcp::no_delay(true));
        echoes.back()->Read();
        client.Read();
    }
    // Started once the first reads are pending. From here the sockets belong to this thread, so
    // the benchmark thread goes through QueueFromAnyThread and, at the end, asio::post.
    std::thread thread([&] { io.run(); });
    const std::string frame = MakeFrame();
    std::vector<double> rounds;
    int64_t expected = 0;
    const ProcessCost cost;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (auto& client : clients) client->QueueFromAnyThread(frame);
        expected += links;
        answers.WaitAtLeast(expected);
        rounds.push_back(Micros(Clock::now() - start));
    }
    Report(state, rounds);
    cost.Report(state, static_cast<int64_t>(rounds.size()));
    // The sockets are closed on the thread that uses them. The captured locals stay alive because
    // join() comes before the end of the function.
    asio::post(io, [&] {
        asio::error_code ec;
        for (auto& s : clients) s->socket.close(ec);
        for (auto& s : echoes) s->socket.close(ec);
        acceptor.close(ec);
    });
    // Released after the closing work is posted; run() then returns when the cancelled reads have
    // completed.
    work.reset();
    thread.join();
}

void RoundTripArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"links", "sockbuf"});
    for (int64_t buffer : {4096, 65536}) {
        for (int64_t links : {1, 10}) b->Args({links, buffer});
    }
    // The benchmark thread mostly waits while other threads do the work, so its CPU time would
    // understate a round.
    b->UseRealTime();
}
BENCHMARK(BM_LinkRoundTrip)->Name("link_round_trip")->Apply(RoundTripArgs);
BENCHMARK(BM_PlainAsioRoundTrip)->Name("plain_asio_round_trip")->Apply(RoundTripArgs);

}  // namespace

BENCHMARK_MAIN();
