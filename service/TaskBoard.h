// CTaskBoard: the task dialog's store of the task states the server reported, with the rules
// of its four tabs and badges: which rows the open tab shows, and what a new state does to
// them. Also what a time-up costs: one request per report. User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct TaskEntry;

// The reported state of one task.
struct TaskProgress {
    int id = 0;
    int status = 0;  // 0 can be accepted, 1 running, 2 finished, 4 reward can be claimed
    int progress = 0;
    int lefttime = 0;  // remaining minutes
};

// One record of MSGPLAYERTASKINFO as the dialog takes it, at nowSeconds since 1970: id, status
// and end time from the base values, progress from the groups the mask selects.
TaskProgress TaskProgressFromEntry(const TaskEntry& entry, int64_t nowSeconds);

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
