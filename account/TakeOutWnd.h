// CTakeOutWnd: the bank's take-out page, the page the bank window shows first. The player types
// an amount of his bank gold and his safe password; the page checks them and asks the main
// window to move the gold out of the bank, with the password's salted digest.
// User-interface thread only.
#pragma once

#include "account/BankPage.h"

class CTakeOutWnd : public CBankPage {
  public:
    enum : int {
        kTakeOutBtn = 10005,
        kAllBtn = 10006,  // the whole bank gold into the amount edit
    };
    static constexpr int kControlId = 1053;
    static constexpr int kAmountEditId = 1054;
    static constexpr int kPasswordEditId = 1055;

    explicit CTakeOutWnd(QWidget* parent = nullptr);

    void OnBtnClick(int id) override;
    void DoTakeOut();
    QLineEdit* AmountEdit() const { return Edit(0); }
    QLineEdit* PasswordEdit() const { return Edit(1); }
};
