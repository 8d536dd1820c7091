// CChgPsdWnd: the player data window's page for changing the login password. The player types
// the current password and the new one twice; the page checks them (CheckLoginPasswordChange)
// and asks the main window for the change, both passwords as salted digests. A child page of
// CPlayerDataWnd without a frame: it cannot be dragged and gives the keyboard focus to the
// current-password edit whenever it is shown. The edits keep their text while it is hidden.
// User-interface thread only.
#pragma once

#include <array>
#include <string>

#include "skin/SkinWindow.h"
#include "util/Color.h"

class CPlayerDataWnd;
class IAccountOwner;
class QLineEdit;

class CChgPsdWnd : public CSkinWindow<QWidget> {
  public:
    enum : int {
        kOkBtn = 1009,     // change the login password
        kResetBtn = 1010,  // empty the three edits
    };
    static constexpr int kControlId = 1033;
    // The edits, in the order they are made.
    enum Edit : size_t { kCurrentEdit, kNewEdit, kRepeatEdit, kEditCount };

    explicit CChgPsdWnd(QWidget* parent = nullptr);
    ~CChgPsdWnd() override;

    // Set by the player data window before BuildControls; the page does not use it.
    void SetOwner(CPlayerDataWnd* owner) { m_owner = owner; }
    // The main window, handed on by the player data page; null: shows and sends nothing.
    void SetAccountOwner(IAccountOwner* owner) { m_account = owner; }
    // Once, with the player data skin folder: "chgpsd.png" (the page takes its size), the two
    // buttons, the three edits, the [changepsd] edit colours.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: the background (the size stays), the button images and the colours.
    void ReloadSkin(const std::string& skinFolder) override;

    void OnBtnClick(int id) override;
    void DoChangePassword();
    void ClearEdits();

    QLineEdit* EditCtrl(Edit which) const { return m_edits[which]; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ReadColours();
    void ApplyColours();

    CPlayerDataWnd* m_owner = nullptr;
    IAccountOwner* m_account = nullptr;
    std::array<QLineEdit*, kEditCount> m_edits{};  // children of the page
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
};
