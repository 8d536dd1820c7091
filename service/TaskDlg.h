// CTaskDlg: the task window: four tabs (all tasks, to accept, accepted, finished) with count
// badges above the task list. It keeps the latest state the server reported of every task
// (CTaskBoard), fills the list for the open tab, sets the main window's task badge, and turns the
// list's notices into MSGPLAYERTASKACT requests. Built once by the main window from "task\".
// User-interface thread only.
#pragma once

#include <map>
#include <string>

#include "data/PlayerRecords.h"
#include "platform/WindowMessage.h"
#include "service/TaskBoard.h"
#include "service/TaskListWnd.h"
#include "skin/SkinWindow.h"

class IServiceOwner;

class CTaskDlg : public CSkinWindow<QDialog>, public Platform::IMsgReceiver {
  public:
    enum : int { kTabAll = 1002, kTabWait = 1003, kTabGot = 1004, kTabFinish = 1005 };
    static constexpr int kListId = 1160;
    static constexpr Rect kListRect{20, 109, 548, 442};
    static constexpr int kDragBand = 55;

    explicit CTaskDlg(QWidget* parent = nullptr);
    ~CTaskDlg() override;

    // The main window: requests, message boxes and its badge 1021; null skips them.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    // One reported task; the reporter rebuilds the list after the batch.
    void UpdateTaskState(const TaskProgress& p);
    // After the last state of a report: the list laid out and repainted.
    void RefreshTaskList();
    // The definition; id -1 when unknown.
    TaskInfo GetTaskInfo(int id) const;
    CTaskListWnd* TaskList() const { return m_list; }
    void OnBtnClick(int id) override;
    // WM_TASKLISTNOTIFY from the list.
    void OnTaskListNotify(int id, int action);
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    int OpenTab() const;
    const CTaskBoard& Board() const { return m_board; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  private:
    TaskListColours ReadColours() const;
    void UpdateBadges();

    IServiceOwner* m_owner = nullptr;
    CTaskListWnd* m_list = nullptr;  // a child
    CTaskBoard m_board;
};
