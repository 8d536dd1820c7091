#include "base/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>

namespace Base {

// Shared by the object and its thread, so that a thread left running after a timed-out Stop
// never touches state that a later Start reuses.
struct CThread::State {
    std::atomic<bool> running{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;  // Run returned (or threw)
};

namespace {
thread_local const void* t_owner = nullptr;
thread_local std::atomic<bool>* t_running = nullptr;
}  // namespace

CThread::CThread(std::string name) : m_name(std::move(name)), m_state(std::make_shared<State>()) {
    m_state->finished = true;  // nothing started yet
}

CThread::~CThread() { StopAndWait(1000); }

bool CThread::IsRunning() const {
    if (t_owner == this && t_running != nullptr) return t_running->load(std::memory_order_acquire);
    CAutoLock guard(m_lock);
    return m_state->running.load(std::memory_order_acquire);
}

bool CThread::Start() {
    CAutoLock guard(m_lock);
    bool finished;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        finished = m_state->finished;
    }
    // A thread is held until Stop, even when Run has returned; one left behind by a timed-out
    // Stop until it has ended.
    if (m_state->running.load() || !finished || m_thread.get_id() == std::this_thread::get_id()) {
        std::fputs("thread start failed\n", stderr);
        return false;
    }
    if (m_thread.joinable()) m_thread.join();
    m_state = std::make_shared<State>();
    m_state->running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&CThread::ThreadProc, m_state, this);
    } catch (const std::system_error&) {
        std::fputs("thread create failed\n", stderr);
        m_state->running.store(false);
        m_state->finished = true;
        return false;
    }
    return true;
}

void CThread::ThreadProc(std::shared_ptr<State> state, CThread* self) {
    const std::string name = self->m_name;
    std::fprintf(stderr, "Info: thread %s is running\n", name.c_str());
    t_owner = self;
    t_running = &state->running;
    try {
        self->Run();
    } catch (...) {
        std::fprintf(stderr, "Error: thread %s run catch a err\n", name.c_str());
    }
    // From here on the thread touches only its shared state, never the object.
    t_owner = nullptr;
    t_running = nullptr;
    // Also after an exception: the thread is gone, so Stop has nothing to wait for.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->cv.notify_all();
}

bool CThread::WaitFinished(const std::shared_ptr<State>& state, int timeoutMs) {
    std::unique_lock<std::mutex> lock(state->mutex);
    if (timeoutMs < 0) {
        state->cv.wait(lock, [&] { return state->finished; });
        return true;
    }
    return state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return state->finished; });
}

void CThread::Stop(int timeoutMs) {
    std::shared_ptr<State> state;
    bool inside;
    {
        CAutoLock guard(m_lock);
        if (!m_state->running.load()) return;
        m_state->running.store(false, std::memory_order_release);
        inside = m_thread.get_id() == std::this_thread::get_id();
        state = m_state;
    }
    WakeToStop();
    // Stopped from inside Run: the thread ends when Run returns; it is joined later.
    if (inside) return;
    const bool finished = WaitFinished(state, timeoutMs < 0 ? 0 : timeoutMs);
    CAutoLock guard(m_lock);
    if (m_state != state || !m_thread.joinable()) return;
    if (finished) {
        m_thread.join();
        return;
    }
    // Left behind: detached, and known by its state until it has ended.
    std::fprintf(stderr, "Warning: thread %s did not stop within %d ms, left running\n",
                 m_name.c_str(), timeoutMs);
    m_thread.detach();
}

void CThread::StopAndWait(int timeoutMs) {
    Stop(timeoutMs);
    std::shared_ptr<State> state;
    std::thread thread;
    {
        CAutoLock guard(m_lock);
        if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
            // The thread destroys its own object: nothing runs on it after this.
            m_thread.detach();
            return;
        }
        state = m_state;
        thread = std::move(m_thread);
    }
    if (!WaitFinished(state, 0)) {
        std::fprintf(stderr, "Warning: thread %s still running, waiting for it before freeing it\n",
                     m_name.c_str());
        // After this the thread touches only its shared state, never the object.
        WaitFinished(state, -1);
    }
    if (thread.joinable()) thread.join();
}

}  // namespace Base
