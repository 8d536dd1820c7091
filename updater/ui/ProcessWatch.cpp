#include "updater/ui/ProcessWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fstream>
#include <string>

namespace {

int OpenPidfd(int pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Without a pidfd: the id names a process that has not ended (a zombie has).
bool PidRuns(int pid) {
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() || line[name + 2] != 'Z';
}

}  // namespace

ProcessWatch::ProcessWatch() = default;

ProcessWatch::~ProcessWatch() { Reset(); }

bool ProcessWatch::Watch(int pid) {
    Reset();
    if (pid <= 0) return false;
    m_fd = OpenPidfd(pid);
    if (m_fd < 0 && errno != ENOSYS) return false;  // no such process
    if (m_fd < 0 && !PidRuns(pid)) return false;
    m_pid = pid;
    return true;
}

void ProcessWatch::Reset() {
    m_notifier.reset();
    m_poll.reset();
    m_done = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
}

bool ProcessWatch::IsAlive() const {
    if (m_pid == 0) return false;
    if (m_fd < 0) return PidRuns(m_pid);
    pollfd entry{m_fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;  // a pidfd is readable once its process has ended
}

void ProcessWatch::WhenEnded(std::function<void()> done) {
    m_done = std::move(done);
    m_notifier.reset();
    m_poll.reset();
    if (!IsAlive()) {
        m_poll = std::make_unique<QTimer>();
        m_poll->setSingleShot(true);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this] { Ended(); });
        m_poll->start(0);
        return;
    }
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Ended(); });
    } else {
        m_poll = std::make_unique<QTimer>();
        QObject::connect(m_poll.get(), &QTimer::timeout, [this] {
            if (!IsAlive()) Ended();
        });
        m_poll->start(100);
    }
}

void ProcessWatch::Ended() {
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    // The signal that brought us here is still being delivered by one of these.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    if (m_poll) {
        m_poll->stop();
        m_poll.release()->deleteLater();
    }
    if (done) done();
}
