// CSetBankPsdWnd: the bank's page for setting a first safe password, shown in the change page's
// place while the player has none. The player types the new password twice; the page checks it
// and asks the main window to set it, with an empty old digest. User-interface thread only.
#pragma once

#include "account/BankPage.h"

class CSetBankPsdWnd : public CBankPage {
  public:
    enum : int {
        kSetBtn = 10016,
        kResetBtn = 10017,  // empties both edits
    };
    static constexpr int kControlId = 1065;
    // The edits, in this order.
    enum : size_t { kNewEdit, kRepeatEdit };

    explicit CSetBankPsdWnd(QWidget* parent = nullptr);

    void OnBtnClick(int id) override;
    void DoSetPassword();
};
