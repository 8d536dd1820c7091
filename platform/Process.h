// Platform::CProcess: one process that this one started, or watches by its id, and whether it
// still runs. Liveness comes from a pidfd, so a process that has ended but was not reaped yet
// (a zombie still answers kill(pid, 0)) counts as ended. Every child started here is reaped as
// soon as it ends, by one reaper thread of the process that waits on those children only (never
// on a child that other code started, such as a QProcess's), whether or not an object still
// holds it.
// Not thread safe: one object belongs to one thread.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The suffix of the platform's programs ("Refreshkit", "Moltwing", "Lobby").
inline constexpr char kExeSuffix[] = "";

// The file of the running program (whatever the program directory is); "" when the system
// does not tell it. A program file that was replaced or removed while the program runs is
// still named by its path, which then holds the new file or nothing.
std::string RunningProgramFile();
// The same for the process of pid.
std::string ProgramFileOf(int pid);

// The environment of every program started here (CProcess::Start, StartBrowser): the one this
// process had when KeepStartEnvironment was called, so that what the program later puts into
// its own environment (the graphics settings of its toolkit) stays its own; the current one
// until then, and again after ForgetStartEnvironment. Any thread.
void KeepStartEnvironment();
void ForgetStartEnvironment();
// As "NAME=value" entries.
std::vector<std::string> StartEnvironment();

// Opens a web address (http and https only) in the user's browser: xdg-open, else the program
// that DEFAULT_BROWSER or BROWSER names, looked up in the start environment and started with
// it. False, and nothing started, when the address is no web address or there is no browser.
bool StartBrowser(const std::string& url);

// Gives the free pages the memory allocator holds back to the system. Freed blocks in the
// middle of the heap (the pictures of a window that hid) otherwise stay in the process's
// memory until later allocations reuse them. Any thread; it walks the allocator's heaps once.
void ReturnFreeMemory();

// What a started program reads as its standard input and writes as its standard output in place
// of this process's own; -1 keeps this process's.
struct StartStdio {
    int input = -1;
    int output = -1;
};

class CProcess {
  public:
    CProcess() = default;
    // Lets the process go; it keeps running.
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts program (a path) with the arguments that follow its name, in a session of its own
    // so that it outlives this process, with the default signal dispositions and no signal
    // blocked. It inherits no descriptor but 0, 1 and 2 (0 and 1 those of stdio where given),
    // and the start environment with the "NAME=value" entries of env put in. Lets go of the
    // process held before. False when it cannot be started (the program is missing or cannot be
    // run); the object then holds none.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, StartStdio stdio = {});
    // Watches the running process of a pid that is not a child started here (nothing is ever
    // reaped for it). Lets go of the process held before. False when there is no such process.
    bool Watch(int pid);
    // Whether the process still runs; false when none is held.
    bool IsAlive();
    // Waits at most timeoutMs for the process to end; true when it has ended (or none is held).
    bool WaitForExit(int timeoutMs);
    // Ends the process at once (SIGKILL); false when none is held or it has ended.
    bool Kill();
    // Lets the process go (it keeps running); the object holds none afterwards.
    void Reset();

    // The process id; 0 when none is held.
    int Pid() const { return m_pid; }
    // A descriptor that turns readable once the process has ended (its pidfd), for an event
    // loop to wait on; -1 when none is held, it was seen ended, or the kernel gave none. It
    // stays the object's (closed once the process is seen ended): a waiter keeps a copy.
    int EndFd() const { return m_fd; }
    // Whether it was started here (and so is reaped here).
    bool IsChild() const { return m_child; }

  private:
    // The process was seen ended: close the pidfd.
    void Ended();

    int m_pid = 0;
    int m_fd = -1;  // the pidfd; -1 when the kernel gave none
    bool m_child = false;
    bool m_ended = false;
};

}  // namespace Platform
