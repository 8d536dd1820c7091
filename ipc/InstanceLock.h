// CInstanceLock: the lock that lets one process of a kind run per user, shared by the lobby
// ("Velmora乐园大厅") and the updater and its copy ("KWEF.Refreshkit.Mutex"). It is an exclusive
// flock on a file of the lock's name in the user's private runtime folder (the one the pipe's
// sockets live in); the system drops it when the holder ends, however it ends. The file stays.
// Not thread safe: one object belongs to one thread.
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
    // Lets the lock go, so that a newly started process does not see this one (restart).
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock file's path, once Acquire has found it.
    const std::string& Path() const { return m_path; }

    // Whether some object (of any process) holds the lock of the name now. The probe takes a
    // shared lock for a moment, so a process that tries to acquire the name at that very
    // moment is refused; call it only where that cannot matter.
    static bool IsHeldElsewhere(const std::string& name, const std::string& folder = {});

  private:
    int m_fd = -1;
    std::string m_path;
};
