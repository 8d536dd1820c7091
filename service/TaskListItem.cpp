/*
 * Implements a list row's state without any drawing. FromInfo copies the definition, SetState adds
 * the reported values, and Place must give the rectangles before the mouse methods can hit the
 * button. The mouse methods and CountDown return whether to repaint.
 */
#include "service/TaskListItem.h"

#include "util/StringUtil.h"

namespace {
bool Inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
}  // namespace

TaskListItem TaskListItem::FromInfo(const TaskInfo& info) {
    TaskListItem row;
    row.id = info.id;
    row.type = info.type;
    row.showlefttime = info.showlefttime;
    row.name = info.name;
    row.dsp = info.dsp;
    row.total = info.total;
    row.rewards = info.rewards;
    return row;
}

void TaskListItem::SetState(int newStatus, int newProgress, int newLefttime) {
    status = newStatus;
    // Only status 2 forces the total; status 4 shows the reported progress.
    progress = newStatus == 2 ? total : newProgress;
    lefttime = newLefttime;
    timeUpPosted = false;
}

std::string TaskListItem::LeftTimeText() const {
    std::string text = "剩余时间：";
    // 135 minutes give 2小时 and 15分钟; 60 give the hours alone, and 0 or less just the label. The
    // text is copied because FormatString writes into the string it would otherwise be reading.
    if (lefttime / 60 > 0) FormatString(text, "%s%d小时", std::string(text).c_str(), lefttime / 60);
    if (lefttime % 60 > 0) FormatString(text, "%s%d分钟", std::string(text).c_str(), lefttime % 60);
    return text;
}

void TaskListItem::Place(int index, int w, int h, int bw, int bh) {
    rowRect = Rect{0, h * index, w, h * (index + 1)};
    // With w 500, h 120 and a button of 80 x 30, row 1 spans y 120 to 240 and its button is 405,
    // 195 to 485, 225.
    buttonRect = Rect{w - bw - 15, h * (index + 1) - bh - 15, w - 15, h * (index + 1) - 15};
}

bool TaskListItem::MouseMove(int x, int y) {
    const int old = buttonState;
    if (Inside(buttonRect, x, y)) {
        if (buttonState == 0) buttonState = 1;
    } else if (buttonState == 1 || buttonState == 2) {
        buttonState = 0;
    }
    return old != buttonState;
}

bool TaskListItem::MouseDown(int x, int y) {
    const int old = buttonState;
    if (Inside(buttonRect, x, y)) {
        if (buttonState == 0 || buttonState == 1) buttonState = 2;
    } else if (buttonState == 1 || buttonState == 2) {
        buttonState = 0;
    }
    return old != buttonState;
}

bool TaskListItem::MouseUp(int x, int y, std::optional<TaskAction>* notify) {
    const int old = buttonState;
    if (Inside(buttonRect, x, y)) {
        if (buttonState == 0 || buttonState == 2) {
            buttonState = 1;
            // Other statuses leave *notify untouched, so the caller must pass it empty.
            if (status == 0) *notify = kTaskAccept;
            if (status == 4) *notify = kTaskClaim;
        }
    } else if (buttonState != 2) {
        buttonState = 0;
    }
    return old != buttonState;
}

bool TaskListItem::CountDown(bool* timeUp) {
    *timeUp = false;
    if (!showlefttime || status != 1) return false;
    --lefttime;
    // From 2 minutes, the second tick reaches 0 and reports; later ticks go below 0 silently until
    // SetState clears the flag.
    if (lefttime < 1 && !timeUpPosted) {
        timeUpPosted = true;
        *timeUp = true;
    }
    return true;
}
