#include "updater/ui/UpdaterMainDlg.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>

#include "updater/Core/Logger.h"
#include "updater/Core/UpdaterMessages.h"
#include "updater/ui/TrayIcon.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpgradePanel.h"

UpdaterMainDlg::UpdaterMainDlg(UpdaterApp& app)
    : m_app(app),
      m_panel(std::make_unique<UpgradePanel>(app)),
      m_controller(std::make_unique<UpdateController>(app)) {
    setWindowTitle(QStringLiteral("自动更新"));
    setWindowFlags(Qt::Tool);  // no taskbar button
    m_asker = [this](const std::string& text, const std::string& caption) {
        // Over the panel, which stays on top of every other window: a box of its own would
        // open under it, out of sight, and hold the panel until answered.
        return QMessageBox::warning(m_panel.get(), QString::fromStdString(caption),
                                    QString::fromStdString(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    m_menuChooser = [](const MenuItems& items) -> WPARAM {
        QMenu menu;
        for (const auto& [id, text] : items) {
            menu.addAction(QString::fromStdString(text))->setData(QVariant::fromValue(id));
        }
        const QAction* chosen = menu.exec(QCursor::pos());
        return chosen != nullptr ? chosen->data().value<WPARAM>() : 0;
    };
}

UpdaterMainDlg::~UpdaterMainDlg() { OnDestroy(); }

int UpdaterMainDlg::DoModal() {
    if (OnInitDialog() && !m_ended) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    OnDestroy();
    return m_result;
}

bool UpdaterMainDlg::OnInitDialog() {
    setWindowIcon(UpdaterIcon());
    resize(0, 0);  // the dialog is never seen
    if (m_controller->Start(this, m_panel.get()) == 0) {
        RKLOG(Refreshkit::kLogInfo) << "UpdaterMainDlg::OnInitDialog no link to the lobby";
        EndDialog(0);
        return false;
    }
    m_panel->CreatePanelWindow(this);
    m_panel->SetWindowPos(UpgradePanel::HWND_TOPMOST, 0, 0, UpgradePanel::kWidth,
                          UpgradePanel::kHeight,
                          UpgradePanel::SWP_NOMOVE | UpgradePanel::SWP_NOACTIVATE);
    m_panel->CenterWindow();
    m_panel->InitTaskList(m_controller->TaskManager());
    m_panel->AddTrayIcon(this, WM_TRAY_NOTIFY);
    return true;
}

void UpdaterMainDlg::EndDialog(int code) {
    if (m_ended) return;
    m_ended = true;
    m_result = code;
    if (m_loop != nullptr) m_loop->exit(code);
    CloseOpenQuestions();
}

void UpdaterMainDlg::CloseOpenQuestions() {
    // A question or menu still open runs a loop of its own inside this one, which would keep
    // the program, and its single-instance lock, until someone answers: it goes, answered No.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            box->done(QMessageBox::No);
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            menu->close();
        }
    }
}

void UpdaterMainDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    if (m_panel) m_panel->RemoveTrayIcon(this);
    if (m_controller) m_controller->Stop();
    m_panel.reset();
    // The controller's task manager stops every task that is left, once nothing shows them.
    m_controller.reset();
}

LRESULT UpdaterMainDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    switch (id) {
        case WM_COMMAND:
            OnCommand(wParam);
            return 0;
        case WM_CLOSE:
            EndDialog(2);
            return 0;
        case WM_TRAY_NOTIFY:
            OnTrayNotify(lParam);
            return 0;
        default:
            return 0;
    }
}

void UpdaterMainDlg::OnCommand(WPARAM id) {
    if (m_destroyed) return;
    switch (id) {
        case kCmdShowPanel:
            ShowPanel();
            break;
        case kCmdExit:
            if (m_controller && !m_controller->TaskManager().GetTaskMap().empty() &&
                !m_asker("还有末完成的更新任务，确定要退出吗?", "警告")) {
                return;  // No: the tasks go on
            }
            Platform::SendMsg(this, WM_CLOSE, 0, 0);
            break;
        case kCmdPipeBroken:
            Platform::SendMsg(this, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void UpdaterMainDlg::OnTrayNotify(LPARAM mouse) {
    if (mouse == ITrayIcon::kRightPress) {
        const WPARAM chosen =
            m_menuChooser({{kCmdShowPanel, "打开自动更新窗口"}, {kCmdExit, "关闭"}});
        if (chosen != 0) OnCommand(chosen);
    } else if (mouse == ITrayIcon::kLeftClick || mouse == ITrayIcon::kLeftDoubleClick) {
        OnCommand(kCmdShowPanel);
    }
}

void UpdaterMainDlg::ShowPanel() {
    if (!m_panel) return;
    // Minimised where there is no tray: shown again as it was.
    if (m_panel->isMinimized())
        m_panel->setWindowState(m_panel->windowState() & ~Qt::WindowMinimized);
    m_panel->SetWindowPos(
        UpgradePanel::HWND_TOP, 0, 0, 0, 0,
        UpgradePanel::SWP_SHOWWINDOW | UpgradePanel::SWP_NOMOVE | UpgradePanel::SWP_NOSIZE);
    m_panel->raise();
}
