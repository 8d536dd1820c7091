// CGiftBagDlg: the daily gift-bag pop-up: the day's gift page in a web view and a claim button,
// with a layered frame that stays 107 left of and 70 above it while it is shown. The claim
// hides the dialog and asks through IServiceOwner::RequestGiftBag. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "skin/SkinWindow.h"

class IServiceOwner;
class CPngDlg;
class HtmlViewNoScroll;

class CGiftBagDlg : public CSkinWindow<QDialog> {
  public:
    enum : int { kCloseBtn = 1001, kClaimBtn = 1002 };
    static constexpr int kViewId = 1145;
    static constexpr QPoint kFrameOffset{-107, -70};

    explicit CGiftBagDlg(QWidget* parent = nullptr);
    ~CGiftBagDlg() override;

    // The main window's services; set before BuildControls. Null: tells and sends nothing.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }

    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int id) override;

    HtmlViewNoScroll* View() const { return m_view; }
    CPngDlg* Frame() const { return m_frame.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    const std::string& PageAddress() const { return m_address; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    IServiceOwner* m_owner = nullptr;
    void LoadPage();
    void PlaceFrame();

    HtmlViewNoScroll* m_view = nullptr;  // child
    std::unique_ptr<CPngDlg> m_frame;
    std::string m_address;
};
