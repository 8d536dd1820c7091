// UpdaterMainDlg: the updater's hidden main window. It owns the panel and the lobby link
// controller, carries out the commands of the tray menu, the panel and the controller (show
// the panel, exit after asking, close at once), and ends the program when it ends: the event
// loop of DoModal stops, then the tray icon goes, the controller stops, the panel is destroyed
// and then the controller, with its tasks.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/WindowMessage.h"

class QEventLoop;
class UpdateController;
class UpdaterApp;
class UpgradePanel;

class UpdaterMainDlg : public QWidget, public Platform::IMsgReceiver {
  public:
    // WM_COMMAND ids.
    static constexpr WPARAM kCmdShowPanel = 32775;
    static constexpr WPARAM kCmdExit = 32776;
    static constexpr WPARAM kCmdPipeBroken = 32777;

    explicit UpdaterMainDlg(UpdaterApp& app);
    // OnDestroy, when it has not run.
    ~UpdaterMainDlg() override;

    // OnInitDialog, then the event loop until the dialog ends, then OnDestroy; the end code.
    int DoModal();
    // The icon, the invisible window, the controller (when it cannot start, the dialog ends
    // and false), the panel's window placed topmost at 460 x 187 in the centre, its list and
    // the tray icon.
    bool OnInitDialog();
    // Ends the dialog's loop with the code, closing any question or menu still open (answered
    // No); the first end counts.
    void EndDialog(int code);
    bool IsEnded() const { return m_ended; }
    int Result() const { return m_result; }
    // The tray icon goes, the controller stops, the panel is destroyed, then the controller,
    // which stops every task that is left. Once.
    void OnDestroy();

    // WM_COMMAND, WM_CLOSE and the tray icon's WM_TRAY_NOTIFY.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WPARAM id);
    void OnTrayNotify(LPARAM mouse);

    // How the exit command asks; true for Yes. A warning box over the panel, with Yes and No,
    // by default.
    using Asker = std::function<bool(const std::string& text, const std::string& caption)>;
    void SetAsker(Asker asker) { m_asker = std::move(asker); }
    // How the tray menu is shown; the chosen item's id, 0 for none. A menu at the cursor by
    // default.
    using MenuItems = std::vector<std::pair<WPARAM, std::string>>;
    using MenuChooser = std::function<WPARAM(const MenuItems& items)>;
    void SetMenuChooser(MenuChooser chooser) { m_menuChooser = std::move(chooser); }

    UpgradePanel* Panel() const { return m_panel.get(); }
    UpdateController* Controller() const { return m_controller.get(); }

  private:
    void ShowPanel();
    void CloseOpenQuestions();

    UpdaterApp& m_app;
    std::unique_ptr<UpgradePanel> m_panel;
    std::unique_ptr<UpdateController> m_controller;
    QEventLoop* m_loop = nullptr;  // DoModal's, while it runs
    bool m_ended = false;
    bool m_destroyed = false;
    int m_result = 0;
    Asker m_asker;
    MenuChooser m_menuChooser;
};
