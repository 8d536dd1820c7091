/*
 * Creates the update tasks, keeps them by id and ends them, while one shared notifier carries
 * their events to the target window. AddTask only registers a task; the caller gets it through
 * GetTask and starts it. Removal and destruction both call Stop before the map lets its reference
 * go.
 */
#include "updater/Core/UpdateTaskManager.h"

#include <atomic>

#include "updater/Core/TaskEventNotifier.h"

namespace {

// Ids of the process; the first task gets 2034.
std::atomic<int> g_lastTaskId{2033};

}  // namespace

UpdateTaskManager::UpdateTaskManager() : m_notifier(std::make_shared<TaskEventNotifier>()) {}

UpdateTaskManager::~UpdateTaskManager() {
    m_notifier->SetTarget(nullptr);
    // The tasks are stopped one after another, so the waits add up: two workers that do not react
    // take 2 x 3000 ms at the default time-out.
    for (auto& [id, task] : m_tasks) task->Stop();
    m_tasks.clear();
}

void UpdateTaskManager::SetTargetWindow(QObject* window) { m_notifier->SetTarget(window); }

QObject* UpdateTaskManager::TargetWindow() const { return m_notifier->Target(); }

int UpdateTaskManager::AddTask(const std::string& key, const std::string& displayName,
                               int requestTag, const std::string& listPath,
                               const std::string& netFolder, const std::string& localFolder,
                               const std::string& tempFolder, int kind) {
    const int id = ++g_lastTaskId;
    auto task = std::make_shared<UpdateTask>(this, id);
    task->Init(key, displayName, requestTag, listPath, netFolder, localFolder, tempFolder, kind);
    m_tasks.emplace(id, std::move(task));
    return id;
}

UpdateTask* UpdateTaskManager::GetTask(int id) const {
    const auto found = m_tasks.find(id);
    return found != m_tasks.end() ? found->second.get() : nullptr;
}

void UpdateTaskManager::RemoveTask(int id) {
    const auto found = m_tasks.find(id);
    if (found == m_tasks.end()) return;
    // Dropping the map's reference alone would not end a running worker, which holds one too.
    found->second->Stop();
    m_tasks.erase(found);
}

void UpdateTaskManager::AddServer(const std::string& name, const std::string& address, int group,
                                  int second) {
    m_servers.push_back(DownloadServer{name, address, group, second});
}

void UpdateTaskManager::NotifyTaskEvent(int taskId, int code) { m_notifier->Notify(taskId, code); }
