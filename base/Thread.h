// Base::CThread: the thread object behind every long-running activity (log writer, dispatcher,
// reconnect, connector, downloads). A derived class supplies Run, which loops while IsRunning().
//
// Threads end cooperatively: Stop clears the running flag and waits; a thread that does not end
// in time is left running (nothing is killed) and touches only its shared control block once Run
// has returned. Until it has ended, Start refuses, so two Runs never share one object.
//
// Nothing frees an object whose thread still runs: destructors call StopAndWait, which logs the
// overrun and then waits for Run to return without a bound. The base destructor cannot stop a
// thread whose derived part is already gone, so every derived class calls StopAndWait in its own
// destructor. A wait without a bound is safe only when nothing the thread waits for waits for
// the destroying thread; the lobby therefore shuts down in this order:
//   1. close the send gate of the window messages (a dispatcher or reconnect thread blocked in a
//      cross-thread SendMsg returns at once, and no new one blocks);
//   2. stop the threads that call into windows (connector, downloads);
//   3. stop the pools (the link pool, then anything else that owns a connection pool);
//   4. the log writer, which lives to the end of the process.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/Lock.h"

namespace Base {

class CThread {
  public:
    explicit CThread(std::string name);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts Run on a new thread. Fails ("thread start failed") while a thread is held: until
    // Stop was called, even when Run has already returned, and while a thread left behind by a
    // timed-out Stop has not ended. Any thread.
    bool Start();
    // Clears the running flag and waits at most timeoutMs for Run to return. A second Stop, or
    // Stop of a thread never started, does nothing. Any thread, including the thread itself
    // (which then only clears its flag and returns).
    void Stop(int timeoutMs);
    // For destructors: Stop, then, when the thread has not ended, a warning and a wait without
    // a bound until Run has returned. From the thread itself it only clears the flag.
    void StopAndWait(int timeoutMs);
    // The running flag as seen by the calling thread; a thread left behind by a timed-out Stop
    // sees false even after the object was started again.
    bool IsRunning() const;

    const std::string& Name() const { return m_name; }

  protected:
    virtual int Run() = 0;
    // Called by Stop once the running flag is cleared, before the wait (also when the thread
    // stops itself): a Run that waits for events of its own, not for the flag, is woken here.
    // Not for the Stop of CThread's own destructor, whose derived part is gone.
    virtual void WakeToStop() {}

  private:
    struct State;
    static void ThreadProc(std::shared_ptr<State> state, CThread* self);
    // Waits at most timeoutMs (without a bound when negative) for Run to have returned.
    static bool WaitFinished(const std::shared_ptr<State>& state, int timeoutMs);

    std::string m_name;
    mutable CLock m_lock;  // guards m_thread and m_state
    std::thread m_thread;
    std::shared_ptr<State> m_state;
};

}  // namespace Base
