// LockableObject: an object that carries its own recursive lock, the base of the updater's event
// sources and subscribers; ScopedLock holds one for a block.
#pragma once

#include "base/Lock.h"

class LockableObject {
  public:
    LockableObject() = default;
    virtual ~LockableObject() = default;
    LockableObject(const LockableObject&) = delete;
    LockableObject& operator=(const LockableObject&) = delete;

    // Recursive: the thread that holds the lock may take it again.
    virtual void Lock() { m_lock.Lock(); }
    virtual void Unlock() { m_lock.Unlock(); }

  private:
    Base::CLock m_lock;
};

// Takes the object's lock when made and releases it when the block ends; null holds nothing.
class ScopedLock {
  public:
    explicit ScopedLock(LockableObject* object) : m_object(object) {
        if (m_object != nullptr) m_object->Lock();
    }
    ~ScopedLock() {
        if (m_object != nullptr) m_object->Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    LockableObject* m_object;
};
