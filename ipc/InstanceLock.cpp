#include "ipc/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/LogThread.h"
#include "ipc/PipePath.h"
#include "util/Path.h"

namespace {

// The lock file's path of a name; "" for a bad name or when there is no runtime folder.
std::string LockPath(const std::string& name, const std::string& folder) {
    if (!IsSingleName(name)) return {};
    const std::string dir = folder.empty() ? IPC::RuntimeFolder() : folder;
    return dir.empty() ? std::string() : JoinPath(dir, name);
}

int TryLock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

CInstanceLock::~CInstanceLock() { Release(); }

CInstanceLock::Result CInstanceLock::Acquire(const std::string& name, const std::string& folder) {
    if (m_fd >= 0) return Result::Acquired;
    m_path = LockPath(name, folder);
    if (m_path.empty()) return Result::Failed;
    // Close-on-exec: a process started by this one must not inherit the lock.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFormat(LOG_ERROR, "CInstanceLock::Acquire open %s failed, errno = %d", m_path.c_str(),
                  errno);
        return Result::Failed;
    }
    if (TryLock(fd, LOCK_EX) != 0) {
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

bool CInstanceLock::IsHeldElsewhere(const std::string& name, const std::string& folder) {
    const std::string path = LockPath(name, folder);
    if (path.empty()) return false;
    // A lock file that is not there has never been held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = TryLock(fd, LOCK_SH) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
