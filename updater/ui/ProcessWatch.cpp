/*
 * Waits for one process to end and reports it through a single callback. WhenEnded picks one of
 * three routes to Ended: a zero-delay timer when nothing is alive, a notifier on a copy of the
 * pidfd, or a 100 ms poll when there is no descriptor. Ended takes the wait apart before it calls
 * back.
 */
#include "updater/ui/ProcessWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

ProcessWatch::ProcessWatch() = default;

ProcessWatch::~ProcessWatch() { Reset(); }

bool ProcessWatch::Watch(int pid) {
    Reset();
    return pid > 0 && m_process.Watch(pid);
}

void ProcessWatch::Reset() {
    // The notifier has to go before the descriptor it listens on is closed.
    m_notifier.reset();
    m_poll.reset();
    m_done = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_process.Reset();
}

bool ProcessWatch::IsAlive() const { return m_process.IsAlive(); }

void ProcessWatch::WhenEnded(std::function<void()> done) {
    m_done = std::move(done);
    m_notifier.reset();
    m_poll.reset();
    // Even with the end already past, done is not called from inside WhenEnded, so the caller
    // finishes its own work first.
    if (!IsAlive()) {
        m_poll = std::make_unique<QTimer>();
        m_poll->setSingleShot(true);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this] { Ended(); });
        m_poll->start(0);
        return;
    }
    // A copy of the pidfd: the process's own goes when anything sees the end first.
    if (m_fd < 0 && m_process.EndFd() >= 0) m_fd = ::fcntl(m_process.EndFd(), F_DUPFD_CLOEXEC, 0);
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
    // The callback is moved out and m_done cleared first, and no member is touched after the call,
    // so done may start a new wait or destroy this object.
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    // The signal that brought us here is still being delivered by one of these.
    if (m_notifier) {
        // A pidfd stays readable once its process has ended, so an enabled notifier could fire
        // again before its deletion.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    if (m_poll) {
        m_poll->stop();
        m_poll.release()->deleteLater();
    }
    if (done) done();
}
