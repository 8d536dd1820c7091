// CUpdateDlg: the prompt the lobby shows at start-up when its own package is out of date. It
// offers two buttons and no other way on: close (1001) ends the lobby, update (1002) starts the
// lobby's upgrade. Built from the skin folder "update\": "bkg.png" (the window takes its size),
// "..\common\btn_cls.png" and "btn_update.png". It is dragged by its background; Enter, Esc and
// the system's close do nothing. User-interface thread.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"

class CUpdateDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kCloseBtn = 1001;
    static constexpr int kUpdateBtn = 1002;

    // mainWindow receives WM_LOBBY_QUIT (may be null); parent owns the window.
    explicit CUpdateDlg(Platform::IMsgReceiver* mainWindow, QWidget* parent = nullptr);

    // What the update button starts (the main window's StartLobbyUpdate).
    void SetStartFunction(std::function<void()> start) { m_start = std::move(start); }

    void BuildControls(const std::string& skinFolder) override;
    // New images from the folder; the window keeps its size.
    void ReloadSkin(const std::string& skinFolder) override;
    // 1001 asks the main window to quit, 1002 starts the upgrade; the prompt hides either way.
    void OnBtnClick(int id) override;
    // The lobby's download failed: the prompt comes back, the only way on from here.
    void OnLobbyUpdateFailed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Platform::IMsgReceiver* m_mainWindow;
    std::function<void()> m_start;
};
