// CStorageWnd: the bank's deposit page. The player types an amount of the gold he carries and
// confirms; the page checks it against the carried gold and asks the main window to move it into
// the bank. No safe password is asked for. User-interface thread only.
#pragma once

#include "account/BankPage.h"

class CStorageWnd : public CBankPage {
  public:
    enum : int {
        kDepositBtn = 10002,
        kAllBtn = 10003,  // the whole carried gold into the amount edit
    };
    static constexpr int kControlId = 1051;
    static constexpr int kAmountEditId = 1052;

    explicit CStorageWnd(QWidget* parent = nullptr);

    void OnBtnClick(int id) override;
    void DoDeposit();
    QLineEdit* AmountEdit() const { return Edit(0); }
};
