// CPlayerDataWnd: the main window's centre page with the player's own data. Two tabs switch its
// pages, the base data (CPlayerBaseDataWnd) and the login-password change (CChgPsdWnd); the tab
// of the page shown is disabled, so it cannot be clicked again. A back button shows the room
// page and a safety button opens the account-safety web page for the player's account. The
// main window creates it once (CLobbyDlg's child 1030 at (226, 187)), shows it through
// ShowPage and feeds the base-data page. User-interface thread only.
#pragma once

#include <string>

#include "skin/SkinWindow.h"

class CChgPsdWnd;
class IAccountOwner;
class CPlayerBaseDataWnd;

class CPlayerDataWnd : public CSkinWindow<QWidget> {
  public:
    enum : int {
        kBaseDataTab = 1001,
        kChangePsdTab = 1002,
        kBackBtn = 1011,
        kSafeBtn = 1012,
    };
    static constexpr int kControlId = 1030;
    static constexpr QPoint kPagePlace{15, 84};

    explicit CPlayerDataWnd(QWidget* parent = nullptr);
    ~CPlayerDataWnd() override;

    // The main window; set by the creator before BuildControls.
    void SetOwner(IAccountOwner* owner);
    // Once, with "<skin root>playerdata\": "bkg.png" (the window takes its size), the buttons
    // (the base-data tab current) and both pages, the base-data page shown.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: background (the size stays), button images, both pages.
    void ReloadSkin(const std::string& skinFolder) override;

    void OnBtnClick(int id) override;

    CPlayerBaseDataWnd* BaseDataWnd() const { return m_baseDataWnd; }
    CChgPsdWnd* ChgPsdWnd() const { return m_chgPsdWnd; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void CreateButtons();
    void CreatePages();
    void OpenUserSafeLink();

    IAccountOwner* m_owner = nullptr;
    CPlayerBaseDataWnd* m_baseDataWnd = nullptr;  // children of the window
    CChgPsdWnd* m_chgPsdWnd = nullptr;
};
