// Pipe frames written and read by hand on a blocking local socket, for the stand-ins of the
// updater in the update tests: a 16-byte little-endian header (payload size, routing id -2,
// type, priority 2, sequence) and the payload.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace PipeFrames {

constexpr uint16_t kHello = 0xFFFF;
constexpr uint16_t kData = 0xF001;

inline uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

inline std::string Frame(uint16_t type, const std::string& payload) {
    static uint32_t sequence = 0;
    std::string f(16, '\0');
    const auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, static_cast<uint32_t>(payload.size()));
    put32(4, 0xFFFFFFFE);
    f[8] = static_cast<char>(type);
    f[9] = static_cast<char>(type >> 8);
    f[10] = 2;
    put32(12, ++sequence);
    return f + payload;
}

inline std::string HelloPayload(uint32_t pid) {
    std::string p(4, '\0');
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(pid >> (8 * i));
    return p;
}

// A connected socket, or -1.
inline int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool Write(int fd, uint16_t type, const std::string& payload) {
    const std::string bytes = Frame(type, payload);
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

enum class Read { kFrame, kTimeout, kClosed };

// Exactly n bytes appended to out, waiting at most until the deadline.
inline Read ReadBytes(int fd, size_t n, std::string& out,
                      std::chrono::steady_clock::time_point deadline) {
    const size_t want = out.size() + n;
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) return Read::kTimeout;
        char buffer[4096];
        const size_t room = want - out.size() < sizeof(buffer) ? want - out.size() : sizeof(buffer);
        const ssize_t got = ::recv(fd, buffer, room, 0);
        if (got <= 0) return Read::kClosed;
        out.append(buffer, static_cast<size_t>(got));
    }
    return Read::kFrame;
}

// One whole frame: its type and payload. A frame begun is read to its end (up to 10 s more).
inline Read ReadFrame(int fd, int timeoutMs, uint16_t& type, std::string& payload) {
    std::string header;
    const auto start = std::chrono::steady_clock::now();
    Read r = ReadBytes(fd, 16, header, start + std::chrono::milliseconds(timeoutMs));
    if (r == Read::kTimeout && !header.empty()) {
        r = ReadBytes(fd, 16 - header.size(), header, start + std::chrono::seconds(10));
    }
    if (r != Read::kFrame) return r;
    type = static_cast<uint16_t>(U32At(header, 8) & 0xFFFF);
    payload.clear();
    r = ReadBytes(fd, U32At(header, 0), payload,
                  std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return r == Read::kTimeout ? Read::kClosed : r;
}

}  // namespace PipeFrames
