// QDEventSource<Arg>: an event of the updater's widgets and windows (a button's click with the
// button, the download list's task-finished record). It keeps its delegates in order of
// connection; Fire calls each with the argument. Either side may be destroyed first, and a
// handler may connect, disconnect, destroy subscribers or destroy the source while it fires.
//
// Threads: used on one thread at a time (the user-interface thread in this program). The lock
// guards the list; no lock is held while a handler runs.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "updater/Core/EventSubscriber.h"
#include "updater/Core/LockableObject.h"
#include "updater/Core/MemberDelegate.h"

// What a subscriber needs to know of any source, whatever its argument.
class QDEventSourceBase : public LockableObject {
  public:
    // Removes every delegate bound to the subscriber, and this source from the subscriber's set.
    virtual void Disconnect(EventSubscriber* subscriber) = 0;
    // Adds, for every delegate bound to from, the same member function bound to to; to is then
    // connected to this source like any subscriber.
    virtual void CopySubscriptions(EventSubscriber* from, EventSubscriber* to) = 0;
};

template <class Arg>
class QDEventSource final : public QDEventSourceBase {
  public:
    QDEventSource() = default;
    // Removes this source from every subscriber it has a delegate for; a Fire in progress stops.
    ~QDEventSource() override;

    // Appends a delegate for (subscriber, method) and attaches this source to the subscriber.
    // Connecting the same pair twice makes two delegates, each called once per Fire.
    template <class Subscriber, class Method>
    void Connect(Subscriber* subscriber, Method method);

    // Calls every delegate in order of connection with a copy of arg. Delegates connected
    // during the call are not called this time; those removed before their turn are skipped.
    void Fire(Arg arg);

    void Disconnect(EventSubscriber* subscriber) override;
    void CopySubscriptions(EventSubscriber* from, EventSubscriber* to) override;

    size_t DelegateCount();

  private:
    struct Entry {
        explicit Entry(std::unique_ptr<MemberDelegate<Arg>> d) : delegate(std::move(d)) {}
        std::unique_ptr<MemberDelegate<Arg>> delegate;
        std::atomic<bool> removed{false};
    };

    void Append(std::unique_ptr<MemberDelegate<Arg>> delegate);

    std::vector<std::shared_ptr<Entry>> m_entries;
    // Cleared by the destructor; a Fire holds a copy to see it.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

// ---- implementation ----

template <class Arg>
QDEventSource<Arg>::~QDEventSource() {
    *m_alive = false;
    std::vector<std::shared_ptr<Entry>> entries;
    {
        ScopedLock lock(this);
        entries.swap(m_entries);
    }
    for (const auto& entry : entries) {
        entry->removed = true;
        entry->delegate->GetTarget()->DetachSource(this);
    }
}

template <class Arg>
template <class Subscriber, class Method>
void QDEventSource<Arg>::Connect(Subscriber* subscriber, Method method) {
    if (subscriber == nullptr) return;
    Append(std::make_unique<BoundDelegate<Subscriber, Method, Arg>>(subscriber, method));
    static_cast<EventSubscriber*>(subscriber)->AttachSource(this);
}

template <class Arg>
void QDEventSource<Arg>::Append(std::unique_ptr<MemberDelegate<Arg>> delegate) {
    ScopedLock lock(this);
    m_entries.push_back(std::make_shared<Entry>(std::move(delegate)));
}

template <class Arg>
void QDEventSource<Arg>::Fire(Arg arg) {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        ScopedLock lock(this);
        snapshot = m_entries;
    }
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    for (const auto& entry : snapshot) {
        if (!*alive) return;  // a handler destroyed the source: touch nothing of it
        if (entry->removed) continue;
        entry->delegate->Invoke(arg);
    }
}

template <class Arg>
void QDEventSource<Arg>::Disconnect(EventSubscriber* subscriber) {
    {
        ScopedLock lock(this);
        std::erase_if(m_entries, [subscriber](const std::shared_ptr<Entry>& entry) {
            if (entry->delegate->GetTarget() != subscriber) return false;
            entry->removed = true;
            return true;
        });
    }
    if (subscriber != nullptr) subscriber->DetachSource(this);
}

template <class Arg>
void QDEventSource<Arg>::CopySubscriptions(EventSubscriber* from, EventSubscriber* to) {
    if (from == nullptr || to == nullptr) return;
    std::vector<std::unique_ptr<MemberDelegate<Arg>>> copies;
    {
        ScopedLock lock(this);
        for (const auto& entry : m_entries) {
            if (entry->delegate->GetTarget() != from) continue;
            if (auto copy = entry->delegate->Duplicate(to)) copies.push_back(std::move(copy));
        }
    }
    if (copies.empty()) return;
    for (auto& copy : copies) Append(std::move(copy));
    to->AttachSource(this);
}

template <class Arg>
size_t QDEventSource<Arg>::DelegateCount() {
    ScopedLock lock(this);
    return m_entries.size();
}
