/*
 * Keeps the last reported state per task and derives tab contents and badge counts from it. Update
 * also rearms TakeTimeUp for the task, so each report permits one more time-up request.
 */
#include "service/TaskBoard.h"

bool CTaskBoard::Shows(int tab, int status) {
    switch (tab) {
        case kTabAll:
            return true;
        case kTabWait:
            return status == 0;
        case kTabGot:
            return status == 1;
        case kTabFinish:
            return status == 2 || status == 4;
        default:
            return false;
    }
}

CTaskBoard::ListChange CTaskBoard::Update(const TaskProgress& p, int openTab) {
    auto found = m_states.find(p.taskId);
    // Read before the store below overwrites it. A first report counts as its own old status, so
    // it never yields kRemove.
    const int old = found == m_states.end() ? p.status : found->second.status;
    m_states[p.taskId] = p;
    m_timeUpSent.erase(p.taskId);
    if (openTab == kTabAll) return ListChange::kSet;
    if (openTab != kTabWait && openTab != kTabGot && openTab != kTabFinish)
        return ListChange::kNone;
    if (Shows(openTab, p.status)) return ListChange::kSet;
    // With the wait tab open, a task going from 0 to 1 is no longer shown but was, so its row must
    // go.
    if (Shows(openTab, old)) return ListChange::kRemove;
    return ListChange::kNone;
}

std::vector<TaskProgress> CTaskBoard::ForTab(int tab) const {
    std::vector<TaskProgress> out;
    for (const auto& [id, p] : m_states)
        if (Shows(tab, p.status)) out.push_back(p);
    return out;
}

CTaskBoard::Badges CTaskBoard::Count() const {
    Badges b;
    b.all = static_cast<int>(m_states.size());
    for (const auto& [id, p] : m_states) {
        if (p.status == 0) ++b.wait;
        if (p.status == 1) ++b.got;
        if (p.status == 2 || p.status == 4) ++b.finish;
    }
    return b;
}

bool CTaskBoard::TakeTimeUp(int id) { return m_timeUpSent.insert(id).second; }
