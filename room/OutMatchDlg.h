// COutMatchDlg: the game window's question before the player leaves a match room whose match
// has not finished; the question is part of its picture "outmatch.png". OK (1002, or Enter)
// posts WM_LOBBY_LEAVEROOM (room, flags by the match's status and sign-up) to the main window;
// close (1001) and cancel (1003, or Esc) only hide it. User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

#include "skin/SkinWindow.h"

class IGameDlgOwner;

class COutMatchDlg : public CSkinWindow<QDialog> {
  public:
    enum Button { kCloseBtn = 1001, kOkBtn = 1002, kCancelBtn = 1003 };

    // owner gives the match's record and the main window (may be null: OK only hides);
    // parent is the game window.
    explicit COutMatchDlg(IGameDlgOwner* owner, QWidget* parent = nullptr);
    ~COutMatchDlg() override;

    // Once: "outmatch.png" (the box is one pixel larger each way) and the three buttons.
    void BuildControls(const std::string& skinFolder, int roomId);
    void BuildControls(const std::string& skinFolder) override { BuildControls(skinFolder, 0); }
    // A game's skin does not switch while its window is open.
    void ReloadSkin(const std::string& /*skinFolder*/) override {}

    void OnBtnClick(int id) override;

    int RoomId() const { return m_roomId; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  private:
    IGameDlgOwner* m_owner;
    int m_roomId = 0;
};
