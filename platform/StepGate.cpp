/*
 * Keeps one process-wide socket descriptor, -1 while the gate is closed. OpenStepGate takes it
 * from an environment variable after checking it, and PassStep sends a line over it and blocks for
 * the answer, under a mutex so that exchanges do not mix.
 */
#include "platform/StepGate.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace Platform {

namespace {

std::atomic<int> g_gate{-1};
std::mutex g_stepMutex;

}  // namespace

void OpenStepGate(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return;
    const std::string_view text = value;
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    // The whole text must be a number above 2: "7x" is refused, and so are the standard streams.
    const bool number = error == std::errc() && end == text.data() + text.size() && fd > 2;
    ::unsetenv(variable);
    struct stat st {};
    if (!number || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    g_gate.store(fd, std::memory_order_release);
}

void PassStep(std::string_view what, std::string_view path) {
    if (g_gate.load(std::memory_order_acquire) < 0) return;
    const std::lock_guard<std::mutex> lock(g_stepMutex);
    // Read again under the lock, since another thread may have closed the gate while this one
    // waited.
    const int fd = g_gate.load(std::memory_order_relaxed);
    if (fd < 0) return;
    std::string line;
    line.reserve(what.size() + path.size() + 2);
    line.append(what).append(1, '\t').append(path).append(1, '\n');
    char answer = 0;
    ssize_t got;
    do {
        // With MSG_NOSIGNAL a vanished peer gives an error here instead of a SIGPIPE, which would
        // by default end the process.
        got = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(line.size())) {
        do {
            got = ::recv(fd, &answer, 1, 0);
        } while (got < 0 && errno == EINTR);
    }
    if (got != 1) {
        g_gate.store(-1, std::memory_order_release);
        ::close(fd);
    }
}

}  // namespace Platform
