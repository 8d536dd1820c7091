// CRoomSetDlg: the player's preferences for the tables he sits at: a table password with its
// switch and a VIP option (both for active members only), net, gold and score limits with
// their switches, a same-IP option and the invitation choice (accept or refuse, one at a time).
// The dialog edits them and keeps them in [roomset] of the per-user settings file; the main
// window reads them from it (GetPassword, the limits, IsInviteRefused and the check group) and
// sends them to the game servers. The table view creates it hidden, builds it from its own
// skin folder and shows it; OK saves, close and cancel (Esc) drop the changes.
// User-interface thread only.
#pragma once

#include <string>

#include "room/RoomSettings.h"
#include "skin/SkinWindow.h"

class IRoomOwner;
class QLineEdit;

class CRoomSetDlg : public CSkinWindow<QDialog>, public ICheckGroupCallback {
  public:
    enum Check {
        kWithVip = 1001,
        kPasswordOn = 1002,
        kNetLimit = 1003,
        kGoldLimit = 1004,
        kScoreLimit = 1005,
        kSameIp = 1006,
        kAcceptInvite = 1007,
        kRefuseInvite = 1008,
    };
    enum Button { kClose = 2008, kOk = 2009, kCancel = 2010 };
    static constexpr int kDragBand = 45;  // a press above this on no button drags the dialog
    static constexpr int kPasswordLimit = 16;
    static constexpr int kNumberLimit = 10;

    // owner is the main window; parent the window that opens the dialog.
    explicit CRoomSetDlg(IRoomOwner* owner, QWidget* parent = nullptr);
    ~CRoomSetDlg() override;

    // "setdlg.png" (the dialog is one pixel larger each way), the check boxes, the three
    // buttons, the four edits and the [roomset] colours of the folder's config.ini.
    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    // The saved preferences into the controls.
    void LoadSettings();
    // The controls into the file (the OK button): the dialog is hidden first; a password of
    // the wrong form is refused with a notice and the saved one put back, and nothing is saved.
    void SaveSettings();

    // The password edit's text (at most 31 characters); "" while the edit is disabled.
    // What the controls show now, saved or not (the password as typed).
    RoomSettings Choices() const;
    std::string GetPassword() const;
    int GetNetLimit() const;
    int GetGoldLimit() const;
    int GetScoreLimit() const;
    // The refusal is chosen and the acceptance is not.
    bool IsInviteRefused() const;

    void OnBtnClick(int id) override;
    void OnCheck(int id, bool checked) override;

    ICheckGroup* CheckGroup() const { return m_checkGroup.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    QLineEdit* NetEdit() const { return m_netEdit; }
    QLineEdit* GoldEdit() const { return m_goldEdit; }
    QLineEdit* ScoreEdit() const { return m_scoreEdit; }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Esc and the window manager's close act as the cancel button.
    bool RouteCloseRequest() override;

  private:
    void ReadColours(const std::string& skinDir);
    void ApplyEditColours();
    // The edit of a limit check; null for any other id.
    QLineEdit* LimitEdit(int checkId) const;

    IRoomOwner* m_owner;
    // Children of the dialog.
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_netEdit = nullptr;
    QLineEdit* m_goldEdit = nullptr;
    QLineEdit* m_scoreEdit = nullptr;
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
};
