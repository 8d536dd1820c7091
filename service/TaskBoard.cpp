#include "service/TaskBoard.h"

#include "lobby/protocol/CommonBodies.h"

TaskProgress TaskProgressFromEntry(const TaskEntry& entry, int64_t nowSeconds) {
    TaskProgress p;
    p.id = entry.base[2];
    p.status = entry.base[5];
    p.lefttime = static_cast<int>((static_cast<int64_t>(entry.base[4]) - nowSeconds) / 60);
    const int mask = entry.mask;
    if (mask & 0x3) {
        p.progress = 0;
    } else if (mask & 0x4) {
        const int sub = entry.group4[0];
        if (sub & 0x1) {
            p.progress = entry.group4[4] + entry.group4[5] + entry.group4[6];
        } else if (sub & 0x2) {
            p.progress = entry.group4[4];
        } else if (sub & 0x4) {
            p.progress = entry.group4[3];
        }
    } else if (!(mask & 0x8) && (mask & 0x20)) {
        p.progress = entry.group20[4];
    }
    return p;
}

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
    auto found = m_states.find(p.id);
    const int old = found == m_states.end() ? p.status : found->second.status;
    m_states[p.id] = p;
    m_timeUpSent.erase(p.id);
    if (openTab == kTabAll) return ListChange::kSet;
    if (openTab != kTabWait && openTab != kTabGot && openTab != kTabFinish)
        return ListChange::kNone;
    if (Shows(openTab, p.status)) return ListChange::kSet;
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
