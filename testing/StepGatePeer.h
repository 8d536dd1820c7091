// The test's end of a program's step gate (platform/StepGate.h): a socket pair whose other end
// the program takes (a child started with Environment's entry, or this process through
// OpenHere), and a thread that hears each step. The handler runs on that thread while the step
// waits; true answers it and the program goes on, false leaves it waiting and stops hearing
// (the handler has killed the program, say). Closing the peer closes the gate for good.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/StepGate.h"

namespace Testing {

class StepGatePeer {
  public:
    using Handler = std::function<bool(const std::string& what, const std::string& path)>;

    static constexpr const char* kVariable = Platform::kRefreshkitStepsVariable;

    StepGatePeer() {
        int pair[2];
        m_open =
            ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 && ::pipe2(m_stop, O_CLOEXEC) == 0;
        if (m_open) {
            m_fd = pair[0];
            m_theirs = pair[1];
            ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ~StepGatePeer() {
        if (m_thread.joinable()) {
            const char byte = 0;
            (void)!::write(m_stop[1], &byte, 1);
            m_thread.join();
        }
        for (const int fd : {m_fd, m_theirs, m_stop[0], m_stop[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    StepGatePeer(const StepGatePeer&) = delete;
    StepGatePeer& operator=(const StepGatePeer&) = delete;

    bool IsOpen() const { return m_open; }
    // The variable and value that open the gate of a child, which inherits the socket.
    std::pair<std::string, std::string> Environment() const {
        return {kVariable, std::to_string(m_theirs)};
    }
    // Opens this process's own gate.
    void OpenHere() {
        ::setenv(kVariable, std::to_string(m_theirs).c_str(), 1);
        Platform::OpenStepGate(kVariable);
        m_theirs = -1;  // the gate's now
    }
    // Once the program holds its end: hears its steps.
    void Hear(Handler handler) {
        if (m_theirs >= 0) {
            ::close(m_theirs);
            m_theirs = -1;
        }
        m_thread = std::thread([this, handler = std::move(handler)] { Run(handler); });
    }

    // A path as steps are compared: normal, without a trailing '/'.
    static std::string Normal(const std::string& path) {
        std::string normal = std::filesystem::path(path).lexically_normal().string();
        while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
        return normal;
    }

  private:
    void Run(const Handler& handler) {
        std::string pending;
        char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) return;  // the program has ended
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                const size_t tab = line.find('\t');
                const std::string path =
                    tab == std::string::npos ? std::string() : Normal(line.substr(tab + 1));
                if (!handler(line.substr(0, tab), path)) return;
                const char go = 1;
                if (::write(m_fd, &go, 1) != 1) return;
            }
        }
    }

    bool m_open = false;
    int m_fd = -1;
    int m_theirs = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace Testing
