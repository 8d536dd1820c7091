// UpdateTaskManager: owns every update task of the updater by id, and the download servers that
// the lobby announced. The lobby link controller owns the one manager of the process; the panel
// that shows its tasks sets its target window, which receives WM_UPDATE_TASK_EVENT for every
// queued task event.
// User-interface thread only, apart from what the tasks' workers reach through the shared event
// notifier.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "updater/Core/DownLoader.h"
#include "updater/Core/DownloadServerList.h"
#include "updater/Core/UpdateTask.h"

class QObject;
class TaskEventNotifier;

class UpdateTaskManager {
  public:
    UpdateTaskManager();
    // Clears the target first, so that no worker posts to a window that is going; then stops
    // and releases every task in id order.
    virtual ~UpdateTaskManager();
    UpdateTaskManager(const UpdateTaskManager&) = delete;
    UpdateTaskManager& operator=(const UpdateTaskManager&) = delete;

    // The window that receives the task events (a Platform::IMsgReceiver); null for none. The
    // window must outlive the manager or be replaced here before it goes.
    void SetTargetWindow(QObject* window);
    QObject* TargetWindow() const;

    // Creates and initialises a task (not started) under a new id: 2034 for the first task of
    // the process, then one more each time; ids are never given again.
    int AddTask(const std::string& key, const std::string& displayName, int requestTag,
                const std::string& listPath, const std::string& netFolder,
                const std::string& localFolder, const std::string& tempFolder, int kind);
    // The task of the id, or null. The pointer stays valid until the task is removed.
    UpdateTask* GetTask(int id) const;
    // Stops the task and releases it; nothing for an id that is not there.
    void RemoveTask(int id);

    // Appends one announced download server; tasks added afterwards use it.
    void AddServer(const std::string& name, const std::string& address, int group, int second);
    const std::vector<DownloadServer>& Servers() const { return m_servers; }
    // The connect and low-speed time-outs of the transfers of tasks added afterwards
    // (kUpdaterTimeouts unless a test shortens them).
    void SetDownloadTimeouts(const DownloadTimeouts& timeouts) { m_timeouts = timeouts; }
    const DownloadTimeouts& GetDownloadTimeouts() const { return m_timeouts; }

    const std::map<int, std::shared_ptr<UpdateTask>>& GetTaskMap() const { return m_tasks; }

    // Posts WM_UPDATE_TASK_EVENT for the task's event to the target window. Any thread.
    void NotifyTaskEvent(int taskId, int code);
    const std::shared_ptr<TaskEventNotifier>& Notifier() const { return m_notifier; }

  private:
    std::map<int, std::shared_ptr<UpdateTask>> m_tasks;
    std::vector<DownloadServer> m_servers;
    DownloadTimeouts m_timeouts = kUpdaterTimeouts;
    std::shared_ptr<TaskEventNotifier> m_notifier;
};
