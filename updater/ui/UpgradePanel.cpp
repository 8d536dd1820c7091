#include "updater/ui/UpgradePanel.h"

#include <QMouseEvent>
#include <QWindow>

#include "platform/TaskBar.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/Core/UpdaterMessages.h"
#include "updater/ui/UpdaterApp.h"
#include "util/StringUtil.h"

namespace {

constexpr Qt::WindowFlags kPopupFlags = Qt::Tool | Qt::FramelessWindowHint;

}  // namespace

UpgradePanel::UpgradePanel(UpdaterApp& app)
    : m_app(app), m_tray(std::make_unique<SystemTrayIcon>()) {
    m_eventFrame.setSingleShot(true);
    QObject::connect(&m_eventFrame, &QTimer::timeout, this, [this] { TakeEvents(); });
}

UpgradePanel::~UpgradePanel() {
    // The tasks' events have no window to go to from here on.
    if (m_tasks != nullptr && m_tasks->TargetWindow() == this) m_tasks->SetTargetWindow(nullptr);
    m_installWnd.reset();
}

bool UpgradePanel::CreatePanelWindow(QObject* mainDialog) {
    m_mainDialog = mainDialog;
    setWindowIcon(UpdaterIcon());
    // What a window list or a task bar shows of it: the panel's own title, not a class name.
    return CreateEx(Rect{}, QString::fromUtf8(kTitle), kPopupFlags, nullptr);
}

bool UpgradePanel::OnCreate() {
    if (!QDHostWnd::OnCreate()) return false;
    // A window of its own, so that it stays when the panel hides.
    m_installWnd = std::make_unique<InstallWnd>();
    if (m_installWnd->Create(Rect{0, 0, InstallWnd::kWidth, InstallWnd::kHeight},
                             kPopupFlags | Qt::WindowStaysOnTopHint, nullptr)) {
        m_installWnd->setWindowIcon(UpdaterIcon());
        m_installWnd->CenterWindow();
        // The panel's pop-up: it stands on top until the install ends, with nothing to bring
        // back from a task bar.
        Platform::KeepOutOfTaskBar(m_installWnd.get());
    }
    m_list.Create(this);
    return CreateWidgets();
}

bool UpgradePanel::CreateWidgets() {
    m_closeButton.SetImageName("mainframe.btnclose");
    m_closeButton.click.Connect(this, &UpgradePanel::OnCloseClick);
    m_minimizeButton.SetImageName("mainframe.btnminimum");
    m_minimizeButton.click.Connect(this, &UpgradePanel::OnMinimizeClick);
    m_background.SetImage("mainframe.bkg", 10, 28, 9, 7);
    m_title.SetText(kTitle);
    m_title.SetSize(200, 20);
    m_title.SetFont(12, 700, "宋体");
    m_title.SetTextColor(RGB(0, 0, 0));
    m_cancelButton.SetImageName("mainframe.btncommon");
    m_cancelButton.SetText("取 消");
    m_cancelButton.click.Connect(this, &UpgradePanel::OnCancelClick);

    QDRootWidget& root = Root();
    root.AddChild(&m_background);
    root.AddChild(&m_title);
    root.AddChild(&m_closeButton);
    root.AddChild(&m_minimizeButton);
    root.AddChild(&m_cancelButton);
    return true;
}

void UpgradePanel::InitTaskList(UpdateTaskManager& manager) {
    m_tasks = &manager;
    m_list.SetTaskManager(&manager);
    manager.SetTargetWindow(this);
    m_list.AddColumn(105, "任务名");
    m_list.AddColumn(60, "大小");
    m_list.AddColumn(210, "进度");
    m_list.AddColumn(70, "速度");
}

void UpgradePanel::resizeEvent(QResizeEvent* event) {
    const int cx = width(), cy = height();
    m_closeButton.SetPosition(cx - 45, 0);
    m_minimizeButton.SetPosition(cx - 70, 0);
    m_background.SetRect(Rect{0, 0, cx, cy});
    m_title.SetPosition(8, 4);
    m_cancelButton.SetPosition(370, 154);
    m_list.setGeometry(5, 38, 450, 96);
    if (const std::optional<QRegion> region = m_background.BuildWindowRegion()) setMask(*region);
    QDHostWnd::resizeEvent(event);
}

bool UpgradePanel::IsCaption(QPoint point, int clientWidth) {
    return point.x() >= 0 && point.y() >= 0 && point.x() < clientWidth - kButtonsWidth &&
           point.y() < kCaptionHeight;
}

void UpgradePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsCaption(event->position().toPoint(), width())) {
        // The window manager moves it, as it moves any window by its title; where none does
        // (no window manager, offscreen), the panel follows the pointer itself.
        if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - pos();
        return;
    }
    QDHostWnd::mousePressEvent(event);
}

void UpgradePanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        if (event->buttons() & Qt::LeftButton)
            move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDHostWnd::mouseMoveEvent(event);
}

void UpgradePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging) {
        if (event->button() == Qt::LeftButton) m_dragging = false;
        return;
    }
    QDHostWnd::mouseReleaseEvent(event);
}

// A double click on the title band does nothing: the panel has no other size.
void UpgradePanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (IsCaption(event->position().toPoint(), width())) return;
    QDHostWnd::mouseDoubleClickEvent(event);
}

void UpgradePanel::AddTrayIcon(QObject* window, UINT message) {
    m_inTray = m_tray && m_tray->Add(window, message, "自动更新");
    // The tray icon stands for the program: the panel has no task-bar entry of its own. Without
    // a tray the task bar is the way back to it.
    if (m_inTray) Platform::KeepOutOfTaskBar(this);
}

void UpgradePanel::RemoveTrayIcon(QObject* /*window*/) {
    if (m_tray) m_tray->Remove();
    m_inTray = false;
}

void UpgradePanel::ShowBalloon(QObject* window, const std::string& text) {
    if (window == nullptr || !m_tray) return;
    m_tray->ShowBalloon("提示", TruncateGbk(text, 255), 3000);
}

void UpgradePanel::OnCloseClick(QDButton* /*button*/) {
    if (m_mainDialog != nullptr) {
        Platform::PostMsg(m_mainDialog, WM_COMMAND, kCmdExit, LPARAM{0});
    }
}

void UpgradePanel::OnMinimizeClick(QDButton* /*button*/) {
    // Hidden, it comes back only through the tray icon: without one it is minimised, as any
    // window is, and the task bar or the window manager brings it back.
    if (!m_inTray) {
        showMinimized();
        return;
    }
    hide();
    if (m_mainDialog != nullptr) ShowBalloon(m_mainDialog, "双击打开自动更新窗口!");
}

void UpgradePanel::OnCancelClick(QDButton* /*button*/) { m_list.CancelSelected(); }

void UpgradePanel::SetInstallText(const std::string& text) {
    if (m_installWnd) m_installWnd->SetStatusText(text);
}

void UpgradePanel::ShowInstallWindow() {
    if (m_mainDialog != nullptr) RemoveTrayIcon(m_mainDialog);
    hide();
    if (m_installWnd) {
        m_installWnd->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

LRESULT UpgradePanel::OnTaskEvent(int taskId) {
    if (m_tasks == nullptr || m_tasks->GetTask(taskId) == nullptr) return 0;
    m_announced.insert(taskId);
    if (!m_eventFrame.isActive()) m_eventFrame.start(m_list.FrameInterval());
    return 0;
}

void UpgradePanel::TakeEvents() {
    const std::set<int> announced = std::move(m_announced);
    m_announced.clear();
    for (const int taskId : announced) {
        // Looked up for every event: the row of a task that ended may end it meanwhile.
        for (UpdateTask* task; (task = m_tasks->GetTask(taskId)) != nullptr;) {
            if (!m_list.OnTaskEvent(task->ListRow(), task)) break;
            if (m_app.IsRunningAsCopy() && task->Kind() == kTaskInstall) {
                if (const DownloadTaskRow* row = m_list.FindRow(task->ListRow())) {
                    UpdateInstallWindow(row->event);
                }
            }
        }
    }
}

void UpgradePanel::UpdateInstallWindow(const UpdateEvent& event) {
    if (!m_installWnd) return;
    switch (event.code) {
        case TASKEVT_UP_TO_DATE:
        case TASKEVT_DONE:
            m_installWnd->SetStatusText("大厅更新安装成功...");
            break;
        case TASKEVT_INSTALL_PROGRESS:
            m_installWnd->SetProgress(event.done, event.total);
            break;
        case TASKEVT_ERROR:
            m_installWnd->SetStatusText("大厅更新安装失败...");
            break;
        default:
            break;
    }
}

void UpgradePanel::OnSkinChanged() {
    Platform::SendMsg(&m_list, WM_QDUI_SKINCHANGED, 0, 0);
    // An owned window of its own: the host's forwarding does not reach it.
    if (m_installWnd) Platform::SendMsg(m_installWnd.get(), WM_QDUI_SKINCHANGED, 0, 0);
}

LRESULT UpgradePanel::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_UPDATE_TASK_EVENT) return OnTaskEvent(static_cast<int>(wParam));
    return QDHostWnd::OnMessage(id, wParam, lParam);
}
