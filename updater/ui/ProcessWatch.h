// ProcessWatch: another process (the lobby), watched by its id from the moment it is given:
// whether it still runs, and a call on the user-interface thread's event loop once it has
// ended. The platform's process (Platform::CProcess::Watch, a pidfd) stands for it, so a process
// that ended but was not reaped yet counts as ended and a later process that takes the same id
// is never mistaken for it.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/Process.h"

class QSocketNotifier;
class QTimer;

class ProcessWatch {
  public:
    ProcessWatch();
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Watches the process of the id in place of the one watched before. False, and nothing
    // watched, for 0, an id of no process, or of one that has ended (not reaped yet included).
    bool Watch(int pid);
    void Reset();
    int Pid() const { return m_process.Pid(); }
    // False when nothing is watched or the process has ended.
    bool IsAlive() const;
    // Calls done once from the event loop when the process has ended (at the next turn of the
    // loop when it has ended already or nothing is watched). A later call replaces it.
    void WhenEnded(std::function<void()> done);
    bool IsWaiting() const { return static_cast<bool>(m_done); }

  private:
    void Ended();

    // Looked at by the const IsAlive, which lets go of its pidfd once it has seen the end.
    mutable Platform::CProcess m_process;
    int m_fd = -1;  // the notifier's own copy of the pidfd; -1 without a wait on one
    std::function<void()> m_done;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_poll;
};
