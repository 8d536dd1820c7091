// Base::CLock and Base::CAutoLock: the recursive lock of the base library and its scope guard.
#pragma once

#include <mutex>
#include <thread>

namespace Base {

// One step of a busy wait: tells the processor that this thread only waits.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// A recursive lock: the thread that holds it may enter it again.
class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    // Sleeps at once when the lock is held: a thread that tried it in a loop would take its cache
    // line from the holder at every try, and a sender takes the lock for every frame.
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

    // For std::unique_lock and condition variables.
    std::recursive_mutex& Native() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

// Holds a CLock for its scope; the lock is released when an exception passes.
class CAutoLock {
public:
    explicit CAutoLock(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CAutoLock() { m_lock.Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock& m_lock;
};

}  // namespace Base
