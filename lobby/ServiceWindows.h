// CServiceWindows: the main window's own IPlayerWindows: it hands what the player handlers and
// request results tell on to the service windows that exist (the task window, the lucky wheel).
// User-interface thread.
#pragma once

#include "lobby/PlayerWindows.h"

class CLobbyDlg;

class CServiceWindows : public IPlayerWindows {
  public:
    explicit CServiceWindows(CLobbyDlg& owner) : m_owner(owner) {}

    std::optional<TaskInfo> GetTaskInfo(int taskId) override;
    void UpdateTaskState(const TaskProgress& task) override;
    void RebuildTaskList() override;
    void StartSpin(int prizeId) override;
    void OnSpinRefused() override;

  private:
    CLobbyDlg& m_owner;
};
