// CPsdDlg: the table password prompt. The table view hands it a pending seat request for a
// locked table (SetPendingSeat) and shows it; OK checks the typed password's form and sends the
// completed request to its parent, the main window, with WM_LOBBY_SEATPSD (wParam a
// const SeatRequest*, lParam 0; valid only during the call). The server decides whether the
// password is right. The password is masked and never logged. One prompt in the process, made
// by the main window from the skin folder "psd\". User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "skin/SkinWindow.h"

class IMsgBoxService;
class QLineEdit;

// The pending request.
struct SeatRequest {
    int32_t room = 0;
    int32_t table = 0;
    int32_t seat = 0;
    std::string password;  // 6 to 16 characters when sent
    bool watch = false;    // true: watch the table; false: sit down
};

class CPsdDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kEditId = 1105;
    static constexpr int kPasswordMin = 6;
    static constexpr int kPasswordMax = 16;
    static constexpr int kPasswordRead = 63;  // characters read from the edit

    // msgBox, the main window's message box, shows the notices (may be null); parent receives
    // WM_LOBBY_SEATPSD.
    explicit CPsdDlg(IMsgBoxService* msgBox, QWidget* parent = nullptr);
    ~CPsdDlg() override;

    // "bkg.png" (one pixel larger each way), the three buttons, the edit and the colours of
    // [config] "edittextcolor" and "editbkgcolor".
    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    // Stores the request with an empty password; the caller shows the prompt.
    void SetPendingSeat(int room, int table, int seat, bool watch);
    // 1002 (Enter) checks and sends; 1001 and 1003 (Esc) close.
    void OnBtnClick(int id) override;

    const SeatRequest& Pending() const { return m_request; }
    QLineEdit* Edit() const { return m_edit; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Hidden by its owner too (the room page left): the typed password and the request go.
    void hideEvent(QHideEvent* event) override;

  private:
    void ReadColours(const std::string& skinDir);
    void Close();
    void Notice(const std::string& text);

    IMsgBoxService* m_msgBox;
    QLineEdit* m_edit = nullptr;  // a child
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
    SeatRequest m_request;
};
