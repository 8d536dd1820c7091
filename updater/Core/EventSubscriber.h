// EventSubscriber: the side of the updater's event mechanism that receives. It remembers the
// sources it is connected to, so that destroying either side removes the connection from both.
// Base of the controller, the widgets, the host windows and the download list.
//
// Threads: connections are made, fired and cut on one thread at a time (the user-interface
// thread in this program); the locks keep the lists whole, they do not order two threads.
#pragma once

#include <set>

#include "updater/Core/LockableObject.h"

class QDEventSourceBase;

class EventSubscriber : public LockableObject {
  public:
    EventSubscriber() = default;
    // DisconnectAll: no source keeps a delegate for this subscriber afterwards.
    ~EventSubscriber() override;

    // Adds the source to the set; a source is held once however often it is connected.
    void AttachSource(QDEventSourceBase* source);
    // Removes the source from the set (the source has no delegate for this subscriber left).
    void DetachSource(QDEventSourceBase* source);
    // Disconnects this subscriber from every source in the set, then empties it.
    void DisconnectAll();

    bool IsAttachedTo(const QDEventSourceBase* source);
    size_t SourceCount();

  private:
    std::set<QDEventSourceBase*> m_sources;
};
