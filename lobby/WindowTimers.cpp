/*
 * Keeps one QTimer per id, made on first use and reused after that. Stopping leaves the entry in
 * the map, so whether an id runs is asked of its timer.
 */
#include "lobby/WindowTimers.h"

#include <QTimer>
#include <algorithm>

CWindowTimers::CWindowTimers(QObject* context, Handler handler)
    : m_context(context), m_handler(std::move(handler)) {}

CWindowTimers::~CWindowTimers() = default;

void CWindowTimers::SetTimer(int id, int periodMs) {
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // Connected only on creation; connecting at each restart would call the handler several
        // times per timeout.
        QObject::connect(timer.get(), &QTimer::timeout, m_context, [this, id] { m_handler(id); });
    }
    timer->start(std::max(periodMs, 0));
}

void CWindowTimers::KillTimer(int id) {
    const auto it = m_timers.find(id);
    if (it != m_timers.end()) it->second->stop();
}

void CWindowTimers::KillAll() {
    for (auto& [id, timer] : m_timers) timer->stop();
}

bool CWindowTimers::IsSet(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// IsSet has found the entry, so at() cannot throw.
int CWindowTimers::Interval(int id) const { return IsSet(id) ? m_timers.at(id)->interval() : -1; }
