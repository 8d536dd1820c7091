// QDListCtrl: the table of the updater's panel, one row per running update task (name, size,
// progress with percent and state, speed). It shows the tasks of the task manager it is given
// and owns none of them. The panel hands the list a task's events, and the task's row takes them
// one at a time. A row whose task ended posts WM_TASKROW_DONE to the list, which fires
// taskFinished {result, task, text} and removes the row; the owner of the tasks (the lobby link
// controller) answers the end and releases the task. A child window that paints itself; what the
// events change is painted at most once per refresh of the screen, however many come. A vertical
// QDScrollBar at its right edge appears when the rows do not fit.
//
// User-interface thread only; the tasks' events cross from their workers through the task's
// queue.
#pragma once

#include <QFont>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "updater/Core/EventSubscriber.h"
#include "updater/Core/QDEventSource.h"
#include "updater/Core/UpdaterMessages.h"
#include "updater/ui/DownloadTaskRow.h"
#include "util/Color.h"

class QDScrollBar;
class UpdateTask;
class UpdateTaskManager;
struct SkinImage;

// The argument of the list's task-finished event.
struct TaskFinished {
    int result = 0;  // 0 done, 1 failed, 2 cancelled
    // Held by the event: a handler (the tasks' owner) may release the task from its manager
    // while later handlers still read it.
    std::shared_ptr<const UpdateTask> task;
    std::string text;
};

// The five colours of the list in a skin set: the selected row, the hovered row, the row
// stripes, the header text, the column lines.
struct ListColours {
    COLORREF selected;
    COLORREF hovered;
    COLORREF stripe;
    COLORREF header;
    COLORREF line;
};

class QDListCtrl : public QWidget, public Platform::IMsgReceiver, public EventSubscriber {
  public:
    static constexpr int kControlId = 1221;
    static constexpr int kHeaderHeight = 25;
    static constexpr int kRowHeight = 21;
    static constexpr int kMarginLeft = 1;
    static constexpr int kMarginRight = 1;
    static constexpr int kMarginBottom = 1;

    // The colours of a skin set: skin id 2 the second set, any other the first.
    static ListColours ColoursForSkin(int skinId);
    // The colours every list paints with, from the next paint on (the application sets them
    // with the skin set); the first set until then.
    static void SetColours(const ListColours& colours);
    static ListColours Colours();

    QDListCtrl();
    ~QDListCtrl() override;

    // Becomes a visible child of the parent, titled "DownloadList", without a size (the parent
    // places it); makes the font, the images and the scroll bar.
    void Create(QWidget* parent);
    void AddColumn(int width, const std::string& title);
    // A new row under the next row id of the process (the first is 1); the first row of an
    // empty list is selected. The row id.
    int AddTaskRow();
    // The row takes the task's id and one of its events; false when the task had none (or there
    // is no such row). The list is redrawn at its next frame in any case.
    bool OnTaskEvent(int rowId, UpdateTask* task);
    DownloadTaskRow* FindRow(int rowId) const;
    // Reports the selected row's task as cancelled, after asking, and removes the row; 0
    // without a selected row.
    LRESULT CancelSelected();
    void RemoveRow(int rowId);
    // Consumes one event of the task into the row.
    // false when the task had no event.
    bool UpdateRowFromEvent(DownloadTaskRow* row, UpdateTask* task);
    void LoadSkinImages();
    // The tasks the rows show; the list only looks them up. It must outlive the list or be
    // replaced here before it goes.
    void SetTaskManager(const UpdateTaskManager* manager) { m_manager = manager; }

    // The row under a point of the client area, or null (the header holds none).
    DownloadTaskRow* RowAtPoint(QPoint point) const;

    // "%0.1fKB" below 1048576 bytes, else "%0.1fMB"; "-" for 0 or less.
    static std::string FormatSize(int64_t bytes);
    // The same per second ("KB/秒", "MB/秒").
    static std::string FormatSpeed(int64_t bytesPerSecond);

    // How the list asks before it cancels a task; true for Yes. A message box by default.
    using Confirmer =
        std::function<bool(QWidget* owner, const std::string& text, const std::string& caption)>;
    void SetConfirmer(Confirmer confirmer) { m_confirmer = std::move(confirmer); }

    // WM_TASKROW_DONE, WM_VSCROLL (from its bar), WM_QDUI_SKINCHANGED.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    QDEventSource<TaskFinished> taskFinished;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<std::unique_ptr<DownloadTaskRow>>& Rows() const { return m_rows; }
    DownloadTaskRow* SelectedRow() const { return m_selected; }
    DownloadTaskRow* HoveredRow() const { return m_hovered; }
    int ScrollOffset() const { return m_offset; }
    // The largest offset: the rows' height less what the list shows of them.
    int MaxOffset() const;
    QDScrollBar* ScrollBar() const { return m_scrollBar; }
    // How long the list waits after a change of the rows before it paints it: one refresh of
    // its screen (60 per second where the screen does not tell).
    int FrameInterval() const;
    struct Column {
        int width;
        std::string title;
    };
    const std::vector<Column>& Columns() const { return m_columns; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    LRESULT OnTaskRowDone(int rowId, int code);
    void OnVScroll(int code, int position);
    // Sets the offset within [0, MaxOffset()] and repaints when it changed.
    void ScrollTo(int offset);
    // Places the bar at the right edge with the content's height, the page and the offset.
    void UpdateScrollBar();
    void PostRowDone(const DownloadTaskRow& row, int code);
    // A repaint at the next frame; the changes until then are painted with it.
    void ScheduleRepaint();
    void DrawHeader(QDCanvas& canvas);
    void DrawGrid(QDCanvas& canvas, const ListColours& colours);

    QDScrollBar* m_scrollBar = nullptr;  // a child: Qt deletes it
    int m_offset = 0;
    std::vector<Column> m_columns;
    const SkinImage* m_background = nullptr;
    const SkinImage* m_columnLine = nullptr;
    DownloadTaskRow* m_selected = nullptr;
    DownloadTaskRow* m_hovered = nullptr;
    std::vector<std::unique_ptr<DownloadTaskRow>> m_rows;
    std::map<int, DownloadTaskRow*> m_index;
    QFont m_font;
    const UpdateTaskManager* m_manager = nullptr;  // not owned
    Confirmer m_confirmer;
    QTimer m_frame;  // single shot: the repaint of what the events changed
};
