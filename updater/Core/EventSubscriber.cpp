/*
 * Tracks the sources a subscriber is connected to, so that its destructor can disconnect it from
 * each of them.
 */
#include "updater/Core/EventSubscriber.h"

#include <utility>

#include "updater/Core/QDEventSource.h"

EventSubscriber::~EventSubscriber() { DisconnectAll(); }

void EventSubscriber::AttachSource(QDEventSourceBase* source) {
    ScopedLock lock(this);
    m_sources.insert(source);
}

void EventSubscriber::DetachSource(QDEventSourceBase* source) {
    ScopedLock lock(this);
    m_sources.erase(source);
}

void EventSubscriber::DisconnectAll() {
    std::set<QDEventSourceBase*> sources;
    {
        ScopedLock lock(this);
        // Taken out first: each Disconnect detaches its source from this set again.
        sources = std::exchange(m_sources, {});
    }
    // Runs with the lock released and over the local copy, since the erase in DetachSource would
    // invalidate an iteration over m_sources.
    for (QDEventSourceBase* source : sources) source->Disconnect(this);
}

bool EventSubscriber::IsAttachedTo(const QDEventSourceBase* source) {
    ScopedLock lock(this);
    // The set holds non-const pointers; the cast only serves the lookup.
    return m_sources.count(const_cast<QDEventSourceBase*>(source)) != 0;
}

size_t EventSubscriber::SourceCount() {
    ScopedLock lock(this);
    return m_sources.size();
}
