// CTaskListWnd: the scrolling list of task rows inside the task dialog: one row per task the
// dialog puts in (picture band by type, name, description, progress, rewards, remaining time and
// an action button), the countdown of running tasks once a minute, and the notices to its owner
// (WM_TASKLISTNOTIFY, posted: wParam the task id, lParam a TaskAction). It paints only the rows
// that meet the visible band, from their layout. User-interface thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "data/Catalogues.h"
#include "platform/WindowMessage.h"
#include "service/TaskListItem.h"
#include "skin/DeferredImage.h"
#include "util/Color.h"

class CScrollWnd;

// The list's six colours.
struct TaskListColours {
    COLORREF background = 0, name = 0, dsp = 0, progress = 0, rewards = 0, lefttime = 0;
};

class CTaskListWnd : public QWidget, public Platform::IMsgReceiver {
  public:
    static constexpr int kScrollId = 1;
    static constexpr int kCountdownTimer = 1001;
    static constexpr int kCountdownMs = 60000;
    static constexpr int kLineStep = 50;
    static constexpr int kScrollStrip = 14;

    explicit CTaskListWnd(QWidget* parent = nullptr);
    ~CTaskListWnd() override;

    // The receiver of the notices (a Platform::IMsgReceiver); null: nothing is posted.
    void SetOwner(QObject* owner) { m_owner = owner; }
    // Folder and colours; "type.png" and "btn.png" measured; the scroll bar; the countdown.
    void Init(const std::string& skinFolder, const TaskListColours& colours);
    void ReloadSkin(const std::string& skinFolder, const TaskListColours& colours);
    // The catalogue, as a whole.
    void SetTaskInfos(std::map<int32_t, TaskInfo> infos) { m_infos = std::move(infos); }
    // A row's state, made from the catalogue when new; unknown ids are ignored. Not redrawn:
    // the caller rebuilds.
    void SetTask(int id, int status, int progress, int lefttime);
    void RemoveTask(int id);
    void ClearTasks();
    // The catalogue's entry; id -1 when the id is unknown.
    TaskInfo GetTaskInfo(int id) const;
    // Lays the rows out and repaints.
    void RebuildList();
    // Timer 1001's tick: one minute off every running, counted row.
    void OnCountdownTimer();

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    // State the tests read.
    const std::map<int, TaskListItem>& Rows() const { return m_rows; }
    int ScrollOffset() const { return m_offset; }
    int ContentHeight() const { return m_contentHeight; }
    // The width the rows are shown in: the client, less the bar's strip when it scrolls.
    int VisibleWidth() const;
    CScrollWnd* ScrollBar() const { return m_scroll; }
    QTimer& CountdownTimer() { return m_countdown; }
    QSize RowSize() const { return m_rowSize; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void LoadImages();
    void DrawRow(QPainter& painter, const TaskListItem& row) const;
    int MaxOffset() const;
    void Notify(int id, TaskAction action);

    QObject* m_owner = nullptr;
    std::string m_skinFolder;
    TaskListColours m_colours;
    CDeferredImage m_type, m_btn;
    QSize m_rowSize, m_btnSize;
    CScrollWnd* m_scroll = nullptr;  // a child
    QTimer m_countdown;
    int m_offset = 0;
    int m_contentHeight = 0;
    std::map<int, TaskListItem> m_rows;
    std::map<int32_t, TaskInfo> m_infos;
};
