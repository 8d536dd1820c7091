// UpdateEvent: one progress or end event of an update task, queued by the task's worker thread
// and taken by the user-interface thread (UpdateTask::PostEvent, UpdateTask::PopEvent); with the
// event codes and the task kinds.
#pragma once

#include <cstdint>
#include <string>

enum TaskEventCode : int {
    TASKEVT_FILE_COMPARED = 1,      // text: file; done, total: zip sizes compared, of all
    TASKEVT_CANCELLED = 2,          // terminal; text: why
    TASKEVT_UP_TO_DATE = 3,         // terminal
    TASKEVT_FILE_PROGRESS = 4,      // text: file; speed; current, currentTotal
    TASKEVT_SPEED = 5,              // as TASKEVT_FILE_PROGRESS, at most every 500 ms
    TASKEVT_DOWNLOAD_PROGRESS = 6,  // text: file; current, currentTotal: its zip size; done, total
    TASKEVT_INSTALL_PROGRESS = 7,   // text: file; done, total: zip sizes installed, of all
    TASKEVT_ERROR = 8,              // terminal; text: the error
    TASKEVT_DONE = 9,               // terminal
};

// No event follows a terminal one.
constexpr bool IsTerminalTaskEvent(int code) {
    return code == TASKEVT_CANCELLED || code == TASKEVT_UP_TO_DATE || code == TASKEVT_ERROR ||
           code == TASKEVT_DONE;
}

// Task kinds are bit flags; module requests use both.
enum TaskKind : int {
    kTaskDownload = 1,  // fetch the update list and the packages
    kTaskInstall = 2,   // unpack the downloaded packages into the installation
};

struct UpdateEvent {
    int taskId = 0;
    int code = 0;
    int speed = 0;  // average download speed, bytes per second
    std::string taskName;
    std::string text;
    // Byte counts; 64 bits so that totals of large modules cannot overflow.
    int64_t current = 0;
    int64_t currentTotal = 0;
    int64_t done = 0;
    int64_t total = 0;
};
