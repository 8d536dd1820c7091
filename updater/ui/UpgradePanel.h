// UpgradePanel: the updater's visible window: a title band with a close and a minimize button,
// the download list and a cancel button. It shows the tasks of the lobby link controller, which
// owns them and their manager: the tasks post their events to the panel, and its list shows
// them. It owns the install window that replaces it during a lobby install, and drives the tray
// icon of the hidden main dialog.
//
// User-interface thread only; the tasks' workers reach it only through WM_UPDATE_TASK_EVENT.
#pragma once

#include <QPoint>
#include <QTimer>
#include <memory>
#include <set>
#include <string>

#include "updater/Core/UpdateEvent.h"
#include "updater/ui/InstallWnd.h"
#include "updater/ui/QDButton.h"
#include "updater/ui/QDHostWnd.h"
#include "updater/ui/QDImageWidget.h"
#include "updater/ui/QDLabel.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/TrayIcon.h"

class UpdateTaskManager;
class UpdaterApp;

class UpgradePanel : public QDHostWnd {
  public:
    static constexpr char kTitle[] = "自动更新";
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 187;
    // The title band drags the window, but for the buttons' part at its right.
    static constexpr int kCaptionHeight = 27;
    static constexpr int kButtonsWidth = 75;
    // Main dialog commands the panel posts.
    static constexpr WPARAM kCmdExit = 32776;

    explicit UpgradePanel(UpdaterApp& app);
    ~UpgradePanel() override;

    // Remembers the main dialog (the receiver of the panel's commands and the tray icon's
    // owner) and makes the panel's window: a frameless tool window, not yet placed or shown.
    bool CreatePanelWindow(QObject* mainDialog);
    // Gives the panel and its list the tasks to show (the controller's manager, which must
    // outlive the panel), makes this window the tasks' event target until the panel goes, and
    // adds the list's four columns.
    void InitTaskList(UpdateTaskManager& manager);

    // Adds the tray icon; where the desktop has a tray, the panel is kept out of the task bar
    // and its minimize button hides it to the tray, else it minimises as a window does.
    void AddTrayIcon(QObject* window, UINT message);
    void RemoveTrayIcon(QObject* window);
    // The tray icon shows in a tray of the desktop.
    bool InTray() const { return m_inTray; }
    // The balloon "提示" with the text (at most 255 bytes of GBK) for 3 seconds.
    void ShowBalloon(QObject* window, const std::string& text);
    // Replaces the system's tray icon (tests).
    void SetTrayIcon(std::unique_ptr<ITrayIcon> tray) { m_tray = std::move(tray); }

    void SetInstallText(const std::string& text);
    // The tray icon goes, the panel hides and the install window shows on top.
    void ShowInstallWindow();
    // WM_UPDATE_TASK_EVENT: the task's events are taken at the list's next frame (TakeEvents),
    // so that the events of many files that come meanwhile cost one turn.
    LRESULT OnTaskEvent(int taskId);
    // The row of each announced task takes its events, in order, until its queue is empty;
    // during the copy's lobby install the install window follows each of them.
    void TakeEvents();
    void UpdateInstallWindow(const UpdateEvent& event);

    // Whether a point of the client area drags the window (the title band, not its buttons).
    static bool IsCaption(QPoint point, int clientWidth);

    bool CreateWidgets() override;
    void OnSkinChanged() override;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    void OnCloseClick(QDButton* button);
    void OnMinimizeClick(QDButton* button);
    void OnCancelClick(QDButton* button);

    QDListCtrl& List() { return m_list; }
    InstallWnd* GetInstallWnd() const { return m_installWnd.get(); }
    QDButton& CloseButton() { return m_closeButton; }
    QDButton& MinimizeButton() { return m_minimizeButton; }
    QDButton& CancelButton() { return m_cancelButton; }
    const QDLabel& Title() const { return m_title; }

  protected:
    bool OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    UpdaterApp& m_app;
    UpdateTaskManager* m_tasks = nullptr;  // not owned: the controller's
    QDListCtrl m_list;
    QDButton m_cancelButton;
    QDButton m_closeButton;
    QDButton m_minimizeButton;
    QDImageWidget m_background;
    QDLabel m_title;
    QObject* m_mainDialog = nullptr;  // not owned
    std::unique_ptr<InstallWnd> m_installWnd;
    std::unique_ptr<ITrayIcon> m_tray;
    bool m_inTray = false;
    std::set<int> m_announced;  // tasks whose events wait for the next frame
    QTimer m_eventFrame;        // single shot: TakeEvents
    bool m_dragging = false;
    QPoint m_dragOffset;  // from the press to the window's top-left
};
