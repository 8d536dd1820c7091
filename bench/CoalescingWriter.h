// The plain Asio side of the network benchmarks, written as a careful Asio program would: a
// socket that writes one buffer at a time and coalesces what is queued meanwhile behind it, and
// a hand-over from the benchmark thread that posts one handler per batch, not per message.
// Also the waits of the benchmark threads, which sleep on the counter instead of spinning.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// Adds n to a counter and wakes the threads waiting on it.
inline void CountUp(std::atomic<int64_t>& counter, int64_t n) {
    counter.fetch_add(n, std::memory_order_acq_rel);
    counter.notify_all();
}

// Waits until the counter is at least atLeast, sleeping on it.
inline void WaitAtLeast(const std::atomic<int64_t>& counter, int64_t atLeast) {
    for (;;) {
        const int64_t now = counter.load(std::memory_order_acquire);
        if (now >= atLeast) return;
        counter.wait(now, std::memory_order_acquire);
    }
}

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

// The socket options of the pool's sockets: no delay, and send and receive buffers of bytes.
template <class Socket>
void SetBenchOptions(Socket& socket, int bytes) {
    socket.set_option(asio::ip::tcp::no_delay(true));
    socket.set_option(asio::socket_base::receive_buffer_size(bytes));
    socket.set_option(asio::socket_base::send_buffer_size(bytes));
}
