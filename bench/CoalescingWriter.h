// The plain Asio side of the network benchmarks: a socket that writes one buffer at a time and
// coalesces what is queued meanwhile behind it. I/O thread only.
#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <string>

struct CoalescingWriter {
    explicit CoalescingWriter(asio::io_context& io) : socket(io) {}
    void Queue(const std::string& bytes) {
        pending += bytes;
        if (!writing) WriteNext();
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
};
