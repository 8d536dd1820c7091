// CInstanceLock: the lock that lets one lobby run per user. It is an exclusive flock on a file
// of the lock's name in the user's private runtime folder (the one the pipe's sockets live in);
// the system drops it when the holder ends, however it ends. The file itself stays.
// User-interface thread; not thread safe.
#pragma once

#include <string>

class CInstanceLock {
  public:
    enum class Result {
        Acquired,        // this process holds the lock now
        AlreadyRunning,  // another process holds it
        Failed,          // no runtime folder, a bad name, or the file cannot be opened
    };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lock of a name (a single file name) in folder, or in the runtime folder when
    // folder is empty. A second call while held does nothing and answers Acquired.
    Result Acquire(const std::string& name, const std::string& folder = {});
    // Lets the lock go, so that a newly started lobby does not see this one (restart).
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock file's path, once Acquire has found it.
    const std::string& Path() const { return m_path; }

  private:
    int m_fd = -1;
    std::string m_path;
};
