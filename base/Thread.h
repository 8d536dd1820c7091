// Base::CThread: the thread object behind every long-running activity (log writer, dispatcher,
// reconnect, connector, downloads). A derived class supplies Run, which loops while IsRunning().
//
// Threads end cooperatively: Stop clears the running flag and waits; a thread that does not end
// in time is left running detached (nothing is killed) and its control block stays alive until
// it ends. The base destructor cannot stop a thread whose derived part is already gone, so every
// derived class calls Stop in its own destructor.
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

    // Starts Run on a new thread. Fails ("thread start failed") while a thread is held, i.e.
    // until Stop was called, even when Run has already returned. Any thread.
    bool Start();
    // Clears the running flag and waits at most timeoutMs for Run to return. A second Stop, or
    // Stop of a thread never started, does nothing. Any thread, including the thread itself
    // (which then only clears its flag and returns).
    void Stop(int timeoutMs);
    // The running flag as seen by the calling thread; a thread left behind by a timed-out Stop
    // sees false even after the object was started again.
    bool IsRunning() const;

    const std::string& Name() const { return m_name; }

protected:
    virtual int Run() = 0;

private:
    struct State;
    static void ThreadProc(std::shared_ptr<State> state, CThread* self);

    std::string m_name;
    mutable CLock m_lock;  // guards m_thread and m_state
    std::thread m_thread;
    std::shared_ptr<State> m_state;
};

}  // namespace Base
