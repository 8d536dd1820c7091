// IPC::CProcessLock: a lock that one process of a kind holds at a time for its user, such as the
// updater's "KWEF.Refreshkit.Mutex" (held by "Refreshkit" and its copy alike). It is an
// exclusive flock on a file of the lock's name in the user's private runtime folder, beside the
// pipe's sockets; the system drops it when the holder ends, however it ends. The file stays.
// Not thread safe: one object belongs to one thread.
#pragma once

#include <string>

namespace IPC {

class CProcessLock {
  public:
    enum class Result {
        Acquired,        // this process holds the lock now
        AlreadyRunning,  // another process holds it
        Failed,          // no runtime folder, a bad name, or the file cannot be opened
    };

    CProcessLock() = default;
    ~CProcessLock();
    CProcessLock(const CProcessLock&) = delete;
    CProcessLock& operator=(const CProcessLock&) = delete;

    // Takes the lock of a name (a single file name) in folder, or in the runtime folder when
    // folder is empty. A second call while held does nothing and answers Acquired.
    Result Acquire(const std::string& name, const std::string& folder = {});
    // Lets the lock go, so that a process started next can take it.
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

  private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace IPC
