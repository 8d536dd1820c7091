// The plain Asio side of the network benchmarks, written as a careful Asio program would: a
// socket that writes one buffer at a time and coalesces what is queued meanwhile behind it, and
// a hand-over from the benchmark thread that posts one handler per batch, not per message.
// Also the counters that the benchmark threads sleep on instead of spinning, what the whole
// process spends per item, and the kernel's congestion control in the benchmark's context.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <climits>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

// A count that one thread waits on and others raise. The waiter publishes the value it waits
// for, and the raise that reaches it takes it back and wakes the waiter (one futex call per wait,
// not one per raise while the waiter is waking up). It has a cache line of its own: beside the
// sending thread's locals on its stack, each raise would take their line from that thread.
struct alignas(64) BenchCounter {
    std::atomic<int64_t> value{0};
    std::atomic<int64_t> want{INT64_MAX};

    // Sequentially consistent: the raise and the waiter's publication must not pass each other.
    int64_t Load() const { return value.load(); }
    void Add(int64_t n) {
        const int64_t now = value.fetch_add(n) + n;
        int64_t wanted = want.load();
        if (now >= wanted && want.compare_exchange_strong(wanted, INT64_MAX)) value.notify_all();
    }
    // Sleeps until the count is at least atLeast.
    void WaitAtLeast(int64_t atLeast) {
        if (Load() >= atLeast) return;
        for (;;) {
            want.store(atLeast);
            const int64_t now = Load();
            if (now >= atLeast) break;
            value.wait(now);
        }
        want.store(INT64_MAX);
    }
};

// Keeps at most window items in flight: when the window is full, waits until half of it has
// drained, so that the sender sleeps and wakes once per half window. It reads the shared count
// again only when the count it last saw fills the window, not once per item, so that the sender
// does not pull the count's cache line from the thread that raises it at every item.
class InFlightWindow {
  public:
    InFlightWindow(BenchCounter& done, int64_t window) : m_done(done), m_window(window) {}
    // Before the item numbered sent (from 0) goes out.
    void Wait(int64_t sent) {
        if (sent - m_seen < m_window) return;
        m_seen = m_done.Load();
        if (sent - m_seen < m_window) return;
        m_done.WaitAtLeast(sent - m_window / 2);
        m_seen = m_done.Load();
    }

  private:
    BenchCounter& m_done;
    const int64_t m_window;
    int64_t m_seen = 0;
};

struct CoalescingWriter {
    explicit CoalescingWriter(asio::io_context& io) : socket(io), m_io(io) {}

    // I/O thread.
    void Queue(std::string_view bytes) {
        pending.append(bytes.data(), bytes.size());
        if (!writing) WriteNext();
    }
    // Any thread: appended under a lock; a handler is posted only when none is on its way.
    void QueueFromAnyThread(std::string_view bytes) {
        std::lock_guard<std::mutex> guard(m_handOverLock);
        m_handOver.append(bytes.data(), bytes.size());
        if (m_posted) return;
        m_posted = true;
        asio::post(m_io, [this] {
            std::string batch;
            {
                std::lock_guard<std::mutex> lock(m_handOverLock);
                batch.swap(m_handOver);
                m_posted = false;
            }
            Queue(batch);
        });
    }

    void WriteNext() {
        writing = true;
        inFlight.swap(pending);
        pending.clear();
        asio::async_write(socket, asio::buffer(inFlight), [this](asio::error_code ec, std::size_t) {
            writing = false;
            if (!ec && !pending.empty()) WriteNext();
        });
    }

    asio::ip::tcp::socket socket;
    std::string pending;
    std::string inFlight;
    bool writing = false;

  private:
    asio::io_context& m_io;
    std::mutex m_handOverLock;
    std::string m_handOver;
    bool m_posted = false;
};

// The processor time of all the process's threads and its context switches over the timed loop,
// per item: counters that other load on the machine bends far less than the rate. Made just
// before the loop.
class ProcessCost {
  public:
    ProcessCost() { ::getrusage(RUSAGE_SELF, &m_start); }
    void Report(benchmark::State& state, int64_t items) const {
        rusage now{};
        ::getrusage(RUSAGE_SELF, &now);
        if (items <= 0) return;
        const double cpuUs = Micros(now.ru_utime) + Micros(now.ru_stime) -
                             Micros(m_start.ru_utime) - Micros(m_start.ru_stime);
        const double switches = static_cast<double>(now.ru_nvcsw + now.ru_nivcsw -
                                                    m_start.ru_nvcsw - m_start.ru_nivcsw);
        state.counters["cpu_us_per_item"] = cpuUs / static_cast<double>(items);
        state.counters["switches_per_item"] = switches / static_cast<double>(items);
    }

  private:
    static double Micros(const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    }
    rusage m_start{};
};

// The kernel's congestion control goes into the benchmark's context: with bbr its pacing holds
// loopback streams with small socket buffers back, several times more than cubic does.
inline const bool kCongestionControlNoted = [] {
    std::ifstream file("/proc/sys/net/ipv4/tcp_congestion_control");
    std::string name;
    if (!(file >> name)) name = "unknown";
    benchmark::AddCustomContext("tcp_congestion_control", name);
    return true;
}();

// The socket options of the pool's sockets: no delay, and send and receive buffers of bytes.
template <class Socket>
void SetBenchOptions(Socket& socket, int bytes) {
    socket.set_option(asio::ip::tcp::no_delay(true));
    socket.set_option(asio::socket_base::receive_buffer_size(bytes));
    socket.set_option(asio::socket_base::send_buffer_size(bytes));
}
