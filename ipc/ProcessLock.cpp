/*
 * Takes and drops a non-blocking exclusive flock on a named file. Acquire stores the descriptor in
 * m_fd only once the lock is won, and Release, which the destructor also calls, closes it.
 */
#include "ipc/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/LogThread.h"
#include "ipc/PipePath.h"
#include "util/Path.h"

namespace IPC {

CProcessLock::~CProcessLock() { Release(); }

CProcessLock::Result CProcessLock::Acquire(const std::string& name, const std::string& folder) {
    if (m_fd >= 0) return Result::Acquired;
    if (!IsSingleName(name)) return Result::Failed;
    const std::string dir = folder.empty() ? RuntimeFolder() : folder;
    if (dir.empty()) return Result::Failed;
    // Set before the open, so Path() names the file even when the lock is not won.
    m_path = JoinPath(dir, name);
    // Close-on-exec: a program started by the holder must not hold the lock after it ends.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFormat(LOG_ERROR, "CProcessLock::Acquire open %s failed, errno = %d", m_path.c_str(),
                  errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno. EWOULDBLOCK alone means that another open
        // of the file holds the lock.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void CProcessLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor drops the flock
    m_fd = -1;
}

}  // namespace IPC
