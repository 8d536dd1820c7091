// CRechargeDlg: the pop-up in which the player redeems a prepaid card: a card kind from three
// checks that act as radio buttons, the card password and the shown code typed back. OK sends
// the kind and the card password's digest through IServiceOwner::RequestCDKey and hides; the main
// window tells the answer. User-interface thread only.
#pragma once

#include <string>

#include "service/CodeDlg.h"
#include "skin/ICheckGroup.h"

class IServiceOwner;
class CRechargeDlg : public CCodeDlg, public ICheckGroupCallback {
  public:
    enum : int { kCloseBtn = 1001, kOkBtn = 1002, kCancelBtn = 1003 };
    static constexpr int kCodeEditId = 1130;
    static constexpr int kPasswordEditId = 1132;
    static constexpr Rect kCodeRect{236, 138, 300, 162};

    explicit CRechargeDlg(QWidget* parent = nullptr);
    ~CRechargeDlg() override;

    // The main window's services; set before BuildControls. Null: tells and sends nothing.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }

    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int id) override;
    void OnCheck(int id, bool checked) override;
    // Empties both edits (a card redeemed).
    void ClearEdits();

    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    ICheckGroup* Checks() const { return m_checkGroup.get(); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnPaintContent(QPainter& painter) override;

  private:
    IServiceOwner* m_owner = nullptr;
    void OnOk();

    QLineEdit* m_passwordEdit = nullptr;  // child
};
