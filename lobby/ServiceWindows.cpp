/*
 * Passes task and wheel calls to dialogs that are looked up in the owner on every call. While a
 * dialog does not exist, its updates are dropped, not kept for later.
 */
#include "lobby/ServiceWindows.h"

#include "lobby/LobbyDlg.h"
#include "service/BigWheelDlg.h"
#include "service/TaskDlg.h"

std::optional<TaskInfo> CServiceWindows::GetTaskInfo(int taskId) {
    // Without a task window the answer is nullopt, not an empty TaskInfo.
    if (m_owner.TaskDlg() == nullptr) return std::nullopt;
    return m_owner.TaskDlg()->GetTaskInfo(taskId);
}

void CServiceWindows::UpdateTaskState(const TaskProgress& task) {
    if (m_owner.TaskDlg() != nullptr) m_owner.TaskDlg()->UpdateTaskState(task);
}

void CServiceWindows::RebuildTaskList() {
    if (m_owner.TaskDlg() != nullptr) m_owner.TaskDlg()->RefreshTaskList();
}

void CServiceWindows::StartSpin(int prizeId) {
    if (m_owner.BigWheelDlg() != nullptr) m_owner.BigWheelDlg()->StartSpin(prizeId);
}

void CServiceWindows::OnSpinRefused() {
    if (m_owner.BigWheelDlg() != nullptr) m_owner.BigWheelDlg()->OnSpinRefused();
}
