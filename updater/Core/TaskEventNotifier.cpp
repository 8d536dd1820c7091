/*
 * Posts task events to one window under the mutex that also guards the pointer, so once SetTarget
 * returns, no post to the previous window is still running or can start.
 */
#include "updater/Core/TaskEventNotifier.h"

#include "updater/Core/UpdaterMessages.h"

void TaskEventNotifier::SetTarget(QObject* window) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_target = window;
}

QObject* TaskEventNotifier::Target() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_target;
}

void TaskEventNotifier::Notify(int taskId, int code) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_target == nullptr) return;
    Platform::PostMsg(m_target, WM_UPDATE_TASK_EVENT, static_cast<WPARAM>(taskId),
                      static_cast<LPARAM>(code));
}
