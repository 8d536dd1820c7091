// CChgBankPsdWnd: the bank's page for changing the safe password, shown while the player has
// one. The player types the old password and the new one twice; the page checks them and asks
// the main window for the change, both passwords as salted digests. User-interface thread only.
#pragma once

#include "account/BankPage.h"

class CChgBankPsdWnd : public CBankPage {
  public:
    enum : int {
        kChangeBtn = 10012,
        kResetBtn = 10013,  // empties the three edits
    };
    static constexpr int kControlId = 1061;
    // The edits, in this order.
    enum : size_t { kOldEdit, kNewEdit, kRepeatEdit };

    explicit CChgBankPsdWnd(QWidget* parent = nullptr);

    void OnBtnClick(int id) override;
    void DoChangePassword();
};
