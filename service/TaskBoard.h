// CTaskBoard: the task dialog's store of the task states the server reported, with the rules
// of its four tabs and badges: which rows the open tab shows, and what a new state does to
// them. Also what a time-up costs: one request per report. User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "data/PlayerRecords.h"

class CTaskBoard {
  public:
    enum Tab : int { kTabAll = 1002, kTabWait = 1003, kTabGot = 1004, kTabFinish = 1005 };
    struct Badges {
        int all = 0, wait = 0, got = 0, finish = 0;
    };
    // What a stored state does to the list of the open tab.
    enum class ListChange { kNone, kSet, kRemove };

    // Stores the state; returns what the open tab's list must do with it.
    ListChange Update(const TaskProgress& p, int openTab);
    // The states the tab lists, in ascending task id.
    std::vector<TaskProgress> ForTab(int tab) const;
    Badges Count() const;
    // True once per task between two reports: the time-up request may go out.
    bool TakeTimeUp(int id);

    static bool Shows(int tab, int status);
    const std::map<int, TaskProgress>& States() const { return m_states; }

  private:
    std::map<int, TaskProgress> m_states;
    std::set<int> m_timeUpSent;
};
