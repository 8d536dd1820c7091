// CGetLowDlg: the pop-up in which a player short of gold claims the daily allowance: the rules
// page in a web view, the shown code and the edit it is typed into. A claim is allowed only
// while carried and bank gold are below the threshold the lobby server announced; then it goes
// through IServiceOwner::RequestGetLow and the dialog hides. User-interface thread only.
#pragma once

#include <string>

#include "service/CodeDlg.h"

class HtmlViewNoScroll;

class IServiceOwner;
class CGetLowDlg : public CCodeDlg {
  public:
    enum : int { kCloseBtn = 1001, kClaimBtn = 1002 };
    static constexpr int kCodeEditId = 1115;
    static constexpr int kViewId = 1116;
    static constexpr Rect kCodeRect{253, 147, 336, 171};

    explicit CGetLowDlg(QWidget* parent = nullptr);
    ~CGetLowDlg() override;

    // The main window's services; set before BuildControls. Null: tells and sends nothing.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }

    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int id) override;

    HtmlViewNoScroll* View() const { return m_view; }
    // The address the page was last asked for (empty: nothing loaded).
    const std::string& PageAddress() const { return m_address; }

  private:
    IServiceOwner* m_owner = nullptr;
    void LoadPage();
    void OnClaim();

    HtmlViewNoScroll* m_view = nullptr;  // child
    std::string m_address;
};
