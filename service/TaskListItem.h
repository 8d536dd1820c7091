// TaskListItem: one row of the task list, with the rules that do not need the window: the
// row's layout, its remaining-time text, its action button under the mouse and its countdown.
// User-interface thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "data/Catalogues.h"
#include "util/Rect.h"

// What a row asks its owner for (WM_TASKLISTNOTIFY's lParam).
enum TaskAction : int { kTaskAccept = 0, kTaskTimeUp = 1, kTaskClaim = 2 };

struct TaskListItem {
    int id = -1;
    int type = 0;
    bool showlefttime = false;
    std::string name;
    std::string dsp;
    int total = 0;
    std::map<int32_t, int32_t> rewards;  // item id to count
    int status = 0;       // 0 can be accepted, 1 running, 2 finished, 4 reward can be claimed
    int progress = 0;     // the total when finished
    int lefttime = 0;     // remaining minutes
    int buttonState = 0;  // 0 normal, 1 under the mouse, 2 pressed
    // The time-up notice went out since the server last reported the task.
    bool timeUpPosted = false;
    Rect rowRect;
    Rect buttonRect;

    static TaskListItem FromInfo(const TaskInfo& info);
    // The reported state: progress shows the total once finished; a new report allows a new
    // time-up notice.
    void SetState(int newStatus, int newProgress, int newLefttime);
    // "剩余时间：" with the hours and minutes that are above 0.
    std::string LeftTimeText() const;
    // Row i of rows h high and w wide, with a button of bw by bh 15 pixels in from the
    // bottom-right corner.
    void Place(int index, int w, int h, int bw, int bh);
    // The mouse at a point in content coordinates. True when the button state changed.
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y);
    // A release; *notify receives the action the row asks for, if any.
    bool MouseUp(int x, int y, std::optional<TaskAction>* notify);
    // One minute of countdown. True when the row counts down (it is redrawn); *timeUp is set
    // for the first tick at or below 0 minutes since the last report.
    bool CountDown(bool* timeUp);
};
