#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/LogThread.h"

extern char** environ;

namespace Platform {

namespace {

std::mutex g_letGoMutex;
std::vector<int> g_letGo;  // children let go of while they ran

void LetGo(int pid) {
    std::lock_guard<std::mutex> guard(g_letGoMutex);
    g_letGo.push_back(pid);
}

// The entries of env replace those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> out;
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& mine : env) replaced = replaced || nameOf(mine) == nameOf(entry);
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), env.begin(), env.end());
    return out;
}

// glibc's own wrapper is declared without C linkage for C++.
int PidfdOpen(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::string RunningProgramFile() {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

CProcess::~CProcess() { Reset(); }

void CProcess::ReapEnded() {
    std::lock_guard<std::mutex> guard(g_letGoMutex);
    for (auto it = g_letGo.begin(); it != g_letGo.end();) {
        const pid_t rc = ::waitpid(*it, nullptr, WNOHANG);
        // Reaped now, or by someone else (no longer a child of ours).
        it = rc == *it || (rc < 0 && errno == ECHILD) ? g_letGo.erase(it) : it + 1;
    }
}

bool CProcess::Start(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
    Reset();
    ReapEnded();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = MergedEnvironment(env);
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Sockets and files of this process (the lobby's links, its lock) stay here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argPointers.data(),
                                 envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LogFormat(LOG_ERROR, "CProcess::Start %s: %s", program.c_str(), std::strerror(rc));
        return false;
    }
    m_pid = pid;
    m_child = true;
    // A child cannot be reaped by anyone else, so its pid names it until this object reaps it.
    m_fd = PidfdOpen(pid);
    return true;
}

bool CProcess::Watch(int pid) {
    Reset();
    ReapEnded();
    if (pid <= 0) return false;
    const int fd = PidfdOpen(pid);
    if (fd < 0) return false;
    m_pid = pid;
    m_fd = fd;
    if (!IsAlive()) {
        Reset();
        return false;
    }
    return true;
}

bool CProcess::IsAlive() {
    ReapEnded();
    if (m_pid == 0 || m_ended) return false;
    if (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, 0);
        } while (rc < 0 && errno == EINTR);
        if (rc > 0) Ended();
        return rc == 0;
    }
    // Without a pidfd: a child answers waitpid, anyone else only kill.
    if (m_child) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) return true;
        m_reaped = true;
        m_ended = true;
        return false;
    }
    return ::kill(m_pid, 0) == 0 || errno == EPERM;
}

bool CProcess::WaitForExit(int timeoutMs) {
    if (!IsAlive()) return true;
    if (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0) Ended();
        return m_ended;
    }
    // Without a pidfd: look every 10 ms.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        ::usleep(10 * 1000);
        if (!IsAlive()) return true;
    }
    return !IsAlive();
}

void CProcess::Ended() {
    m_ended = true;
    if (m_child && !m_reaped) {
        // It has ended, so this does not block.
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CProcess::Reset() {
    if (m_pid != 0 && m_child && !m_reaped) LetGo(m_pid);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
    m_child = false;
    m_ended = false;
    m_reaped = false;
}

}  // namespace Platform
