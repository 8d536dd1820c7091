/*
 * Takes and drops an exclusive file lock: Acquire keeps the descriptor in m_fd only after flock
 * has succeeded, so m_fd >= 0 means that the lock is held.
 */
#include "lobby/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/LogThread.h"
#include "ipc/PipePath.h"
#include "util/Path.h"

CInstanceLock::~CInstanceLock() { Release(); }

CInstanceLock::Result CInstanceLock::Acquire(const std::string& name, const std::string& folder) {
    if (m_fd >= 0) return Result::Acquired;
    if (!IsSingleName(name)) return Result::Failed;
    const std::string dir = folder.empty() ? IPC::RuntimeFolder() : folder;
    if (dir.empty()) return Result::Failed;
    m_path = JoinPath(dir, name);
    // Close-on-exec: a lobby started by this one must not inherit the lock.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFormat(LOG_ERROR, "CInstanceLock::Acquire open %s failed, errno = %d", m_path.c_str(),
                  errno);
        return Result::Failed;
    }
    int rc;
    do {
        // LOCK_NB answers at once instead of waiting for the holder; a call interrupted by a
        // signal is repeated.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close, which may overwrite errno; only EWOULDBLOCK means that the lock is
        // held elsewhere.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void CInstanceLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor drops the flock
    m_fd = -1;
}
