/*
 * Gives the ipc tests both ends of a conversation and a private place to hold it. The fixture
 * points the runtime folder at a fresh temporary directory before it starts the library, and
 * undoes both in reverse order. A raw socket peer plays the client with hand-built frames, while
 * the listener stores callbacks under a mutex so that the test thread can wait for them. The last
 * part runs code in a forked child under another identity. Waits have a deadline, so a missing
 * event fails a test and does not hang it.
 */
#include "IpcTestSupport.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace IpcTest {

// The routing field is fixed at 0xFFFFFFFE here and the caller chooses the sequence. A sizeField
// of UINT32_MAX means the real payload length; other values are written as given, even if they do
// not match the payload.
std::string Frame(uint16_t type, const std::string& payload, uint32_t sequence,
                  uint32_t sizeField) {
    const uint32_t size =
        sizeField == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : sizeField;
    std::string f(16, '\0');
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, size);
    put32(4, 0xFFFFFFFE);
    f[8] = static_cast<char>(type);
    f[9] = static_cast<char>(type >> 8);
    f[10] = 2;
    put32(12, sequence);
    return f + payload;
}

std::string Hello(uint32_t pid) {
    std::string p(4, '\0');
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(pid >> (8 * i));
    return Frame(0xFFFF, p);
}

void RecordingListener::OnMessageReceived(IPC::IChannel* channel, const char* data, int length) {
    // The bytes are copied during the call, so the event stays valid whatever the caller does with
    // its buffer. The thread id is that of the calling thread, which lets a test check where
    // callbacks run.
    Add({Event::kMessage, std::string(data, static_cast<size_t>(length)), 0, channel,
         std::this_thread::get_id()});
}

void RecordingListener::OnChannelConnected(IPC::IChannel* channel, int pid) {
    Add({Event::kConnected, "", pid, channel, std::this_thread::get_id()});
}

void RecordingListener::OnChannelError(IPC::IChannel* channel, int error) {
    Add({Event::kError, "", error, channel, std::this_thread::get_id()});
}

void RecordingListener::Add(Event e) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_events.push_back(std::move(e));
    m_cv.notify_all();
}

bool RecordingListener::WaitCount(size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before waiting, so calls that came earlier count. The count is a
    // total since the listener was made: to wait for two more after three, pass 5.
    return m_cv.wait_for(lock, kWait, [&] { return m_events.size() >= n; });
}

// Returns a copy, so a test can look through it while further calls are being added.
std::vector<Event> RecordingListener::Events() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_events;
}

size_t RecordingListener::Count() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_events.size();
}

RawPeer::~RawPeer() { Close(); }

bool RawPeer::Connect(const std::string& path) {
    Close();
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed structure supplies the
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        Close();
        return false;
    }
    return true;
}

bool RawPeer::Write(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the whole test process. A send may take only part of the bytes, hence the
        // loop.
        const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

std::string RawPeer::Read(size_t n) {
    std::string out;
    // One deadline covers the whole read, so bytes that trickle in do not extend the wait.
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
        char buffer[4096];
        // Asks for no more than is still missing, so bytes of the next frame stay in the socket
        // for the next Read.
        const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
        if (got <= 0) return "";
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

// Data that still arrives is thrown away until the stream ends. A receive error, such as a reset,
// also counts as closed; only the deadline gives false.
bool RawPeer::WaitClosed() {
    const auto until = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (got <= 0) return true;
    }
}

void RawPeer::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void IpcFixture::SetUp() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/ipc-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // The flag tells an unset variable from an empty one, so TearDown can restore either state.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
        m_hadRuntime = true;
        m_oldRuntime = old;
    }
    ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    ASSERT_EQ(IPC::Initialize("ipc-test"), 1);
}

void IpcFixture::TearDown() {
    // The library stops before its folder is deleted. The error code overload of remove_all keeps
    // a failed cleanup from throwing.
    IPC::Shutdown();
    if (m_hadRuntime) {
        ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::string IpcFixture::Name(const char* tag) const {
    // The counter is shared by the fixtures of this process and the pid separates test processes
    // running side by side: "t.1234.1", then "t.1234.2".
    static std::atomic<int> counter{0};
    return std::string(tag) + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

namespace {

// The order matters: groups and gid are changed while the process still has the right to do so,
// and the uid goes last. Without PR_SET_KEEPCAPS, leaving uid 0 would clear the permitted
// capabilities that are needed below.
bool DropToOtherUser() {
    const long other = 65534;
    if (::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) return false;
    // Raw system calls change only the calling thread, which is the only one in a forked child;
    // the C library's wrappers would try to carry the change to other threads.
    if (::syscall(SYS_setgroups, 0, nullptr) != 0) return false;
    if (::syscall(SYS_setresgid, other, other, other) != 0) return false;
    if (::syscall(SYS_setresuid, other, other, other) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface splits the sets into two 32-bit words, so two elements
    // are needed.
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t pass = 1u << CAP_DAC_OVERRIDE;
    if (!(data[0].permitted & pass)) return false;
    // The uid change emptied the effective set even with the permitted one kept, so the one
    // capability is raised again here.
    data[0].effective = pass;
    data[0].inheritable = 0;
    data[1].effective = 0;
    data[1].inheritable = 0;
    if (::syscall(SYS_capset, &header, data) != 0) return false;
    return ::geteuid() == static_cast<uid_t>(other);
}

}  // namespace

pid_t RunAsOtherUser(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it runs no exit handlers or static destructors and does
    // not flush output buffers inherited from the parent. Only the low 8 bits of body's result
    // reach the parent, and 90 is taken by kCannotDrop.
    if (pid == 0) {
        if (!DropToOtherUser()) ::_exit(kCannotDrop);
        ::_exit(body());
    }
    return pid;
}

int WaitChild(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // A child ended by a signal has no exit status and also gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace IpcTest
