// TaskEventNotifier: where task events are announced. It posts WM_UPDATE_TASK_EVENT to the
// target window (a receiver of the window-message layer) for a task whose queue holds events
// not yet announced (UpdateTask::PostEvent). The manager and every task share it, so that a
// worker that outlives its task and its manager still posts safely: once the target is
// cleared, nothing is posted.
// Thread-safe: the target is set on the user-interface thread, Notify is called by workers.
#pragma once

#include <mutex>

class QObject;

class TaskEventNotifier {
  public:
    // The window must stay alive until it is replaced or cleared here.
    void SetTarget(QObject* window);
    QObject* Target() const;
    // Posts WM_UPDATE_TASK_EVENT (wParam the id, lParam the code); nothing without a target.
    void Notify(int taskId, int code);

  private:
    mutable std::mutex m_lock;  // held while a message is posted
    QObject* m_target = nullptr;
};
