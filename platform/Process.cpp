#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "base/LogThread.h"
#include "platform/WebLink.h"

extern char** environ;

namespace Platform {

namespace {

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}

std::mutex g_environmentMutex;
std::optional<std::vector<std::string>> g_startEnvironment;

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The entries of env replace those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> out;
    for (std::string& entry : StartEnvironment()) {
        bool replaced = false;
        for (const std::string& mine : env) replaced = replaced || NameOf(mine) == NameOf(entry);
        if (!replaced) out.push_back(std::move(entry));
    }
    out.insert(out.end(), env.begin(), env.end());
    return out;
}

std::string ValueIn(const std::vector<std::string>& environment, const std::string& name) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && NameOf(entry) == name) {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// An executable file: the name itself when it holds a '/', else the first one of the name in
// the folders of path.
std::string FindProgram(const std::string& name, const std::string& path) {
    const auto runnable = [](const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(file.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
    size_t from = 0;
    while (from <= path.size()) {
        const size_t colon = std::min(path.find(':', from), path.size());
        const std::string folder = path.substr(from, colon - from);
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (runnable(file)) return file;
        from = colon + 1;
    }
    return {};
}

// glibc's own wrapper is declared without C linkage for C++.
int PidfdOpen(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// The program file a /proc exe link names. The kernel marks a file that is no longer at its
// path with " (deleted)"; the path is what a caller starts or looks beside.
std::string ProgramFileAt(const std::string& link) {
    std::error_code error;
    const std::string file = std::filesystem::read_symlink(link, error).string();
    if (error) return {};
    constexpr std::string_view kDeleted = " (deleted)";
    if (file.size() > kDeleted.size() &&
        file.compare(file.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0 &&
        !std::filesystem::exists(file, error)) {
        return file.substr(0, file.size() - kDeleted.size());
    }
    return file;
}

// Reaps the children started here as soon as they end: one thread waits on their pidfds (and
// looks every 200 ms for a child the kernel gave none) and reaps exactly those pids, so that
// no other code's child is ever taken. Any thread.
class CChildReaper {
  public:
    static CChildReaper& Instance() {
        // Never destroyed: its thread runs to the end of the process.
        static CChildReaper* const reaper = new CChildReaper;
        return *reaper;
    }

    void Add(pid_t pid) {
        std::lock_guard<std::mutex> guard(m_mutex);
        StartHere();
        m_reaped.erase(pid);
        m_children.push_back({pid, PidfdOpen(pid)});
        Wake();
    }
    // Whether the child of pid was reaped.
    bool HasEnded(pid_t pid) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_reaped.count(pid) != 0;
    }

  private:
    struct Child {
        pid_t pid;
        int fd;  // -1 without a pidfd
    };

    // The thread of this process; a process made by fork starts its own and holds none of its
    // parent's children. Under m_mutex.
    void StartHere() {
        if (m_owner == ::getpid()) return;
        for (const Child& child : m_children) {
            if (child.fd >= 0) ::close(child.fd);
        }
        m_children.clear();
        m_reaped.clear();
        if (m_wake >= 0) ::close(m_wake);
        m_owner = ::getpid();
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread([this, wake = m_wake] { Run(wake); }).detach();
    }
    void Wake() {
        const uint64_t one = 1;
        if (m_wake >= 0) (void)!::write(m_wake, &one, sizeof one);
    }
    void Run(int wake) {
        for (;;) {
            std::vector<pollfd> fds{{wake, POLLIN, 0}};
            bool looks = wake < 0;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                for (const Child& child : m_children) {
                    if (child.fd >= 0) {
                        fds.push_back({child.fd, POLLIN, 0});
                    } else {
                        looks = true;
                    }
                }
            }
            if (::poll(fds.data(), fds.size(), looks ? 200 : -1) < 0 && errno != EINTR) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            uint64_t count = 0;
            if ((fds[0].revents & POLLIN) != 0) (void)!::read(wake, &count, sizeof count);
            ReapEnded();
        }
    }
    void ReapEnded() {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto it = m_children.begin(); it != m_children.end();) {
            pid_t rc;
            do {
                rc = ::waitpid(it->pid, nullptr, WNOHANG);
            } while (rc < 0 && errno == EINTR);
            // Reaped now, or by someone else (no longer a child of ours).
            if (rc == it->pid || (rc < 0 && errno == ECHILD)) {
                if (it->fd >= 0) ::close(it->fd);
                m_reaped.insert(it->pid);
                it = m_children.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Child> m_children;
    std::set<pid_t> m_reaped;
    pid_t m_owner = 0;
    int m_wake = -1;
};

}  // namespace

std::string RunningProgramFile() { return ProgramFileAt("/proc/self/exe"); }

std::string ProgramFileOf(int pid) {
    return pid > 0 ? ProgramFileAt("/proc/" + std::to_string(pid) + "/exe") : std::string();
}

void KeepStartEnvironment() {
    std::lock_guard<std::mutex> guard(g_environmentMutex);
    g_startEnvironment = CurrentEnvironment();
}

void ForgetStartEnvironment() {
    std::lock_guard<std::mutex> guard(g_environmentMutex);
    g_startEnvironment.reset();
}

std::vector<std::string> StartEnvironment() {
    std::lock_guard<std::mutex> guard(g_environmentMutex);
    return g_startEnvironment ? *g_startEnvironment : CurrentEnvironment();
}

bool StartBrowser(const std::string& url) {
    if (!IsWebUrl(url)) return false;
    const std::vector<std::string> environment = StartEnvironment();
    const std::string path = ValueIn(environment, "PATH");
    std::string program = FindProgram("xdg-open", path);
    for (const char* name : {"DEFAULT_BROWSER", "BROWSER"}) {
        if (program.empty()) program = FindProgram(ValueIn(environment, name), path);
    }
    if (program.empty()) {
        Log("StartBrowser: no browser to open a link with", LOG_WARN);
        return false;
    }
    // Let go at once: the reaper takes it when it ends.
    CProcess browser;
    return browser.Start(program, {url});
}

CProcess::~CProcess() { Reset(); }

bool CProcess::Start(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, StartStdio stdio) {
    Reset();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = MergedEnvironment(env);
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (stdio.input >= 0) posix_spawn_file_actions_adddup2(&actions, stdio.input, 0);
    if (stdio.output >= 0) posix_spawn_file_actions_adddup2(&actions, stdio.output, 1);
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
    // glibc reports a program that cannot be run here, not in the child.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argPointers.data(),
                                 envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LogFormat(LOG_ERROR, "CProcess::Start %s: %s", program.c_str(), std::strerror(rc));
        return false;
    }
    CChildReaper::Instance().Add(pid);
    m_pid = pid;
    m_child = true;
    // Nothing but the reaper reaps it, so its pid names it while the pidfd is opened.
    m_fd = PidfdOpen(pid);
    return true;
}

bool CProcess::Watch(int pid) {
    Reset();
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
    // Without a pidfd: a child has ended once reaped, anyone else answers kill.
    if (m_child) {
        if (!CChildReaper::Instance().HasEnded(m_pid)) return true;
        Ended();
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

bool CProcess::Kill() {
    if (!IsAlive()) return false;
    // Through the pidfd, which names this process even if it has ended and its id was reused.
    if (m_fd >= 0) return ::syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) == 0;
    return ::kill(m_pid, SIGKILL) == 0;
}

void CProcess::Ended() {
    m_ended = true;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CProcess::Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
    m_child = false;
    m_ended = false;
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace Platform
