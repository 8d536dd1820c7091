// CRechargeWnd: the centre page that shows the operator's recharge web page with a back button.
// Every OpenPage navigates again with the player's account and user number. User-interface
// thread only.
#pragma once

#include <string>

#include "skin/SkinWindow.h"

class HtmlViewNoScroll;

class IServiceOwner;
class CRechargeWnd : public CSkinWindow<QWidget> {
  public:
    enum : int { kBackBtn = 1001 };
    static constexpr int kViewId = 1151;

    explicit CRechargeWnd(QWidget* parent = nullptr);
    ~CRechargeWnd() override;

    // The main window's services; set before BuildControls. Null: tells and sends nothing.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }

    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int id) override;
    // Navigates to the page for the current player, then shows this page.
    void OpenPage();

    HtmlViewNoScroll* View() const { return m_view; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  private:
    IServiceOwner* m_owner = nullptr;
    HtmlViewNoScroll* m_view = nullptr;  // child
};
